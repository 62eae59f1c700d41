# The Windows zip (cpack -G ZIP): tolvaran.exe, LICENSE, and the manual as
# HTML, since Windows has no man.
find_program(MANDOC_PROGRAM mandoc REQUIRED)
set(_manual_html "${PROJECT_BINARY_DIR}/doc/tolvaran.html")
add_custom_command(OUTPUT "${_manual_html}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/doc"
  COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran.1
          -DOUT=${_manual_html} -P ${PROJECT_SOURCE_DIR}/cmake/mandoc-html.cmake
  DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran.1" "${PROJECT_SOURCE_DIR}/cmake/mandoc-html.cmake"
  VERBATIM)
add_custom_target(tolvaran_docs ALL DEPENDS "${_manual_html}")

install(TARGETS tolvaran RUNTIME DESTINATION .)
install(FILES "${PROJECT_SOURCE_DIR}/LICENSE" "${_manual_html}" DESTINATION .)

set(CPACK_PACKAGE_NAME tolvaran)
set(CPACK_PACKAGE_VENDOR "Dremmick")
set(CPACK_PACKAGE_FILE_NAME "tolvaran-${PROJECT_VERSION}-win64")
set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES ON)
include(CPack)
