# The Windows zip (cpack -G ZIP): tolvaran.exe, LICENSE.txt and the manual as
# HTML written for Windows, since Windows has no man.
find_program(MANDOC_PROGRAM mandoc REQUIRED)
set(_manual_html "${PROJECT_BINARY_DIR}/doc/tolvaran.html")
set(_licence_txt "${PROJECT_BINARY_DIR}/doc/LICENSE.txt")
add_custom_command(OUTPUT "${_manual_html}" "${_licence_txt}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/doc"
  COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran.1
          -DOUT=${_manual_html} -DLICENSE_IN=${PROJECT_SOURCE_DIR}/LICENSE
          -DLICENSE_OUT=${_licence_txt} -P ${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake
  DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran.1" "${PROJECT_SOURCE_DIR}/LICENSE"
          "${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake"
  VERBATIM)
add_custom_target(tolvaran_docs ALL DEPENDS "${_manual_html}" "${_licence_txt}")

install(TARGETS tolvaran RUNTIME DESTINATION .)
install(FILES "${_licence_txt}" "${_manual_html}" DESTINATION .)

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CPACK_PACKAGE_FILE_NAME "tolvaran-${PROJECT_VERSION}-win64")
else()
  set(CPACK_PACKAGE_FILE_NAME "tolvaran-${PROJECT_VERSION}-win32")
endif()
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
