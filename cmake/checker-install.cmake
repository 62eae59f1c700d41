# tolvaran-check and its manual, installed next to the tool (component
# "checker"): bin/tolvaran-check and share/man/man1/tolvaran-check.1.gz, or
# on Windows tolvaran-check.exe and its manual as tolvaran-check.html beside
# tolvaran.exe, as the zips hold them.
if(WIN32)
  find_program(MANDOC_PROGRAM mandoc REQUIRED)
  set(_checker_html "${PROJECT_BINARY_DIR}/doc/tolvaran-check.html")
  add_custom_command(OUTPUT "${_checker_html}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/doc"
    COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran-check.1
            -DOUT=${_checker_html} -P ${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake
    DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran-check.1"
            "${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake"
    VERBATIM)
  add_custom_target(tolvaran_check_docs ALL DEPENDS "${_checker_html}")
  install(TARGETS tolvaran-check RUNTIME DESTINATION . COMPONENT checker)
  install(FILES "${_checker_html}" DESTINATION . COMPONENT checker)
  return()
endif()
install(TARGETS tolvaran-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT checker)
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_checker_man "${PROJECT_BINARY_DIR}/doc/tolvaran-check.1.gz")
add_custom_command(OUTPUT "${_checker_man}"
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran-check.1
          -DOUT=${_checker_man} -P ${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake
  DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran-check.1" "${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake"
  VERBATIM)
add_custom_target(tolvaran_check_docs ALL DEPENDS "${_checker_man}")
install(FILES "${_checker_man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT checker)
