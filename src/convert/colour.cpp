/*
 * Turns 16-bit surface values into sRGB colours and back, and into material names and back. The
 * low twelve bits of a value index a table of 4096 byte triples, each computed through OKLCH with
 * its chroma cut to what sRGB holds. The table is filled on the first call that needs it, and both
 * the lookup by value and the search by colour read it, so the two agree to the byte. Material
 * names carry all sixteen bits in hexadecimal and do not touch the table.
 */
#include "convert/colour.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace tolvaran::convert {

namespace {

// web/site/lib/surface.js's constants and steps, in the same order of
// operations, so that the two give the same numbers.
constexpr double first_hue_angle = 25;
constexpr double hue_step = 24;
constexpr double chroma = 0.13;
constexpr double darkest = 0.55;
constexpr double lightest = 0.92;
constexpr srgb_bytes neutral{0xc7, 0xcf, 0xdb};

using linear_rgb = std::array<double, 3>;

linear_rgb oklch_to_linear(double lightness, double c, double angle) {
    const double a = c * std::cos((angle * std::numbers::pi) / 180);
    const double b = c * std::sin((angle * std::numbers::pi) / 180);
    const double l = std::pow(lightness + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(lightness - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(lightness - 0.0894841775 * a - 1.291485548 * b, 3);
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s};
}

bool in_gamut(const linear_rgb& linear) {
    // The slack admits values that rounding puts just outside 0 to 1; oklch_to_srgb clamps it off.
    return std::all_of(linear.begin(), linear.end(),
                       [](double v) { return v >= -1e-6 && v <= 1 + 1e-6; });
}

rgb oklch_to_srgb(double lightness, double c, double angle) {
    rgb out = oklch_to_linear(lightness, c, angle);
    for (double& v : out) {
        const double x = std::min(1.0, std::max(0.0, v));
        v = x <= 0.0031308 ? 12.92 * x : 1.055 * std::pow(x, 1 / 2.4) - 0.055;
    }
    return out;
}

rgb unrounded_colour(int hue, int level) {
    // Level 0 gives 0.55, level 51 gives 0.624 and level 255 gives 0.92.
    const double lightness = darkest + ((lightest - darkest) * level) / 255;
    if (hue == 0) {
        return oklch_to_srgb(lightness, 0, 0);
    }
    // Fifteen hues 24 degrees apart go evenly round the circle: hue 1 is at 25 degrees, hue 15 at
    // 361, the same as 1.
    const double angle = first_hue_angle + hue_step * (hue - 1);
    // As much of the chroma as sRGB holds at this lightness and hue.
    double low = 0;
    double high = chroma;
    if (!in_gamut(oklch_to_linear(lightness, high, angle))) {
        // Bisection: low stays in gamut, as chroma 0 is a grey, and high stays outside. Twenty
        // halvings narrow 0.13 to about 1.2e-7; low is then taken, so that the colour fits.
        for (int step = 0; step < 20; ++step) {
            const double middle = (low + high) / 2;
            if (in_gamut(oklch_to_linear(lightness, middle, angle))) {
                low = middle;
            } else {
                high = middle;
            }
        }
        high = low;
    }
    return oklch_to_srgb(lightness, high, angle);
}

std::uint8_t to_byte(double component) {
    // The clamp keeps the result within a byte, and with the arguments in this order a NaN becomes
    // 0. A component of 0.5 gives 127.5, which rounds to 128.
    const double x = std::min(1.0, std::max(0.0, component));
    return static_cast<std::uint8_t>(std::lround(x * 255));
}

// The colours of every hue and level (the kind and the reserved bit do not
// change a colour), computed once.
constexpr int hue_count = 16;
constexpr int level_count = 256;
using colour_table = std::array<srgb_bytes, std::size_t{hue_count} * level_count>;

const colour_table& colours() {
    static const colour_table table = [] {
        colour_table t{};
        for (int hue = 0; hue < hue_count; ++hue) {
            for (int level = 0; level < level_count; ++level) {
                // The index equals the low twelve bits of a value, which surface_bytes relies on:
                // hue 2, level 16 is 2 * 256 + 16 = 0x210.
                t[(static_cast<std::size_t>(hue) * level_count) + static_cast<std::size_t>(level)] =
                    to_bytes(unrounded_colour(hue, level));
            }
        }
        return t;
    }();
    return table;
}

// The kind bits of a value lit by its angle.
constexpr std::uint16_t cosine_kind = 0x1000;

}  // namespace

srgb_bytes to_bytes(const rgb& colour) {
    return {to_byte(colour[0]), to_byte(colour[1]), to_byte(colour[2])};
}

srgb_bytes surface_bytes(std::uint16_t bits) {
    if ((bits & 0x8000U) != 0) {
        return neutral;
    }
    // Bits 12 to 14 are dropped, so 0x1210 and 0x2210 share entry 0x210.
    return colours()[bits & 0x0fffU];
}

rgb surface_colour(std::uint16_t bits) {
    const srgb_bytes b = surface_bytes(bits);
    return {b[0] / 255.0, b[1] / 255.0, b[2] / 255.0};
}

// Scans the whole table for the least squared distance in bytes, at most 3 * 255 * 255, which fits
// an int. Neighbouring levels can round to the same bytes, so a value need not come back from its
// own colour.
std::uint16_t nearest_surface(const rgb& colour) {
    const srgb_bytes want = to_bytes(colour);
    const colour_table& table = colours();
    std::size_t best = 0;
    int best_distance = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < table.size(); ++i) {
        int distance = 0;
        for (std::size_t c = 0; c < 3; ++c) {
            const int d = int{table[i][c]} - int{want[c]};
            distance += d * d;
        }
        // The first of equals: the lowest value.
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return static_cast<std::uint16_t>(cosine_kind | best);
}

std::string surface_material_name(std::uint16_t bits) {
    char text[16];
    // Ten characters and the terminator fit the buffer: 0x1A0F gives plg_0x1A0F.
    std::snprintf(text, sizeof text, "plg_0x%04X", static_cast<unsigned>(bits));
    return text;
}

std::optional<std::uint16_t> surface_of_material_name(std::string_view name) {
    constexpr std::string_view prefix = "plg_0x";
    // Exactly four digits must follow the prefix, so the value cannot exceed 0xFFFF. Digits may be
    // in either case, the prefix may not.
    if (name.size() != prefix.size() + 4 || name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : name.substr(prefix.size())) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else if (c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else {
            return std::nullopt;
        }
        value = value * 16 + digit;
    }
    return static_cast<std::uint16_t>(value);
}

}  // namespace tolvaran::convert
