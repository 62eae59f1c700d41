# Installs the build into a fresh prefix and checks what lands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(f bin/tolvaran share/man/man1/tolvaran.1.gz share/doc/tolvaran/copyright
         share/doc/tolvaran/changelog.gz bin/tolvaran-check share/man/man1/tolvaran-check.1.gz
         bin/tolvaran-convert share/man/man1/tolvaran-convert.1.gz)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "the installed tree lacks ${f}")
  endif()
endforeach()
execute_process(COMMAND "${PREFIX}/bin/tolvaran" OUTPUT_VARIABLE usage RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT usage MATCHES "^Command line should be")
  message(FATAL_ERROR "the installed tolvaran does not run: ${result} ${usage}")
endif()
execute_process(COMMAND "${PREFIX}/bin/tolvaran-check" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^tolvaran-check ")
  message(FATAL_ERROR "the installed tolvaran-check does not run: ${result} ${version}")
endif()
execute_process(COMMAND "${PREFIX}/bin/tolvaran-convert" --version OUTPUT_VARIABLE version
                RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version MATCHES "^tolvaran-convert ")
  message(FATAL_ERROR "the installed tolvaran-convert does not run: ${result} ${version}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
