# A packager's flags are honoured: configures the project afresh with flags
# of every hardening kind in the environment and checks that none of ours of
# the same kind is added, and that ours of the other kinds still are.
#   cmake -DSOURCE=... -DWORK=... -P check_packager_flags.cmake
file(REMOVE_RECURSE "${WORK}")
set(ENV{CXXFLAGS} "-fno-stack-clash-protection -fcf-protection=none")
set(ENV{CPPFLAGS} "-U_FORTIFY_SOURCE")
set(ENV{LDFLAGS} "-Wl,-z,norelro")
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}" -G Ninja
                        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "configuring with a packager's flags failed: ${result}")
endif()
file(READ "${WORK}/build.ninja" ninja)
file(REMOVE_RECURSE "${WORK}")
foreach(unwanted "-fstack-clash-protection" "-fcf-protection " "-D_FORTIFY_SOURCE" "-z,relro")
  string(FIND "${ninja}" "${unwanted}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "'${unwanted}' is added although the packager's flags name its kind")
  endif()
endforeach()
foreach(wanted "-fstack-protector-strong" "-z,now")
  string(FIND "${ninja}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "'${wanted}' is missing although the packager's flags say nothing of it")
  endif()
endforeach()
