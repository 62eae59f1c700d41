// The arithmetic that fixes every coordinate in the file. Angles are held in
// degrees as doubles, but each quotient and sum is formed in long double (a
// 64-bit significand on x86) and only then rounded to double: two roundings,
// not one double operation. Sines and cosines are taken in long double of a
// double angle, products and differences stay in long double, and only the
// final value is truncated toward zero and reduced to 16 bits.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/math.hpp"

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
    wide_sincos r{};
    platform::sin_cos(static_cast<wide>(radians), r.sin, r.cos);
    return r;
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

inline std::int16_t trunc16(double value) { return trunc16(static_cast<wide>(value)); }

// The values of one ring, and of one point on a ring, as the file holds them.
struct ring_values {
    std::int16_t ring_radius;
    std::int16_t y;
};
struct point_values {
    std::int16_t x;
    std::int16_t z;
};

// The definition, all in long double: the ring radius at polar angle phi is
// truncated on its own, and the height is the truncated difference
// radius - radius * cos, not radius minus a truncated product.
inline ring_values ring_at_reference(std::int16_t radius, double phi) {
    const wide_sincos polar = sincos_wide(rad(phi));
    const wide r = radius;
    return {trunc16(r * polar.sin), trunc16(r - r * polar.cos)};
}

// The definition, all in long double: x and z of the point at azimuth theta
// on a ring of (already truncated) radius ring_radius.
inline point_values point_at_reference(std::int16_t ring_radius, double theta) {
    const wide_sincos azimuth = sincos_wide(rad(theta));
    const wide r = ring_radius;
    return {trunc16(r * azimuth.cos), trunc16(r * azimuth.sin)};
}

// The fast path evaluates the same expressions in double (sine and cosine of
// the same double angle) and keeps the result unless it lies within
// `fast_margin` of an integer, where truncation could go the other way;
// there it falls back to the long double definition.
//
// Why the margin is safe. Every operand is a 16-bit integer, so |r| <= 2^15,
// and sine and cosine lie in [-1, 1]. Against the exact value of each
// expression:
//   - glibc's double sin and cos are within 1 ulp, at most 2^-53 for a value
//     in [-1, 1] (allow twice that: 2^-52), which r scales to 2^15 * 2^-52
//     = 2^-37;
//   - the double product r * s, at most 2^15 in size, is rounded once:
//     2^-53 * 2^15 = 2^-38;
//   - the difference r - r * c, at most 2^16 in size, once more: 2^-37;
//   - the long double evaluation has the same terms with 11 more bits, so at
//     most 2^-46 in all.
// The two evaluations therefore differ by less than 2^-35 (3e-11). A double
// result more than 1e-9 (about 2^-30, thirty times that bound) from the
// nearest integer has the long double result strictly between the same two
// integers, and truncation toward zero, constant on each such open interval,
// gives both the same value.
inline constexpr double fast_margin = 1e-9;

// Every fast-path value is a 16-bit integer times a sine or cosine, or a
// difference of two such, so it lies well inside 32 bits, where converting
// to int32 truncates exactly: a single instruction, where std::trunc may be
// a library call on baseline x86-64.
inline double trunc_small(double value) {
    return static_cast<double>(static_cast<std::int32_t>(value));
}

inline bool clear_of_integers(double value) {
    const double frac = std::fabs(value - trunc_small(value));
    return frac > fast_margin && frac < 1.0 - fast_margin;
}

// trunc16 of a value inside 32 bits, straight from double.
inline std::int16_t trunc16_small(double value) {
    return static_cast<std::int16_t>(static_cast<std::int32_t>(value));
}

inline ring_values ring_at(std::int16_t radius, double phi) {
    double s = 0;
    double c = 0;
    platform::sin_cos(rad(phi), s, c);
    const double r = radius;
    const double ring_radius = r * s;
    const double y = r - r * c;
    if (clear_of_integers(ring_radius) && clear_of_integers(y)) {
        return {trunc16_small(ring_radius), trunc16_small(y)};
    }
    return ring_at_reference(radius, phi);
}

// The double sine and cosine of one azimuth, as every ring uses them: the
// azimuths are the same sequence on every ring, so a table of them made
// once per object serves all rings.
struct azimuth {
    double theta;  // degrees, for the fallback
    double sin;
    double cos;
};

inline azimuth azimuth_at(double theta) {
    azimuth a{theta, 0.0, 1.0};
    if (theta != 0.0) {
        platform::sin_cos(rad(theta), a.sin, a.cos);
    }
    return a;
}

// A point at an azimuth other than 0.
inline point_values point_at_turned(std::int16_t ring_radius, const azimuth& a) {
    const double r = ring_radius;
    const double x = r * a.cos;
    const double z = r * a.sin;
    if (clear_of_integers(x) && clear_of_integers(z)) {
        return {trunc16_small(x), trunc16_small(z)};
    }
    return point_at_reference(ring_radius, a.theta);
}

inline point_values point_at(std::int16_t ring_radius, const azimuth& a) {
    if (a.theta == 0.0) {
        // cos 0 = 1 and sin 0 = 0 exactly in every precision; the first point
        // of each ring would otherwise always sit on an integer and fall back.
        return {ring_radius, 0};
    }
    return point_at_turned(ring_radius, a);
}

inline point_values point_at(std::int16_t ring_radius, double theta) {
    return point_at(ring_radius, azimuth_at(theta));
}

}  // namespace tolvaran
