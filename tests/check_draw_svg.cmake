# scripts/draw-svg reads the golden files as the format's other readers do:
# the name and the counts it reads are those of each file's object line, and
# it draws the usage example as docs/ball.svg shows it. The counts the
# documents give for the usage example (README's picture, the manual's
# examples, the package README) are those it reads.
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
  if(fixture STREQUAL "ball.plg")
    set(usage_counts "${counts}")
  endif()
endforeach()

# The usage example is ball.plg ball 300 30 15 10: 30 points on each ring.
string(REPLACE " " ";" usage_counts "${usage_counts}")
list(GET usage_counts 1 vertices)
list(GET usage_counts 2 polygons)
math(EXPR rings "(${vertices} - 2) / 30")
foreach(document README.md man/tolvaran.1 web/package/README.md)
  file(READ "${SOURCE}/${document}" text)
  string(REGEX MATCHALL "[0-9]+ vertices and [0-9]+ polygons" said "${text}")
  string(REGEX MATCHALL "each of [0-9]+[ \n]rings" said_rings "${text}")
  if(said STREQUAL "")
    message(FATAL_ERROR "${document} no longer gives the usage example's counts: drop it here")
  endif()
  foreach(phrase IN LISTS said)
    if(NOT phrase STREQUAL "${vertices} vertices and ${polygons} polygons")
      message(FATAL_ERROR "${document} says '${phrase}'; the usage example has ${vertices} and ${polygons}")
    endif()
  endforeach()
  foreach(phrase IN LISTS said_rings)
    if(NOT phrase MATCHES "^each of ${rings}[ \n]rings$")
      message(FATAL_ERROR "${document} says '${phrase}'; the usage example has ${rings} rings")
    endif()
  endforeach()
endforeach()
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${PYTHON}" "${SOURCE}/scripts/draw-svg" "${SOURCE}/tests/fixtures/ball.plg" "${WORK}/ball.svg"
                RESULT_VARIABLE result)
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/ball.svg" "${SOURCE}/docs/ball.svg"
                RESULT_VARIABLE differs)
if(NOT result EQUAL 0 OR NOT differs EQUAL 0)
  message(FATAL_ERROR "draw-svg does not draw the usage example as docs/ball.svg shows it")
endif()
