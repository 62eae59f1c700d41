# mandoc -T html IN > OUT, for a build step.
execute_process(COMMAND "${MANDOC}" -T html -O style=none "${IN}" OUTPUT_FILE "${OUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "mandoc -T html ${IN}: ${result}")
endif()
