# What a distribution needs beside the executable: the manual and the
# changelog compressed with gzip -9n, a machine-readable copyright file made
# from LICENSE, and a Debian package (cpack -G DEB) that is policy-clean and
# byte-for-byte reproducible.

# Every package, Debian's or a Windows zip, is tolvaran by Dremmick.
set(CPACK_PACKAGE_NAME tolvaran)
set(CPACK_PACKAGE_VENDOR "Dremmick")

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake)
  return()
endif()

set(TOLVARAN_MAINTAINER "The tolvaran authors <tolvaran@example.org>" CACHE STRING
  "Maintainer of the Debian package, as 'Name <address>'")

# Every file the build installs gets fixed permissions, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Writes a generated file only when its content changes, so that what is
# made from it is not made again.
function(tolvaran_write_if_changed path content)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${content}")
endfunction()

# The newest entry of CHANGELOG.md: its version and its date.
file(STRINGS "${PROJECT_SOURCE_DIR}/CHANGELOG.md" _changelog_lines)
set(_entries "")
set(_debian_changelog "")
set(_entry_open FALSE)
set(_newest_date "")

# Days since 1970-01-01 of a civil date (proleptic Gregorian calendar).
function(tolvaran_days_from_civil year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  if(month GREATER 2)
    math(EXPR mp "${month} - 3")
  else()
    math(EXPR mp "${month} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# An RFC 2822 date for the changelog trailer, from a YYYY-MM-DD date.
function(tolvaran_rfc2822 date out_text out_epoch)
  string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" _ "${date}")
  tolvaran_days_from_civil(${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} days)
  math(EXPR epoch "${days} * 86400")
  # string(TIMESTAMP) formats the time SOURCE_DATE_EPOCH names.
  set(_was_defined FALSE)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(_was_defined TRUE)
    set(_saved "$ENV{SOURCE_DATE_EPOCH}")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  string(TIMESTAMP text "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(_was_defined)
    set(ENV{SOURCE_DATE_EPOCH} "${_saved}")
  else()
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(${out_text} "${text}" PARENT_SCOPE)
  set(${out_epoch} ${epoch} PARENT_SCOPE)
endfunction()

# CHANGELOG.md turned into a Debian changelog: "## VERSION (DATE)" opens an
# entry, "- " opens an item, indented lines continue it.
foreach(line IN LISTS _changelog_lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9-]+)\\)$")
    set(_version "${CMAKE_MATCH_1}")
    set(_date "${CMAKE_MATCH_2}")
    if(_entry_open)
      string(APPEND _debian_changelog "\n -- ${TOLVARAN_MAINTAINER}  ${_trailer_date}\n\n")
    endif()
    tolvaran_rfc2822("${_date}" _trailer_date _epoch)
    if(NOT _newest_date)
      set(TOLVARAN_CHANGELOG_VERSION "${_version}")
      set(_newest_date "${_date}")
      set(TOLVARAN_CHANGELOG_EPOCH ${_epoch})
    endif()
    string(APPEND _debian_changelog "tolvaran (${_version}) unstable; urgency=medium\n\n")
    set(_entry_open TRUE)
  elseif(_entry_open AND line MATCHES "^- (.*)$")
    string(APPEND _debian_changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(_entry_open AND line MATCHES "^  +(.*)$")
    string(APPEND _debian_changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT _entry_open)
  message(FATAL_ERROR "CHANGELOG.md has no entry of the form '## VERSION (YYYY-MM-DD)'")
endif()
string(APPEND _debian_changelog "\n -- ${TOLVARAN_MAINTAINER}  ${_trailer_date}\n")
if(NOT TOLVARAN_CHANGELOG_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "CHANGELOG.md's newest entry is ${TOLVARAN_CHANGELOG_VERSION}, "
                  "the project's version ${PROJECT_VERSION}")
endif()
set(_doc_build "${PROJECT_BINARY_DIR}/doc")
tolvaran_write_if_changed("${_doc_build}/changelog" "${_debian_changelog}")

# The copyright file (machine-readable format 1.0) with the licence text.
file(STRINGS "${PROJECT_SOURCE_DIR}/LICENSE" _license_lines)
set(_license_text "")
set(_past_title FALSE)
foreach(line IN LISTS _license_lines)
  if(NOT _past_title)
    set(_past_title TRUE)  # the "MIT License" title line
    continue()
  endif()
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(_copyright_holder "${CMAKE_MATCH_1}")
    continue()
  endif()
  if(line STREQUAL "")
    string(APPEND _license_text " .\n")
  else()
    string(APPEND _license_text " ${line}\n")
  endif()
endforeach()
string(REGEX REPLACE "^( \\.\n)+" "" _license_text "${_license_text}")
string(REGEX REPLACE "( \\.\n)+$" "" _license_text "${_license_text}")
tolvaran_write_if_changed("${_doc_build}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tolvaran
Upstream-Contact: ${TOLVARAN_MAINTAINER}

Files: *
Copyright: ${_copyright_holder}
License: Expat
${_license_text}")

# gzip -9n: no name and no time stamp in the header, so the bytes depend on
# the content alone.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_gzip_script "${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake")
add_custom_command(OUTPUT "${_doc_build}/tolvaran.1.gz"
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran.1
          -DOUT=${_doc_build}/tolvaran.1.gz -P ${_gzip_script}
  DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran.1" "${_gzip_script}" VERBATIM)
add_custom_command(OUTPUT "${_doc_build}/changelog.gz"
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${_doc_build}/changelog
          -DOUT=${_doc_build}/changelog.gz -P ${_gzip_script}
  DEPENDS "${_doc_build}/changelog" "${_gzip_script}" VERBATIM)
add_custom_target(tolvaran_docs ALL
  DEPENDS "${_doc_build}/tolvaran.1.gz" "${_doc_build}/changelog.gz")

install(TARGETS tolvaran RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES "${_doc_build}/tolvaran.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${_doc_build}/changelog.gz" "${_doc_build}/copyright"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Reproducible archives: cpack reads SOURCE_DATE_EPOCH for every time stamp
# in the package. When it is not set, the last commit's time is taken, or in
# a tree without git the newest changelog entry's date.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(_source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
  set(_source_date_epoch "")
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS "${PROJECT_SOURCE_DIR}/.git")
    execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
                    WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                    OUTPUT_VARIABLE _source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _git_result ERROR_QUIET)
    if(NOT _git_result EQUAL 0)
      set(_source_date_epoch "")
    endif()
  endif()
  if(NOT _source_date_epoch)
    set(_source_date_epoch ${TOLVARAN_CHANGELOG_EPOCH})
  endif()
endif()
set(TOLVARAN_SOURCE_DATE_EPOCH "${_source_date_epoch}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/cpack-options.cmake.in"
               "${PROJECT_BINARY_DIR}/cpack-options.cmake" @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/cpack-options.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/deb-normalise.cmake")

set(CPACK_PACKAGE_CONTACT "${TOLVARAN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a sphere as a PLG polygon object, check and convert PLG files")
# Lines under 80 columns; an empty line starts a paragraph.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"tolvaran builds a sphere as a polygon mesh from a radius, a number of
points per ring, a number of latitude bands and a colour, and writes it
byte for byte as one object in the PLG polygon-object text format, for
programs that read PLG objects.

tolvaran-check reads PLG files from any writer and reports every fault
with its line and column, as compilers do, in text or JSON.

tolvaran-convert converts models between PLG and OBJ, STL, PLY, glTF and
GLB, keeping each polygon's vertex order and surface value.")
set(CPACK_GENERATOR DEB)
# A cross build is packaged for the architecture it runs on, not this one:
# the one TOLVARAN_DEBIAN_ARCH names, else the one its processor has. A
# processor without a Debian name gets no package; the tool and its install
# rules are made all the same.
if(CMAKE_CROSSCOMPILING)
  set(TOLVARAN_DEBIAN_ARCH "" CACHE STRING
    "Debian architecture of a cross build's package; empty to take the processor's")
  set(_debian_arch "${TOLVARAN_DEBIAN_ARCH}")
  if(NOT _debian_arch)
    include(${CMAKE_CURRENT_LIST_DIR}/debian-arch.cmake)
    tolvaran_debian_arch("${CMAKE_SYSTEM_PROCESSOR}" _debian_arch)
  endif()
  if(NOT _debian_arch)
    message(NOTICE "No Debian package: the processor '${CMAKE_SYSTEM_PROCESSOR}' has no "
                   "Debian architecture known here; -DTOLVARAN_DEBIAN_ARCH=... names one.")
    return()
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_debian_arch})
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
