# A cross build configured with one's own compiler and no toolchain file of
# ours: its package takes the Debian architecture of CMAKE_SYSTEM_PROCESSOR,
# and a processor without one leaves the package out with a note instead of
# stopping. The names are held to Debian's; two configures (with this
# machine's compiler standing in for a cross one) hold the package to them.
#   cmake -DSOURCE=... -DWORK=... -DCXX=... -P check_cross_packaging.cmake
include(${SOURCE}/cmake/debian-arch.cmake)
set(faults "")
foreach(row
    "x86_64 amd64" "aarch64 arm64" "arm armhf" "armv7l armhf" "i686 i386" "i386 i386"
    "ppc64le ppc64el" "s390x s390x" "riscv64 riscv64" "xtensa -" "mips -")
  string(REPLACE " " ";" row "${row}")
  list(GET row 0 processor)
  list(GET row 1 expected)
  if(expected STREQUAL "-")
    set(expected "")
  endif()
  tolvaran_debian_arch("${processor}" arch)
  if(NOT arch STREQUAL expected)
    string(APPEND faults "the processor ${processor} is packaged as '${arch}', not '${expected}'\n")
  endif()
endforeach()

# configure_as PROCESSOR [cmake arguments...]: configures in WORK/PROCESSOR
# and leaves its output in `output`; a failed configure is a fault.
function(configure_as processor)
  set(build "${WORK}/${processor}")
  file(REMOVE_RECURSE "${build}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${build}" -G Ninja
                          -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                          -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=${processor}
                          -DCMAKE_CXX_COMPILER=${CXX} ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    set(faults "${faults}a cross build for ${processor} does not configure:\n${err}\n" PARENT_SCOPE)
  endif()
  set(output "${out}${err}" PARENT_SCOPE)
endfunction()

configure_as(aarch64)
file(STRINGS "${WORK}/aarch64/CPackConfig.cmake" arch REGEX "CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
if(NOT arch STREQUAL "set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE \"arm64\")")
  string(APPEND faults "an aarch64 cross build is packaged as: ${arch}\n")
endif()

configure_as(xtensa)
if(NOT output MATCHES "No Debian package: the processor 'xtensa'")
  string(APPEND faults "a cross build for xtensa gives no note of its missing package:\n${output}\n")
endif()
if(EXISTS "${WORK}/xtensa/CPackConfig.cmake")
  string(APPEND faults "a cross build for xtensa is packaged, for no Debian architecture\n")
endif()
if(NOT EXISTS "${WORK}/xtensa/build.ninja")
  string(APPEND faults "a cross build for xtensa makes no build\n")
endif()

configure_as(armv5 -DTOLVARAN_DEBIAN_ARCH=armel)
file(STRINGS "${WORK}/armv5/CPackConfig.cmake" arch REGEX "CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
if(NOT arch STREQUAL "set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE \"armel\")")
  string(APPEND faults "TOLVARAN_DEBIAN_ARCH=armel is packaged as: ${arch}\n")
endif()

file(REMOVE_RECURSE "${WORK}")
if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${faults}")
endif()
