# Every program in scripts/ is reached from .ci/run, called there, by a
# test's script (CI runs the tests) or by a script it reaches, or says in its comments that "CI does not run this"
# (a check only a person runs, such as the bare-machine check). A new
# check script that nothing calls fails here, naming it.
#   cmake -DSOURCE=... -P check_ci_reach.cmake
cmake_minimum_required(VERSION 3.20)
file(GLOB programs RELATIVE "${SOURCE}/scripts" "${SOURCE}/scripts/*")
list(REMOVE_ITEM programs lib.sh targets)

# The lines of a script that are not comments, where its calls stand.
function(calls_of path out)
  file(STRINGS "${path}" lines)
  set(code "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^[ \t]*#")
      string(APPEND code "${line}\n")
    endif()
  endforeach()
  set(${out} "${code}" PARENT_SCOPE)
endfunction()

# .ci/run runs the tests, so what a test's script calls is reached too.
file(GLOB test_scripts RELATIVE "${SOURCE}" "${SOURCE}/tests/*.cmake")
set(reached "")
set(waiting .ci/run ${test_scripts})
while(waiting)
  list(POP_FRONT waiting current)
  calls_of("${SOURCE}/${current}" code)
  foreach(program IN LISTS programs)
    if(NOT program IN_LIST reached AND code MATCHES "scripts/${program}([^-A-Za-z0-9_.]|$)")
      list(APPEND reached ${program})
      list(APPEND waiting "scripts/${program}")
    endif()
  endforeach()
endwhile()

set(faults "")
foreach(program IN LISTS programs)
  if(program IN_LIST reached)
    continue()
  endif()
  file(READ "${SOURCE}/scripts/${program}" text)
  if(NOT text MATCHES "CI does not run this")
    string(APPEND faults "scripts/${program}: nothing .ci/run reaches calls it, and it does not say \"CI does not run this\"\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
message(STATUS "scripts reached from .ci/run: ${reached}")
