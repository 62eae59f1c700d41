# The project's version is said in three places a user sees: the package
# (from project(VERSION)), the manual's header line and the newest entry of
# CHANGELOG.md. They must agree.
file(STRINGS "${MAN_PAGE}" th_line REGEX "^\\.TH ")
if(NOT th_line MATCHES "\"tolvaran ([^\"]+)\"")
  message(FATAL_ERROR "the manual's .TH line names no 'tolvaran VERSION': ${th_line}")
endif()
set(man_version "${CMAKE_MATCH_1}")
file(STRINGS "${CHANGELOG}" headings REGEX "^## ")
list(GET headings 0 newest)
if(NOT newest MATCHES "^## ([^ ]+) \\([0-9]+-[0-9]+-[0-9]+\\)$")
  message(FATAL_ERROR "CHANGELOG.md's newest heading is not '## VERSION (YYYY-MM-DD)': ${newest}")
endif()
set(changelog_version "${CMAKE_MATCH_1}")
if(NOT man_version STREQUAL VERSION OR NOT changelog_version STREQUAL VERSION)
  message(FATAL_ERROR "versions differ: project ${VERSION}, manual ${man_version}, "
                      "CHANGELOG.md ${changelog_version}")
endif()
