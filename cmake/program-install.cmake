# tolvaran_install_program(PROGRAM COMPONENT): a program beside the tool and
# its manual man/PROGRAM.1, installed as the component COMPONENT (so that
# cmake --install --component can leave it out; every package carries them
# all): bin/PROGRAM and share/man/man1/PROGRAM.1.gz, or on Windows
# PROGRAM.exe and its manual as PROGRAM.html beside tolvaran.exe, as the zips
# hold them. The manual is made by the target PROGRAM_docs ('-' as '_').
function(tolvaran_install_program program component)
  set(page "${PROJECT_SOURCE_DIR}/man/${program}.1")
  string(REPLACE "-" "_" docs_target "${program}_docs")
  if(WIN32)
    find_program(MANDOC_PROGRAM mandoc REQUIRED)
    set(manual "${PROJECT_BINARY_DIR}/doc/${program}.html")
    add_custom_command(OUTPUT "${manual}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/doc"
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DIN=${page} -DOUT=${manual}
              -P ${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake
      DEPENDS "${page}" "${PROJECT_SOURCE_DIR}/cmake/windows-manual.cmake"
      VERBATIM)
    set(program_destination .)
    set(manual_destination .)
  else()
    find_program(GZIP_PROGRAM gzip REQUIRED)
    set(manual "${PROJECT_BINARY_DIR}/doc/${program}.1.gz")
    add_custom_command(OUTPUT "${manual}"
      COMMAND ${CMAKE_COMMAND} -DGZIP=${GZIP_PROGRAM} -DIN=${page} -DOUT=${manual}
              -P ${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake
      DEPENDS "${page}" "${PROJECT_SOURCE_DIR}/cmake/gzip-n.cmake"
      VERBATIM)
    set(program_destination ${CMAKE_INSTALL_BINDIR})
    set(manual_destination ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  add_custom_target(${docs_target} ALL DEPENDS "${manual}")
  install(TARGETS ${program} RUNTIME DESTINATION ${program_destination} COMPONENT ${component})
  install(FILES "${manual}" DESTINATION ${manual_destination} COMPONENT ${component})
endfunction()
