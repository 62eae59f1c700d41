#include "check/volume_sign.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <vector>

namespace tolvaran::check {
namespace {

// A signed integer of any size: its magnitude in 32-bit limbs, lowest
// first, with no high zero limb (zero has none).
struct big {
    bool negative = false;
    std::vector<std::uint32_t> limbs;
};

void trim(big& a) {
    while (!a.limbs.empty() && a.limbs.back() == 0) {
        a.limbs.pop_back();
    }
    if (a.limbs.empty()) {
        a.negative = false;
    }
}

int compare_magnitudes(const big& a, const big& b) {
    if (a.limbs.size() != b.limbs.size()) {
        return a.limbs.size() < b.limbs.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs.size(); i-- > 0;) {
        if (a.limbs[i] != b.limbs[i]) {
            return a.limbs[i] < b.limbs[i] ? -1 : 1;
        }
    }
    return 0;
}

big add(const big& a, const big& b) {
    big out;
    if (a.negative == b.negative) {
        out.negative = a.negative;
        const std::size_t n = std::max(a.limbs.size(), b.limbs.size());
        out.limbs.resize(n + 1);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < n; ++i) {
            carry += (i < a.limbs.size() ? a.limbs[i] : 0U);
            carry += (i < b.limbs.size() ? b.limbs[i] : 0U);
            out.limbs[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32U;
        }
        out.limbs[n] = static_cast<std::uint32_t>(carry);
    } else {
        // The larger magnitude less the smaller, with the larger's sign.
        const bool a_larger = compare_magnitudes(a, b) >= 0;
        const big& high = a_larger ? a : b;
        const big& low = a_larger ? b : a;
        out.negative = high.negative;
        out.limbs.resize(high.limbs.size());
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < high.limbs.size(); ++i) {
            std::int64_t d = static_cast<std::int64_t>(high.limbs[i]) - borrow -
                             (i < low.limbs.size() ? static_cast<std::int64_t>(low.limbs[i]) : 0);
            borrow = d < 0 ? 1 : 0;
            d += borrow << 32U;
            out.limbs[i] = static_cast<std::uint32_t>(d);
        }
    }
    trim(out);
    return out;
}

big negated(big a) {
    if (!a.limbs.empty()) {
        a.negative = !a.negative;
    }
    return a;
}

big multiply(const big& a, const big& b) {
    big out;
    if (a.limbs.empty() || b.limbs.empty()) {
        return out;
    }
    out.negative = a.negative != b.negative;
    out.limbs.assign(a.limbs.size() + b.limbs.size(), 0);
    for (std::size_t i = 0; i < a.limbs.size(); ++i) {
        std::uint64_t carry = 0;
        for (std::size_t j = 0; j < b.limbs.size(); ++j) {
            carry += static_cast<std::uint64_t>(a.limbs[i]) * b.limbs[j] + out.limbs[i + j];
            out.limbs[i + j] = static_cast<std::uint32_t>(carry);
            carry >>= 32U;
        }
        out.limbs[i + b.limbs.size()] = static_cast<std::uint32_t>(carry);
    }
    trim(out);
    return out;
}

// A finite double as m 2^e with m odd (or 0): frexp and ldexp are exact.
struct dyadic {
    std::int64_t mantissa = 0;
    int exponent = 0;
};

dyadic dyadic_of(double x) {
    dyadic d;
    if (x == 0) {
        return d;
    }
    int e = 0;
    const double fraction = std::frexp(x, &e);
    d.mantissa = static_cast<std::int64_t>(std::ldexp(fraction, 53));
    d.exponent = e - 53;
    while ((d.mantissa & 1) == 0) {
        d.mantissa /= 2;
        ++d.exponent;
    }
    return d;
}

// m 2^(e - lowest) as an integer; e >= lowest.
big integer_of(const dyadic& d, int lowest) {
    big out;
    if (d.mantissa == 0) {
        return out;
    }
    out.negative = d.mantissa < 0;
    const auto magnitude = static_cast<std::uint64_t>(d.mantissa < 0 ? -d.mantissa : d.mantissa);
    const auto shift = static_cast<unsigned>(d.exponent - lowest);
    out.limbs.assign(shift / 32U + 3U, 0);
    const unsigned bit = shift % 32U;
    const std::size_t at = shift / 32U;
    out.limbs[at] = static_cast<std::uint32_t>(magnitude << bit);
    if (bit == 0) {
        out.limbs[at + 1] = static_cast<std::uint32_t>(magnitude >> 32U);
        out.limbs[at + 2] = 0;
    } else {
        out.limbs[at + 1] = static_cast<std::uint32_t>(magnitude >> (32U - bit));
        out.limbs[at + 2] = static_cast<std::uint32_t>(magnitude >> (64U - bit));
    }
    trim(out);
    return out;
}

using big3 = std::array<big, 3>;

big determinant(const big3& a, const big3& b, const big3& c) {
    const big x = add(multiply(b[1], c[2]), negated(multiply(b[2], c[1])));
    const big y = add(multiply(b[2], c[0]), negated(multiply(b[0], c[2])));
    const big z = add(multiply(b[0], c[1]), negated(multiply(b[1], c[0])));
    return add(add(multiply(a[0], x), multiply(a[1], y)), multiply(a[2], z));
}

// Every coordinate as an integer multiple of 2^lowest, the lowest place
// value among them, so that differences and products are exact.
int exact_sign(const triangle_surface& surface) {
    const double* xyz = surface.xyz;
    std::vector<std::uint32_t> used(surface.used, surface.used + surface.used_count);
    used.push_back(surface.reference);
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    int lowest = INT_MAX;
    for (const std::uint32_t v : used) {
        for (std::size_t c = 0; c < 3; ++c) {
            const dyadic d = dyadic_of(xyz[3 * std::size_t{v} + c]);
            if (d.mantissa != 0) {
                lowest = std::min(lowest, d.exponent);
            }
        }
    }
    if (lowest == INT_MAX) {
        return 0;  // every vertex at the origin
    }
    const auto point = [&](std::uint32_t v) {
        big3 p;
        for (std::size_t c = 0; c < 3; ++c) {
            p[c] = integer_of(dyadic_of(xyz[3 * std::size_t{v} + c]), lowest);
        }
        return p;
    };
    const big3 r = point(surface.reference);
    std::vector<big3> relative(used.size());
    for (std::size_t i = 0; i < used.size(); ++i) {
        const big3 p = point(used[i]);
        for (std::size_t c = 0; c < 3; ++c) {
            relative[i][c] = add(p[c], negated(r[c]));
        }
    }
    const auto at = [&](std::uint32_t v) -> const big3& {
        return relative[static_cast<std::size_t>(std::lower_bound(used.begin(), used.end(), v) -
                                                 used.begin())];
    };
    big sum;
    const std::uint16_t* triangles = surface.triangles;
    for (std::size_t t = 0; t < surface.triangle_count; ++t) {
        sum = add(sum, determinant(at(triangles[3 * t]), at(triangles[3 * t + 1]),
                                   at(triangles[3 * t + 2])));
    }
    if (sum.limbs.empty()) {
        return 0;
    }
    return sum.negative ? -1 : 1;
}

int sign_of(const big& a) {
    if (a.limbs.empty()) {
        return 0;
    }
    return a.negative ? -1 : 1;
}

int sign_of(double value) {
    if (value == 0) {
        return 0;
    }
    return value < 0 ? -1 : 1;
}

// A triangle's corners less the point, exactly: integers of one scale.
struct exact_triangle {
    big3 a, b, c;
};

exact_triangle exact_relative(const double* xyz, const std::uint16_t* corners,
                              std::uint32_t point) {
    const std::uint32_t vertices[4] = {corners[0], corners[1], corners[2], point};
    int lowest = INT_MAX;
    for (const std::uint32_t v : vertices) {
        for (std::size_t c = 0; c < 3; ++c) {
            const dyadic d = dyadic_of(xyz[3 * std::size_t{v} + c]);
            if (d.mantissa != 0) {
                lowest = std::min(lowest, d.exponent);
            }
        }
    }
    exact_triangle t;
    if (lowest == INT_MAX) {
        return t;  // all at the origin
    }
    big3* out[3] = {&t.a, &t.b, &t.c};
    for (std::size_t k = 0; k < 3; ++k) {
        for (std::size_t c = 0; c < 3; ++c) {
            (*out[k])[c] =
                add(integer_of(dyadic_of(xyz[3 * std::size_t{vertices[k]} + c]), lowest),
                    negated(integer_of(dyadic_of(xyz[3 * std::size_t{point} + c]), lowest)));
        }
    }
    return t;
}

// u_y v_z - u_z v_y: twice the signed area of the point and an edge, seen
// along x.
big area_x(const big3& u, const big3& v) {
    return add(multiply(u[1], v[2]), negated(multiply(u[2], v[1])));
}

}  // namespace

