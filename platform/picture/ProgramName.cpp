#include "platform/picture/ProgramName.hpp"

#include <cerrno>

std::string programName() {
    // glibc's: what follows the last slash of argv[0].
    const char* name = program_invocation_short_name;
    return name != nullptr && *name != '\0' ? name : "harrowmere";
}
