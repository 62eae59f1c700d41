# CHANGELOG.md's heading rule (changelog_rule.cmake) on a table of small
# changelogs: each gives exactly the faults its row names.
#   cmake -P check_changelog_rule.cmake
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/changelog_rule.cmake")

set(entry "## 3.4 (2026-12-22)\n\n- Writes a sphere.\n")
set(unreleased "## Unreleased\n\n- Reads a new option.\n\n")
# One row: a label, the text, tagged or not, and the fault expected ("" for
# none), separated by "|".
set(rows
  "a dated entry|# Changelog\n\n${entry}|FALSE|"
  "a dated entry, tagged|# Changelog\n\n${entry}|TRUE|"
  "unreleased before the tag|# Changelog\n\n${unreleased}${entry}|FALSE|"
  "unreleased after the tag|# Changelog\n\n${unreleased}${entry}|TRUE|CHANGELOG.md: an '## Unreleased' section, but HEAD is tagged v3.4: make it the entry '## 3.4 (YYYY-MM-DD)'\n"
  "unreleased alone|# Changelog\n\n${unreleased}|FALSE|CHANGELOG.md: no '## VERSION (YYYY-MM-DD)' heading below '## Unreleased'\n"
  "an older version|# Changelog\n\n${unreleased}## 3.3 (2026-01-01)\n|FALSE|CHANGELOG.md: its newest entry is 3.3, CMakeLists.txt's project() 3.4\n"
  "a newer version|# Changelog\n\n## 3.5 (2027-01-01)\n\n${entry}|FALSE|CHANGELOG.md: its newest entry is 3.5, CMakeLists.txt's project() 3.4\n"
  "unreleased with a date|# Changelog\n\n## Unreleased (2027-01-01)\n\n${entry}|FALSE|CHANGELOG.md: its newest heading is not '## Unreleased' or '## VERSION (YYYY-MM-DD)': ## Unreleased (2027-01-01)\n"
  "no heading|# Changelog\n|FALSE|CHANGELOG.md: no '## VERSION (YYYY-MM-DD)' heading\n")

set(failures "")
foreach(row IN LISTS rows)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 label)
  list(GET fields 1 text)
  list(GET fields 2 tagged)
  list(LENGTH fields count)
  set(expected "")
  if(count GREATER 3)
    list(GET fields 3 expected)
  endif()
  changelog_faults("${text}" "3.4" "${tagged}" got)
  if(NOT got STREQUAL expected)
    string(APPEND failures "row '${label}': gave '${got}', expected '${expected}'\n")
  endif()
endforeach()
if(NOT failures STREQUAL "")
  message(FATAL_ERROR "${failures}")
endif()