// The fast sum: each difference from r rounded once, each determinant as
// three products of a coordinate and a 2 x 2 minor. With u = 2^-53, a
// determinant of rounded differences is within 7u (+ 56u^2) of its
// permanent P (the same sum with every term's magnitude) of the exact one,
// and adding N of them in turn errs by less than N u times the sum of their
// magnitudes, so the sum is within (N + 8) u P of the exact sum; twice that
// covers P's own rounding and a platform that rounds each step twice (x87
// extended precision, then double). The bound holds only without overflow
// and underflow: every difference is 0 or between 2^-300 and 2^300, so that
// every product and minor stays a normal double; else, and whenever the sum
// is within the bound (a flat object always is), the exact path decides.
// The answer is the exact sign either way, so it is the same everywhere.
int volume_sign(const triangle_surface& surface, std::vector<double>& relative) {
    const double* r = surface.xyz + 3 * std::size_t{surface.reference};
    const double high = 0x1p300;
    const double low = 0x1p-300;
    double largest = 0;
    double smallest = high;  // of the differences that are not 0
    for (std::size_t i = 0; i < surface.used_count; ++i) {
        const std::size_t at = 3 * std::size_t{surface.used[i]};
        for (std::size_t c = 0; c < 3; ++c) {
            relative[at + c] = surface.xyz[at + c] - r[c];
            const double size = std::fabs(relative[at + c]);
            largest = std::max(largest, size);
            smallest = std::min(smallest, size == 0 ? high : size);
        }
    }
    if (largest <= high && smallest >= low) {
        double sum = 0;
        double permanent = 0;
        for (std::size_t t = 0; t < surface.triangle_count; ++t) {
            const double* a = relative.data() + 3 * std::size_t{surface.triangles[3 * t]};
            const double* b = relative.data() + 3 * std::size_t{surface.triangles[3 * t + 1]};
            const double* c = relative.data() + 3 * std::size_t{surface.triangles[3 * t + 2]};
            const double x = b[1] * c[2] - b[2] * c[1];
            const double y = b[2] * c[0] - b[0] * c[2];
            const double z = b[0] * c[1] - b[1] * c[0];
            sum += a[0] * x + a[1] * y + a[2] * z;
            permanent += std::fabs(a[0]) * (std::fabs(b[1] * c[2]) + std::fabs(b[2] * c[1])) +
                         std::fabs(a[1]) * (std::fabs(b[2] * c[0]) + std::fabs(b[0] * c[2])) +
                         std::fabs(a[2]) * (std::fabs(b[0] * c[1]) + std::fabs(b[1] * c[0]));
        }
        const double bound =
            2 * (static_cast<double>(surface.triangle_count) + 8) * 0x1p-53 * permanent;
        if (sum > bound) {
            return 1;
        }
        if (-sum > bound) {
            return -1;
        }
    }
    return exact_sign(surface);
}

