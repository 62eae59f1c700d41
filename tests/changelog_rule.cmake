# The rule for CHANGELOG.md's headings, shared by version_agrees and its own
# test (check_changelog_rule.cmake). The newest dated entry, "## VERSION
# (YYYY-MM-DD)", names project()'s version. Above it, "## Unreleased" may
# gather what contributors have changed since, while that version is not
# tagged: once HEAD carries the tag vVERSION, the release is made and the
# section must have become its dated entry.

# changelog_faults(TEXT VERSION TAGGED OUT): the faults of the changelog TEXT
# for project()'s VERSION, TAGGED true when HEAD carries vVERSION; OUT is
# empty when there are none.
function(changelog_faults text version tagged out)
  string(REGEX MATCHALL "(^|\n)## [^\n]*" headings "${text}")
  list(TRANSFORM headings STRIP)
  set(faults "")
  list(LENGTH headings count)
  if(count EQUAL 0)
    set(${out} "CHANGELOG.md: no '## VERSION (YYYY-MM-DD)' heading\n" PARENT_SCOPE)
    return()
  endif()
  list(GET headings 0 newest)
  if(newest STREQUAL "## Unreleased")
    if(tagged)
      string(APPEND faults "CHANGELOG.md: an '## Unreleased' section, but HEAD is tagged v${version}: make it the entry '## ${version} (YYYY-MM-DD)'\n")
    endif()
    list(REMOVE_AT headings 0)
    if(count EQUAL 1)
      string(APPEND faults "CHANGELOG.md: no '## VERSION (YYYY-MM-DD)' heading below '## Unreleased'\n")
      set(${out} "${faults}" PARENT_SCOPE)
      return()
    endif()
    list(GET headings 0 newest)
  endif()
  if(NOT newest MATCHES "^## ([0-9][^ ]*) \\([0-9]+-[0-9]+-[0-9]+\\)$")
    string(APPEND faults "CHANGELOG.md: its newest heading is not '## Unreleased' or '## VERSION (YYYY-MM-DD)': ${newest}\n")
  elseif(NOT CMAKE_MATCH_1 STREQUAL version)
    string(APPEND faults "CHANGELOG.md: its newest entry is ${CMAKE_MATCH_1}, CMakeLists.txt's project() ${version}\n")
  endif()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

# changelog_tagged(SOURCE VERSION OUT): whether the checkout at SOURCE has
# the tag vVERSION on HEAD; false where there is no git or no checkout.
function(changelog_tagged source version out)
  set(${out} FALSE PARENT_SCOPE)
  find_program(git_program git)
  if(NOT git_program)
    return()
  endif()
  execute_process(COMMAND "${git_program}" -C "${source}" tag --points-at HEAD
                  OUTPUT_VARIABLE tags RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0)
    string(REPLACE "\n" ";" tags "${tags}")
    if("v${version}" IN_LIST tags)
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()
