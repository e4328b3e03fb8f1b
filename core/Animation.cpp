#include "core/Animation.hpp"

#include <cstdint>
#include <limits>

float minRule(float d1, float d2) { return d1 <= d2 ? d1 : d2; }

float floatMod(float x, float y) {
    const float q = x / y;
    // 2^63 is exact in single precision; every float in [-2^63, 2^63) has a
    // truncation that fits an int64, anything else (NaN, infinities) has none
    // and converting it would be undefined.
    constexpr float twoTo63 = 9223372036854775808.0f;
    if (!(q >= -twoTo63 && q < twoTo63)) return std::numeric_limits<float>::quiet_NaN();
    std::int64_t n = static_cast<std::int64_t>(q);
    if (static_cast<float>(n) > q) n = n - 1;
    return x - static_cast<float>(n) * y;
}

Animation<bool> blink(float on, float off) {
    return loopForever(Animation<bool>{[on](float t) { return t < on; }, on + off});
}

Animation<bool> blinkOffFirst(float x) { return dropTime(x, blink(x, x)); }
