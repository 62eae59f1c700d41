# The manual for Windows, as HTML, and the licence with CR LF line endings
# (old Notepad shows LF-only text as one line):
#   cmake -DMANDOC=... -DIN=man/tolvaran.1 -DOUT=tolvaran.html
#         -DLICENSE_IN=LICENSE -DLICENSE_OUT=LICENSE.txt -P windows-manual.cmake
# The man page marks what is only for one system: the lines from
# '.\" posix-only {' to '.\" }' are left out, and the lines of an '.ig'
# block right after a '.\" windows-only' line, which man skips, are taken in.
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" page)

set(posix_start ".\\\" posix-only {\n")
set(posix_end ".\\\" }\n")
set(windows_start ".\\\" windows-only\n.ig\n")
set(windows_end "\n..\n")

set(windows_page "")
while(TRUE)
  string(FIND "${page}" "${posix_start}" posix_at)
  string(FIND "${page}" "${windows_start}" windows_at)
  if(posix_at EQUAL -1 AND windows_at EQUAL -1)
    break()
  endif()
  if(windows_at EQUAL -1 OR (NOT posix_at EQUAL -1 AND posix_at LESS windows_at))
    # Drop a POSIX-only part.
    string(SUBSTRING "${page}" 0 ${posix_at} before)
    string(APPEND windows_page "${before}")
    string(LENGTH "${posix_start}" skip)
    math(EXPR after_start "${posix_at} + ${skip}")
    string(SUBSTRING "${page}" ${after_start} -1 page)
    string(FIND "${page}" "${posix_end}" end_at)
    if(end_at EQUAL -1)
      message(FATAL_ERROR "${IN}: a posix-only part that does not end")
    endif()
    string(LENGTH "${posix_end}" skip)
    math(EXPR after_end "${end_at} + ${skip}")
    string(SUBSTRING "${page}" ${after_end} -1 page)
  else()
    # Take in a Windows-only part.
    string(SUBSTRING "${page}" 0 ${windows_at} before)
    string(APPEND windows_page "${before}")
    string(LENGTH "${windows_start}" skip)
    math(EXPR after_start "${windows_at} + ${skip}")
    string(SUBSTRING "${page}" ${after_start} -1 page)
    string(FIND "${page}" "${windows_end}" end_at)
    if(end_at EQUAL -1)
      message(FATAL_ERROR "${IN}: a windows-only part that does not end")
    endif()
    string(SUBSTRING "${page}" 0 ${end_at} part)
    string(APPEND windows_page "${part}\n")
    string(LENGTH "${windows_end}" skip)
    math(EXPR after_end "${end_at} + ${skip}")
    string(SUBSTRING "${page}" ${after_end} -1 page)
  endif()
endwhile()
string(APPEND windows_page "${page}")
# On Windows the program is tolvaran.exe.
string(REPLACE ".B tolvaran\n.I filename" ".B tolvaran.exe\n.I filename" windows_page "${windows_page}")

get_filename_component(out_dir "${OUT}" DIRECTORY)
set(windows_roff "${out_dir}/tolvaran-windows.1")
file(WRITE "${windows_roff}" "${windows_page}")
# No -O style: mandoc then puts its small style sheet in the page itself,
# and the page links to nothing.
execute_process(COMMAND "${MANDOC}" -T html "${windows_roff}" OUTPUT_FILE "${OUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "mandoc -T html ${windows_roff}: ${result}")
endif()
foreach(wrong "/usr/share" "SIGPIPE" "/dev/" "posix-only" "windows-only" "stylesheet")
  file(READ "${OUT}" html)
  string(FIND "${html}" "${wrong}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the Windows manual still holds '${wrong}'")
  endif()
endforeach()

file(READ "${LICENSE_IN}" licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE "${LICENSE_OUT}" "${licence}")
