# The version is written once, in project(VERSION) of CMakeLists.txt, and
# every other place takes it from there (CMake's PROJECT_VERSION,
# scripts/lib.sh, the npm package built with --version). What must still
# carry it as text is held to it here, and a fault names its file:
# - the manuals' .TH lines, the release's stamp with its date, which man
#   reads from the source as it is;
# - the newest dated entry of CHANGELOG.md (older entries are history),
#   below an "## Unreleased" section while the version is not tagged
#   (changelog_rule.cmake);
# - every file name of the documents that holds a version
#   (tolvaran-V-..., tolvaran_V_..., tolvaran-V.0.tgz);
# - nowhere in the scripts, the build's files or the web build's own files
#   is the version written beside the word "version" or in a file name: they
#   read it. The banner, `Tolvaran 1.0 by Dremmick`, is output and does not
#   follow the version.
#   cmake -DSOURCE=... -DVERSION=... -P check_version.cmake
cmake_minimum_required(VERSION 3.20)
set(faults "")
# npm versions are semantic: a version of two parts gets a third, 0.
set(npm_version "${VERSION}")
if(VERSION MATCHES "^[0-9]+\\.[0-9]+$")
  set(npm_version "${VERSION}.0")
endif()

foreach(manual IN ITEMS man/tolvaran.1 man/tolvaran-check.1 man/tolvaran-convert.1)
  file(STRINGS "${SOURCE}/${manual}" th_line REGEX "^\\.TH ")
  if(NOT th_line MATCHES "\"tolvaran ([^\"]+)\"")
    string(APPEND faults "${manual}: its .TH line names no 'tolvaran VERSION': ${th_line}\n")
  elseif(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    string(APPEND faults "${manual}: its .TH line names ${CMAKE_MATCH_1}, CMakeLists.txt's project() ${VERSION}\n")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/changelog_rule.cmake")
file(READ "${SOURCE}/CHANGELOG.md" changelog)
changelog_tagged("${SOURCE}" "${VERSION}" tagged)
changelog_faults("${changelog}" "${VERSION}" "${tagged}" changelog_faults_found)
string(APPEND faults "${changelog_faults_found}")

include("${CMAKE_CURRENT_LIST_DIR}/lines_of.cmake")

file(GLOB documents RELATIVE "${SOURCE}" "${SOURCE}/*.md" "${SOURCE}/docs/*.md")
list(REMOVE_ITEM documents CHANGELOG.md)
list(APPEND documents man/tolvaran.1 man/tolvaran-check.1 man/tolvaran-convert.1 web/package/README.md)
foreach(document IN LISTS documents)
  lines_of("${SOURCE}/${document}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    string(REGEX MATCHALL "tolvaran[-_][0-9]+(\\.[0-9]+)+" names "${line}")
    foreach(name IN LISTS names)
      string(REGEX REPLACE "^tolvaran[-_]" "" named "${name}")
      if(NOT named STREQUAL VERSION AND NOT named STREQUAL npm_version)
        string(APPEND faults "${document}:${number}: ${name}..., not version ${VERSION} (npm ${npm_version})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# Where the version written as text would be a second place.
file(GLOB_RECURSE code RELATIVE "${SOURCE}" "${SOURCE}/scripts/*" "${SOURCE}/cmake/*"
     "${SOURCE}/tests/*.cmake" "${SOURCE}/tests/CMakeLists.txt" "${SOURCE}/bench/*.sh"
     "${SOURCE}/bench/CMakeLists.txt")
file(GLOB web_code RELATIVE "${SOURCE}" "${SOURCE}/web/*.mjs" "${SOURCE}/web/*.js"
     "${SOURCE}/web/CMakeLists.txt" "${SOURCE}/web/*.cmake" "${SOURCE}/web/*/*.mjs"
     "${SOURCE}/web/*/*.js" "${SOURCE}/web/*/*.json" "${SOURCE}/web/*/*.html"
     "${SOURCE}/web/*/*.webmanifest" "${SOURCE}/web/package/bin/*.js")
list(FILTER web_code EXCLUDE REGEX "(^|/)node_modules/")
list(APPEND code ${web_code} CMakeLists.txt CMakePresets.json .ci/run web/package.json)
string(REPLACE "." "\\." version_pattern "${VERSION}")
string(REPLACE "." "\\." npm_pattern "${npm_version}")
foreach(file IN LISTS code)
  lines_of("${SOURCE}/${file}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "Tolvaran ${version_pattern} by Dremmick" OR
       (file STREQUAL "CMakeLists.txt" AND line MATCHES "^project\\(tolvaran VERSION ${version_pattern} "))
      continue()
    endif()
    if(line MATCHES "(^|[^0-9.])(${version_pattern}|${npm_pattern})([^0-9.]|\\.[^0-9]|\\.?$)" AND
       line MATCHES "[Vv][Ee][Rr][Ss][Ii][Oo][Nn]|tolvaran[-_]")
      string(STRIP "${line}" line)
      string(APPEND faults "${file}:${number}: writes the version (${line}); read it from CMakeLists.txt's project()\n")
    endif()
  endforeach()
endforeach()

if(NOT faults STREQUAL "")
  message(FATAL_ERROR "${faults}")
endif()
