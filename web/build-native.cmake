# Builds the native release tool, checker and converter (no tests) with the machine's
# compiler, as the reference the WebAssembly builds must equal. Static, so
# that the tool also runs alone in an empty root, as the in-memory folder's
# reference:
#   cmake -DSOURCE=... -DBUILD=... -P build-native.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BUILD}" -G Ninja
                        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
                        -DTOLVARAN_PORTABLE=ON
                RESULT_VARIABLE result OUTPUT_QUIET)
if(result EQUAL 0)
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" --target tolvaran tolvaran-check tolvaran-convert
                  RESULT_VARIABLE result OUTPUT_QUIET)
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the native reference build failed: ${result}")
endif()
