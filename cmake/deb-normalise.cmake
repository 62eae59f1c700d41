# Run by cpack after it has made the .deb (CPACK_POST_BUILD_SCRIPTS). The
# archive cpack writes takes its members' modes from the build's umask (the
# ar headers, and directories it stages itself), so the package is taken
# apart and put together again by dpkg-deb with fixed modes: directories
# 0755, files 0644, programs 0755, owner root. dpkg-deb takes every time
# stamp from SOURCE_DATE_EPOCH, which cpack-options.cmake has set.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(root "${deb}.root")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${root}" RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${deb}: ${result}")
  endif()
  file(CHMOD_RECURSE "${root}"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                             WORLD_READ WORLD_EXECUTE)
  file(GLOB programs "${root}/usr/bin/*")
  foreach(program IN LISTS programs)
    file(CHMOD "${program}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  file(REMOVE "${deb}")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build "${root}" "${deb}"
                  RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${root}: ${result}")
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
