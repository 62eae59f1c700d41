// The arithmetic that fixes every coordinate in the file. Angles are held in
// degrees as doubles, but each quotient and sum is formed in long double (a
// 64-bit significand on x86) and only then rounded to double: two roundings,
// not one double operation. Sines and cosines are taken in long double of a
// double angle, products and differences stay in long double, and only the
// final value is truncated toward zero and reduced to 16 bits.
#pragma once

#include <cmath>
#include <cstdint>

namespace tolvaran {

using wide = long double;

// Degrees per radian as the file's numbers were fixed with: 57.2958, not
// 180/pi, so every angle in radians comes out slightly small.
inline constexpr double degrees_per_radian = 57.2958;

// full / parts degrees, formed wide and rounded to double.
inline double step_degrees(double full, std::int16_t parts) {
    return static_cast<double>(static_cast<wide>(full) / static_cast<wide>(parts));
}

// a + b degrees, formed wide and rounded to double.
inline double add_degrees(double a, double b) {
    return static_cast<double>(static_cast<wide>(a) + static_cast<wide>(b));
}

// Degrees to radians, formed wide and rounded to double.
inline double rad(double degrees) {
    return static_cast<double>(static_cast<wide>(degrees) / static_cast<wide>(degrees_per_radian));
}

struct wide_sincos {
    wide sin;
    wide cos;
};

inline wide_sincos sincos_wide(double radians) {
    const wide a = static_cast<wide>(radians);
#if defined(__GLIBC__)
    // One argument reduction for both; glibc gives the same bits as sinl and cosl.
    wide_sincos r{};
    ::sincosl(a, &r.sin, &r.cos);
    return r;
#else
    return {std::sin(a), std::cos(a)};
#endif
}

// Truncation toward zero, then reduction modulo 65536 to a signed 16-bit value.
inline std::int16_t trunc16(wide value) {
    if (value > -2147483648.0L && value < 2147483648.0L) {
        // The conversion truncates; the narrowing wraps modulo 65536.
        return static_cast<std::int16_t>(static_cast<std::int32_t>(value));
    }
    // Far outside 32 bits (or not a number): reduce first. fmod is exact.
    const wide reduced = std::fmod(std::trunc(value), 65536.0L);
    if (!std::isfinite(reduced)) {
        return 0;
    }
    return static_cast<std::int16_t>(static_cast<std::int32_t>(reduced));
}

}  // namespace tolvaran
