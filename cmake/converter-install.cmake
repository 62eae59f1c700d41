# tolvaran-convert and its manual, installed next to the tool (component
# "converter"): bin/tolvaran-convert and share/man/man1/tolvaran-convert.1.gz, or
# on Windows tolvaran-convert.exe and its manual as tolvaran-convert.html beside
# tolvaran.exe, as the zips hold them.
if(WIN32)
  find_program(MANDOC_PROGRAM mandoc REQUIRED)
  set(_converter_html "${PROJECT_BINARY_DIR}/doc/tolvaran-convert.html")
  add_custom_command(OUTPUT "${_converter_html}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/doc"
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran-convert.1
            -DOUT=${_converter_html} -P ${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake
    DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran-convert.1"
            "${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake"
    VERBATIM)
  add_custom_target(tolvaran_convert_docs ALL DEPENDS "${_converter_html}")
  install(TARGETS tolvaran-convert RUNTIME DESTINATION . COMPONENT converter)
  install(FILES "${_converter_html}" DESTINATION . COMPONENT converter)
  return()
endif()
install(TARGETS tolvaran-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT converter)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_converter_man "${PROJECT_BINARY_DIR}/doc/tolvaran-convert.1.gz")
add_custom_command(OUTPUT "${_converter_man}"
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran-convert.1
          -DOUT=${_converter_man} -P ${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake
  DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran-convert.1" "${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake"
  VERBATIM)
add_custom_target(tolvaran_convert_docs ALL DEPENDS "${_converter_man}")
install(FILES "${_converter_man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT converter)
