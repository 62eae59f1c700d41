# Hardening for the builds that ship: position-independent executable, stack
# protector, fortified libc calls, and the GOT read-only after start-up.
# Flags a packager passes (CXXFLAGS, CPPFLAGS, LDFLAGS) are honoured: a flag
# of ours is added only where theirs say nothing of the same kind, and theirs
# come first on the command line.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# CMake takes CXXFLAGS and LDFLAGS from the environment at the first
# configure, but not CPPFLAGS; keep that one the same way.
set(TOLVARAN_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
  "Preprocessor flags for every compile, taken from CPPFLAGS at the first configure")
if(TOLVARAN_CPPFLAGS)
  string(APPEND CMAKE_CXX_FLAGS " ${TOLVARAN_CPPFLAGS}")
endif()

option(TOLVARAN_HARDEN "Build hardened: PIE, stack protector, _FORTIFY_SOURCE, -z relro -z now" ON)
# The sanitizer and fuzz builds instrument the same calls in their own way.
# On Windows the linker marks the executable for ASLR and DEP by default
# (--dynamicbase, --nxcompat), and the ELF flags below do not apply.
# WebAssembly has no stack protector guard, GOT or PIE to harden: its memory
# safety is the engine's, and the flags would not link.
if(NOT TOLVARAN_HARDEN OR TOLVARAN_SANITIZE OR TOLVARAN_FUZZ OR WIN32 OR EMSCRIPTEN)
  return()
endif()

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

string(TOUPPER "${CMAKE_BUILD_TYPE}" _build_type)
set(_packager_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_build_type}}")

if(NOT _packager_flags MATCHES "-f(no-)?stack-protector")
  target_compile_options(tolvaran_flags INTERFACE -fstack-protector-strong)
endif()

# Probes for stack frames larger than a guard page, and (on x86) marks for
# indirect branch targets and shadow-stack returns; each where the compiler
# has it. The marks only take effect when every object linked carries them:
# Debian 12's start files (Scrt1.o, crti.o) carry no IBT/SHSTK property, so
# the linked program has none and hardening-check reports "Control flow
# integrity: no". The marks are kept for a toolchain whose start files have it.
foreach(flag -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "TOLVARAN_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  # The kind is the flag without a value, and its -fno- form is the same kind.
  string(REGEX REPLACE "=.*" "" flag_kind "${flag}")
  string(REGEX REPLACE "^-f" "-f(no-)?" flag_kind "${flag_kind}")
  if(${has_flag} AND NOT _packager_flags MATCHES "${flag_kind}")
    target_compile_options(tolvaran_flags INTERFACE ${flag})
  endif()
endforeach()

# _FORTIFY_SOURCE needs optimisation, and some compilers define it already:
# defining it again would be a redefinition warning.
set(CMAKE_REQUIRED_FLAGS "-O2")
check_cxx_source_compiles("
#include <cstdio>
#ifdef _FORTIFY_SOURCE
#error defined already
#endif
int main() { return 0; }" TOLVARAN_FORTIFY_UNSET)
unset(CMAKE_REQUIRED_FLAGS)
if(TOLVARAN_FORTIFY_UNSET AND NOT _packager_flags MATCHES "_FORTIFY_SOURCE")
  target_compile_definitions(tolvaran_flags INTERFACE
    $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()

# Two kinds: the GOT read-only after relocation (relro, or the packager's
# norelro), and every symbol bound at start-up (now, or the packager's lazy).
if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-z,?(no)?relro")
  target_link_options(tolvaran_flags INTERFACE LINKER:-z,relro)
endif()
if(NOT CMAKE_EXE_LINKER_FLAGS MATCHES "-z,?(now|lazy)")
  target_link_options(tolvaran_flags INTERFACE LINKER:-z,now)
endif()
