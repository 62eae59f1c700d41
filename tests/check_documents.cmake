# The documents for their readers, and the numbers they share with the code:
# - README.md stays what a user and a first-time contributor read: release
#   engineering (the scripts that check a build, a package or a download,
#   and the tools behind them) is for builders, under docs/;
# - docs/architecture.md, the house, fits a screen or two: at most 150
#   lines, the details in the rooms' own comments and the other documents;
# - every relative link of the documents leads to a file and heading there;
# - the sizes of the usage example's file (tests/fixtures/ball.plg) and of
#   the largest object (big 16000 181 181 5, as the tool writes it) are
#   never written in code: the tests, the benchmark and the scripts take
#   them from the file or the model. A document may give them, in the words
#   matched below, and must give them right.
#   cmake -DSOURCE=... -DTOOL=... -DWORK=... -P check_documents.cmake
cmake_minimum_required(VERSION 3.20)
set(faults "")

# The builders' words: every script of scripts/ but the ones README sends
# its users to, and the tools of the release and of the tests.
set(user_scripts install-deps dist targets)
file(GLOB scripts RELATIVE "${SOURCE}/scripts" "${SOURCE}/scripts/*")
list(REMOVE_ITEM scripts ${user_scripts})
set(builder_words ${scripts} .ci/run cpack SOURCE_DATE_EPOCH sysroot toolchain qemu ctest
    clang-tidy clang-format shellcheck valgrind strace lintian fuzz)
include("${CMAKE_CURRENT_LIST_DIR}/lines_of.cmake")

lines_of("${SOURCE}/README.md" readme_lines)
set(number 0)
foreach(line IN LISTS readme_lines)
  math(EXPR number "${number} + 1")
  foreach(word IN LISTS builder_words)
    string(REPLACE "." "\\." pattern "${word}")
    if(line MATCHES "(^|[^A-Za-z0-9_-])${pattern}([^A-Za-z0-9_-]|$)")
      string(APPEND faults "README.md:${number}: '${word}' is for builders: "
                           "say it in docs/building.md or docs/testing.md and link there\n")
    endif()
  endforeach()
endforeach()

set(house_limit 150)
lines_of("${SOURCE}/docs/architecture.md" house_lines)
list(LENGTH house_lines house_count)
if(house_count GREATER house_limit)
  string(APPEND faults "docs/architecture.md: ${house_count} lines, more than ${house_limit}; "
                       "move details to the rooms' own comments or another document\n")
endif()

# The anchors a Markdown file's headings give, as the forges make them:
# lower case, punctuation dropped, blanks as hyphens.
function(anchors_of file out)
  lines_of("${file}" lines)
  set(anchors "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#+ (.*)$")
      string(TOLOWER "${CMAKE_MATCH_1}" anchor)
      string(REGEX REPLACE "[^a-z0-9 _-]" "" anchor "${anchor}")
      string(REPLACE " " "-" anchor "${anchor}")
      list(APPEND anchors "${anchor}")
    endif()
  endforeach()
  set(${out} "${anchors}" PARENT_SCOPE)
endfunction()

# Every relative link of the documents leads to a file, and to a heading of
# it where it names one.
file(GLOB linking RELATIVE "${SOURCE}" "${SOURCE}/*.md" "${SOURCE}/docs/*.md"
     "${SOURCE}/src/*/README.md" "${SOURCE}/web/README.md")
foreach(document IN LISTS linking)
  lines_of("${SOURCE}/${document}" lines)
  get_filename_component(folder "${SOURCE}/${document}" DIRECTORY)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX MATCHALL "}\\([^)]+\\)" links "${line}")
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^}\\((.*)\\)$" "\\1" target "${link}")
      if(target MATCHES "^[a-z]+:")
        continue()
      endif()
      set(path "${target}")
      set(heading "")
      string(FIND "${target}" "#" hash)
      if(hash GREATER_EQUAL 0)
        string(SUBSTRING "${target}" 0 ${hash} path)
        math(EXPR after "${hash} + 1")
        string(SUBSTRING "${target}" ${after} -1 heading)
      endif()
      if(path STREQUAL "")
        set(file "${SOURCE}/${document}")
      else()
        get_filename_component(file "${folder}/${path}" ABSOLUTE)
      endif()
      if(NOT EXISTS "${file}")
        string(APPEND faults "${document}:${number}: links to ${path}, which does not exist\n")
      elseif(NOT heading STREQUAL "")
        anchors_of("${file}" anchors)
        if(NOT heading IN_LIST anchors)
          string(APPEND faults "${document}:${number}: links to ${target}, a heading ${path} does not have\n")
        endif()
      endif()
    endforeach()
  endforeach()
endforeach()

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
