# The documents for their readers, and the numbers they share with the code:
# - README.md stays what a user and a first-time contributor read, at most
#   400 lines; the rest is under docs/;
# - the sizes of the usage example's file (tests/fixtures/ball.plg) and of
#   the largest object (big 16000 181 181 5, as the tool writes it) are
#   never written in code: the tests, the benchmark and the scripts take
#   them from the file or the model. A document may give them, in the words
#   matched below, and must give them right.
#   cmake -DSOURCE=... -DTOOL=... -DWORK=... -P check_documents.cmake
cmake_minimum_required(VERSION 3.20)
set(faults "")

set(readme_limit 400)
file(READ "${SOURCE}/README.md" readme)
string(REGEX REPLACE "[^\n]" "" newlines "${readme}")
string(LENGTH "${newlines}" readme_lines)
if(readme_lines GREATER readme_limit)
  string(APPEND faults "README.md: ${readme_lines} lines, more than ${readme_limit}; "
                       "move what a user does not need to docs/\n")
endif()

file(SIZE "${SOURCE}/tests/fixtures/ball.plg" usage_bytes)
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${TOOL}" "${WORK}/big.plg" big 16000 181 181 5
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TOOL} big.plg big 16000 181 181 5: status ${result}")
endif()
file(SIZE "${WORK}/big.plg" largest_bytes)
file(STRINGS "${WORK}/big.plg" object_line REGEX "^big [0-9]+ [0-9]+" LIMIT_COUNT 1)
string(REGEX MATCH "^big ([0-9]+) ([0-9]+)" object_line "${object_line}")
set(largest_counts "${CMAKE_MATCH_1} vertices, ${CMAKE_MATCH_2} polygons")

# What the documents say of the two files.
file(GLOB documents RELATIVE "${SOURCE}" "${SOURCE}/*.md" "${SOURCE}/docs/*.md")
list(APPEND documents man/tolvaran.1 web/package/README.md)
foreach(document IN LISTS documents)
  file(READ "${SOURCE}/${document}" text)
  string(REGEX REPLACE "[ \n]+" " " text "${text}")
  string(REGEX MATCHALL "[0-9]+ bytes of ball\\.plg|usage example \\([0-9]+ bytes\\)" said "${text}")
  foreach(phrase IN LISTS said)
    string(REGEX MATCH "[0-9]+" bytes "${phrase}")
    if(NOT bytes EQUAL usage_bytes)
      string(APPEND faults "${document} says '${phrase}'; tests/fixtures/ball.plg has ${usage_bytes} bytes\n")
    endif()
  endforeach()
  string(REGEX MATCHALL "big 16000 181 181 5` \\([0-9]+ vertices, [0-9]+ polygons, [0-9]+ bytes\\)"
         said "${text}")
  foreach(phrase IN LISTS said)
    if(NOT phrase STREQUAL "big 16000 181 181 5` (${largest_counts}, ${largest_bytes} bytes)")
      string(APPEND faults "${document} says '${phrase}'; the tool writes ${largest_counts}, ${largest_bytes} bytes\n")
    endif()
  endforeach()
endforeach()

# The code that could write them: the sources, the tests, the benchmark,
# the scripts and the web build's own files, at any depth.
file(GLOB_RECURSE code
     "${SOURCE}/src/*" "${SOURCE}/tests/*.cpp" "${SOURCE}/tests/*.hpp" "${SOURCE}/tests/*.cmake"
     "${SOURCE}/tests/*.txt" "${SOURCE}/bench/*" "${SOURCE}/scripts/*" "${SOURCE}/cmake/*")
file(GLOB_RECURSE web_code "${SOURCE}/web/*.mjs" "${SOURCE}/web/*.js" "${SOURCE}/web/*.cpp" "${SOURCE}/web/*.c")
list(FILTER web_code EXCLUDE REGEX "/node_modules/")
list(APPEND code ${web_code} "${SOURCE}/.ci/run" "${SOURCE}/CMakeLists.txt")
foreach(file IN LISTS code)
  file(READ "${file}" text)
  foreach(size ${usage_bytes} ${largest_bytes})
    if(text MATCHES "(^|[^0-9])${size}([^0-9]|$)")
      file(RELATIVE_PATH shown "${SOURCE}" "${file}")
      string(APPEND faults "${shown} writes the size ${size} of a file it can measure: take it from the file or the model\n")
    endif()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${faults}")
endif()
