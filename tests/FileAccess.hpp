#pragma once
// Test support: checking how a file without read permission is handled, also
// when the tests run as root.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

// While alive, the calling thread lacks the two capabilities that let a
// process open a file whatever its permission bits say (CAP_DAC_OVERRIDE and
// CAP_DAC_READ_SEARCH; root holds both), so such a file is refused to it as to
// any other user. Linux keeps capabilities per thread and the ones given up
// here stay permitted, so the destructor takes them back and nothing else in
// the process is affected. active() is false when the thread's capabilities
// could not be read or changed; the thread is then as it was.
class WithoutFileAccessOverride {
public:
    WithoutFileAccessOverride() {
        if (!read(saved_)) return;
        Capabilities reduced = saved_;
        const std::uint32_t fileAccess = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        reduced.data[0].effective &= ~fileAccess;
        active_ = write(reduced);
    }
    WithoutFileAccessOverride(const WithoutFileAccessOverride&) = delete;
    WithoutFileAccessOverride& operator=(const WithoutFileAccessOverride&) = delete;
    ~WithoutFileAccessOverride() {
        if (active_) (void)write(saved_);
    }

    [[nodiscard]] bool active() const { return active_; }

private:
    struct Capabilities {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    };

    // The raw system calls act on the calling thread alone.
    static bool read(Capabilities& c) { return ::syscall(SYS_capget, &c.header, c.data) == 0; }
    static bool write(Capabilities c) { return ::syscall(SYS_capset, &c.header, c.data) == 0; }

    Capabilities saved_;
    bool active_ = false;
};
