# tolvaran-check and its manual, installed next to the tool (component
# "checker"): bin/tolvaran-check, share/man/man1/tolvaran-check.1.gz.
install(TARGETS tolvaran-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT checker)
if(WIN32)
  return()
endif()
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_checker_man "${PROJECT_BINARY_DIR}/doc/tolvaran-check.1.gz")
add_custom_command(OUTPUT "${_checker_man}"
  COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${PROJECT_SOURCE_DIR}/man/tolvaran-check.1
          -DOUT=${_checker_man} -P ${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake
  DEPENDS "${PROJECT_SOURCE_DIR}/man/tolvaran-check.1" "${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake"
  VERBATIM)
add_custom_target(tolvaran_check_docs ALL DEPENDS "${_checker_man}")
install(FILES "${_checker_man}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT checker)
