# groff prints every warning it has on standard error; there must be none.
#   cmake -DGROFF=... -DPAGE=... -P check_man_page.cmake
if(NOT GROFF)
  message(FATAL_ERROR "no groff to render the manual: scripts/install-deps --test installs it")
endif()
execute_process(COMMAND "${GROFF}" -man -ww -z "${PAGE}"
                RESULT_VARIABLE result ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww: ${result}\n${warnings}")
endif()
