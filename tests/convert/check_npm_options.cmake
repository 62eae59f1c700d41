# The npm package's convert() takes the converter's options, each by the
# name, option and type of the converter's option table, in its order, and
# no other: the two tables print the same lines.
if(NOT NODE)
  message(FATAL_ERROR "node is missing (scripts/install-deps --test installs it)")
endif()
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${NODE} ${SCRIPT} OUTPUT_VARIABLE package ERROR_VARIABLE errors RESULT_VARIABLE package_status)
execute_process(COMMAND ${DUMP} OUTPUT_VARIABLE table RESULT_VARIABLE dump_status)
if(NOT package_status EQUAL 0 OR NOT dump_status EQUAL 0)
  message(FATAL_ERROR "an option dump failed: node ${package_status} ${errors}, converter ${dump_status}")
endif()
if(NOT package STREQUAL table)
  message(FATAL_ERROR "web/package/convert-options.js lists\n${package}the converter's option table\n${table}")
endif()
