// Whether this test executable is built under the sanitizers, whose runtime
// changes what some environments allow (descriptor and address-space
// limits). The definition is the test executable's, not the helpers'.
#pragma once

namespace tolvaran::testing {

#if defined(TOLVARAN_SANITIZED)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace tolvaran::testing
