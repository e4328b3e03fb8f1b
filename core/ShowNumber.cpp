/*
 * Turns integers, booleans and floats into text. For floats, the special values are dealt with
 * first, then the standard library supplies the shortest digits and an exponent, and the decimal
 * point is placed by hand in plain or exponent notation.
 */
#include "core/ShowNumber.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

std::string showNumber(std::int64_t n, int precedence) {
    std::string digits = std::to_string(n);
    if (n < 0 && precedence > 6) return "(" + digits + ")";
    return digits;
}

std::string showNumber(bool b, int /*precedence*/) { return b ? "True" : "False"; }

std::string showNumber(float x, int /*precedence*/) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x < 0.0f ? "-Infinity" : "Infinity";
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    const std::string sign = std::signbit(x) ? "-" : "";
    const float magnitude = std::fabs(x);
    if (magnitude == 0.0f) return sign + "0.0";

    // The shortest round-trip digits, as d.ddd e±XX.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
    // to_chars writes no terminating zero, so the length comes from the returned pointer.
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e))
        if (c != '.') digits += c;
    // atoi takes the sign and the leading zero, so "-02" gives -2.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());

    if (magnitude >= 0.1f && magnitude < 1.0e7f) {
        // Plain notation: the point goes after digit number exponent + 1.
        const int pointAt = exponent + 1;
        std::string whole, fraction;
        // Within this range pointAt is 0 at the lowest: 0.25 has digits "25" and exponent -1,
        // giving "0.25".
        if (pointAt <= 0) {
            whole = "0";
            fraction = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
        } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
            // Pads up to the units place: 1200 has digits "12" and pointAt 4, so two zeros follow
            // and the result is "1200.0".
            whole = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
            fraction = "0";
        } else {
            whole = digits.substr(0, static_cast<std::size_t>(pointAt));
            fraction = digits.substr(static_cast<std::size_t>(pointAt));
        }
        return sign + whole + "." + fraction;
    }
    // A single digit still needs one after the point: 0.05 gives "5.0e-2".
    const std::string rest = digits.size() > 1 ? digits.substr(1) : "0";
    return sign + digits.substr(0, 1) + "." + rest + "e" + std::to_string(exponent);
}
