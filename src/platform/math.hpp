// The one mathematical call that differs between C libraries, inline because
// it is taken once per vertex: glibc has sincos and sincosl, one argument
// reduction for both values and the same bits as sin and cos taken apart;
// elsewhere the two are taken apart.
#pragma once

#include <cmath>

namespace tolvaran::platform {

inline void sin_cos(double a, double& s, double& c) {
#if defined(__GLIBC__)
    ::sincos(a, &s, &c);
#else
    s = std::sin(a);
    c = std::cos(a);
#endif
}

inline void sin_cos(long double a, long double& s, long double& c) {
#if defined(__GLIBC__)
    ::sincosl(a, &s, &c);
#else
    s = std::sin(a);
    c = std::cos(a);
#endif
}

}  // namespace tolvaran::platform
