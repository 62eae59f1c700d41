# scripts/draw-svg reads the golden files as the format's other readers do:
# the name and the counts it reads are those of each file's object line, and
# it draws the usage example as docs/ball.svg shows it.
#   cmake -DPYTHON=... -DSOURCE=... -DWORK=... -P check_draw_svg.cmake
if(NOT PYTHON)
  message(FATAL_ERROR "no python3 to run scripts/draw-svg: scripts/install-deps --test installs it")
endif()
foreach(pair "ball.plg:ball 422 450" "cap.plg:cap 10 12")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 fixture)
  list(GET pair 1 expected)
  execute_process(COMMAND "${PYTHON}" "${SOURCE}/scripts/draw-svg" --counts "${SOURCE}/tests/fixtures/${fixture}"
                  OUTPUT_VARIABLE counts ERROR_VARIABLE problem RESULT_VARIABLE result
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR NOT counts STREQUAL expected)
    message(FATAL_ERROR "draw-svg read ${fixture} as '${counts}', not '${expected}': ${problem}")
  endif()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${PYTHON}" "${SOURCE}/scripts/draw-svg" "${SOURCE}/tests/fixtures/ball.plg" "${WORK}/ball.svg"
                RESULT_VARIABLE result)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/ball.svg" "${SOURCE}/docs/ball.svg"
                RESULT_VARIABLE differs)
if(NOT result EQUAL 0 OR NOT differs EQUAL 0)
  message(FATAL_ERROR "draw-svg does not draw the usage example as docs/ball.svg shows it")
endif()