// Each triangle is crossed when the moved point lies within it seen along
// x (the same side of its three edges) and the triangle's plane meets the
// ray ahead of the point. The edges' sides and the plane's side are signs
// of 2 x 2 and 3 x 3 determinants of the corners less the point: taken in
// doubles with a bound on their error (as in volume_sign), exactly where
// the bound cannot tell, and from the move where they are 0. An edge's
// side of the moved point is u_y v_z - u_z v_y + e (u_z - v_z)
// + e^2 (v_y - u_y), and the plane's n . (p - a) + n_y e + n_z e^2
// + n_x e^3, with n_x the triangle's own area seen along x (of the edges'
// common sign when they agree).
bool encloses(const triangle_surface& surface, std::uint32_t point) {
    const double* xyz = surface.xyz;
    const double* p = xyz + 3 * std::size_t{point};
    const double high = 0x1p300;
    const double low = 0x1p-300;
    constexpr double u = 0x1p-53;
    bool inside = false;
    for (std::size_t t = 0; t < surface.triangle_count; ++t) {
        const std::uint16_t* corners = surface.triangles + 3 * t;
        const double* ca = xyz + 3 * std::size_t{corners[0]};
        const double* cb = xyz + 3 * std::size_t{corners[1]};
        const double* cc = xyz + 3 * std::size_t{corners[2]};
        // Most triangles are passed by their extent alone, compared exactly:
        // the moved point lies past a y or z it equals, and before an x.
        if (std::max({ca[0], cb[0], cc[0]}) <= p[0] || std::max({ca[1], cb[1], cc[1]}) <= p[1] ||
            std::min({ca[1], cb[1], cc[1]}) > p[1] || std::max({ca[2], cb[2], cc[2]}) <= p[2] ||
            std::min({ca[2], cb[2], cc[2]}) > p[2]) {
            continue;
        }
        double d[3][3];
        bool in_range = true;
        for (std::size_t k = 0; k < 3; ++k) {
            const double* v = xyz + 3 * std::size_t{corners[k]};
            for (std::size_t c = 0; c < 3; ++c) {
                d[k][c] = v[c] - p[c];
                const double size = std::fabs(d[k][c]);
                in_range = in_range && (size == 0 || (size >= low && size <= high));
            }
        }
        bool have_exact = false;
        exact_triangle exact;
        const auto exact_corners = [&]() -> const exact_triangle& {
            if (!have_exact) {
                exact = exact_relative(xyz, corners, point);
                have_exact = true;
            }
            return exact;
        };
        const auto side = [&](std::size_t i, std::size_t j) {
            const double* a = d[i];
            const double* b = d[j];
            if (in_range) {
                const double value = a[1] * b[2] - a[2] * b[1];
                const double bound = 8 * u * (std::fabs(a[1] * b[2]) + std::fabs(a[2] * b[1]));
                if (value > bound) {
                    return 1;
                }
                if (-value > bound) {
                    return -1;
                }
            }
            const exact_triangle& e = exact_corners();
            const big3* points[3] = {&e.a, &e.b, &e.c};
            const int s = sign_of(area_x(*points[i], *points[j]));
            if (s != 0) {
                return s;
            }
            // Compared as written: a difference of the corners' own values.
            const double* va = xyz + 3 * std::size_t{corners[i]};
            const double* vb = xyz + 3 * std::size_t{corners[j]};
            if (va[2] != vb[2]) {
                return va[2] > vb[2] ? 1 : -1;
            }
            if (va[1] != vb[1]) {
                return vb[1] > va[1] ? 1 : -1;
            }
            return 0;
        };
        const int s = side(0, 1);
        if (s == 0 || side(1, 2) != s || side(2, 0) != s) {
            continue;
        }
        int plane = 0;  // the sign of det(a - p, b - p, c - p)
        if (in_range) {
            const double* a = d[0];
            const double* b = d[1];
            const double* c = d[2];
            const double value = a[0] * (b[1] * c[2] - b[2] * c[1]) +
                                 a[1] * (b[2] * c[0] - b[0] * c[2]) +
                                 a[2] * (b[0] * c[1] - b[1] * c[0]);
            const double permanent =
                std::fabs(a[0]) * (std::fabs(b[1] * c[2]) + std::fabs(b[2] * c[1])) +
                std::fabs(a[1]) * (std::fabs(b[2] * c[0]) + std::fabs(b[0] * c[2])) +
                std::fabs(a[2]) * (std::fabs(b[0] * c[1]) + std::fabs(b[1] * c[0]));
            if (std::fabs(value) > 16 * u * permanent) {
                plane = sign_of(value);
            }
        }
        bool crossed = false;
        if (plane == 0) {
            const exact_triangle& e = exact_corners();
            plane = sign_of(determinant(e.a, e.b, e.c));
            if (plane == 0) {
                // The point lies in the plane: the move decides, n_y first.
                big3 ab;
                big3 ac;
                for (std::size_t c = 0; c < 3; ++c) {
                    ab[c] = add(e.b[c], negated(e.a[c]));
                    ac[c] = add(e.c[c], negated(e.a[c]));
                }
                int moved = sign_of(add(multiply(ab[2], ac[0]), negated(multiply(ab[0], ac[2]))));
                if (moved == 0) {
                    moved = sign_of(add(multiply(ab[0], ac[1]), negated(multiply(ab[1], ac[0]))));
                }
                if (moved == 0) {
                    moved = s;
                }
                crossed = moved == -s;
            } else {
                crossed = plane == s;
            }
        } else {
            crossed = plane == s;
        }
        inside = inside != crossed;
    }
    return inside;
}

}  // namespace tolvaran::check
