# The Debian architecture of a processor, as CMAKE_SYSTEM_PROCESSOR names it
# (uname -m's words and the usual toolchain files' ones), for the package of
# a cross build; "" for a processor with no one Debian name. Included by
# packaging.cmake and by the test that holds scripts/targets to it.
function(tolvaran_debian_arch processor out)
  string(TOLOWER "${processor}" p)
  if(p MATCHES "^(x86_64|amd64)$")
    set(arch amd64)
  elseif(p MATCHES "^(aarch64|arm64)$")
    set(arch arm64)
  elseif(p MATCHES "^(arm|armv7.*|armhf)$")
    # Debian's 32-bit Arm with hard float; the older soft-float armel is
    # named with TOLVARAN_DEBIAN_ARCH.
    set(arch armhf)
  elseif(p MATCHES "^i[3-6]86$")
    set(arch i386)
  elseif(p MATCHES "^(ppc64le|powerpc64le|ppc64el)$")
    set(arch ppc64el)
  elseif(p MATCHES "^(s390x|riscv64)$")
    set(arch ${p})
  else()
    set(arch "")
  endif()
  set(${out} "${arch}" PARENT_SCOPE)
endfunction()
