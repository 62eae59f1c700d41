# A manual for Windows, as HTML, and (with LICENSE_IN) the licence with CR LF
# line endings (old Notepad shows LF-only text as one line):
#   cmake -DMANDOC=... -DIN=man/tolvaran.1 -DOUT=tolvaran.html
#         [-DLICENSE_IN=LICENSE -DLICENSE_OUT=LICENSE.txt] -P windows-manual.cmake
# The man page marks what is only for one system: the lines from
# '.\" posix-only {' to '.\" }' are left out, and the lines of an '.ig'
# block right after a '.\" windows-only' line, which man skips, are taken in.
cmake_minimum_required(VERSION 3.20)
file(READ "${IN}" page)

# The parts of `text` from `start` to `end` dropped, or (keep) taken in
# without their markers; the result in `out`. The parts do not nest.
function(tolvaran_parts text start end keep out)
  set(result "")
  string(LENGTH "${start}" start_length)
  string(LENGTH "${end}" end_length)
  while(TRUE)
    string(FIND "${text}" "${start}" at)
    if(at EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${text}" 0 ${at} before)
    string(APPEND result "${before}")
    math(EXPR at "${at} + ${start_length}")
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "${end}" stop)
    if(stop EQUAL -1)
      message(FATAL_ERROR "${IN}: a part opened by '${start}' does not end")
    endif()
    if(keep)
      # The end marker begins with the part's last line feed.
      string(SUBSTRING "${text}" 0 ${stop} part)
      string(APPEND result "${part}\n")
    endif()
    math(EXPR stop "${stop} + ${end_length}")
    string(SUBSTRING "${text}" ${stop} -1 text)
  endwhile()
  set(${out} "${result}${text}" PARENT_SCOPE)
endfunction()

tolvaran_parts("${page}" ".\\\" posix-only {\n" ".\\\" }\n" FALSE windows_page)
tolvaran_parts("${windows_page}" ".\\\" windows-only\n.ig\n" "\n..\n" TRUE windows_page)
# On Windows the program is PROGRAM.exe: so the synopsis names it.
get_filename_component(program "${IN}" NAME_WE)
string(FIND "${windows_page}" ".SH SYNOPSIS\n" synopsis)
if(synopsis EQUAL -1)
  message(FATAL_ERROR "${IN}: no SYNOPSIS")
endif()
string(SUBSTRING "${windows_page}" 0 ${synopsis} before)
string(SUBSTRING "${windows_page}" ${synopsis} -1 rest)
string(FIND "${rest}" "\n.SH " stop)
string(SUBSTRING "${rest}" 0 ${stop} synopsis_text)
string(SUBSTRING "${rest}" ${stop} -1 after)
string(REPLACE "\n.B ${program}\n" "\n.B ${program}.exe\n" synopsis_text "${synopsis_text}")
set(windows_page "${before}${synopsis_text}${after}")

get_filename_component(out_dir "${OUT}" DIRECTORY)
set(windows_roff "${out_dir}/${program}-windows.1")
file(WRITE "${windows_roff}" "${windows_page}")
# No -O style: mandoc then puts its small style sheet in the page itself,
# and the page links to nothing.
execute_process(COMMAND "${MANDOC}" -T html "${windows_roff}" OUTPUT_FILE "${OUT}"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "mandoc -T html ${windows_roff}: ${result}")
endif()
file(READ "${OUT}" html)
# A page read on its own: headings are text, not links to themselves.
# (mandoc links no other place: every link it makes is one of these.)
string(REGEX REPLACE "<a class=\"permalink\" href=\"#[^\"]*\">" "" html "${html}")
string(REPLACE "</a>" "" html "${html}")
# On a phone too: examples wrap instead of scrolling sideways, and headings
# stand a little above the text rather than at twice its size.
string(REPLACE "  </style>" "    body { max-width: 44em; margin: 0 auto; padding: 0 0.6em; line-height: 1.4; }
    h1.Sh { font-size: 1.2em; margin: 1.2em 0 0.4em; }
    h2.Ss { font-size: 1.05em; }
    pre { white-space: pre-wrap; overflow-wrap: anywhere; }
  </style>" html "${html}")
file(WRITE "${OUT}" "${html}")
foreach(wrong "/usr/share" "SIGPIPE" "/dev/" "posix-only" "windows-only" "stylesheet" "<a " "$ tolvaran"
        "no/such")
  string(FIND "${html}" "${wrong}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the Windows manual still holds '${wrong}'")
  endif()
endforeach()

if(LICENSE_IN)
  file(READ "${LICENSE_IN}" licence)
  string(REPLACE "\r\n" "\n" licence "${licence}")
  string(REPLACE "\n" "\r\n" licence "${licence}")
  file(WRITE "${LICENSE_OUT}" "${licence}")
endif()
