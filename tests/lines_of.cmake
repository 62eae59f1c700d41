# lines_of(FILE OUT): the lines of FILE as a list, empty ones included, for
# the checks that name a document's line. No ';' or square bracket of the
# text may split or join them: ';' reads ',', and '[' ']' read '{' '}' (a
# Markdown link's "](" reads "}(").
function(lines_of file out)
  file(READ "${file}" text)
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "{" text "${text}")
  string(REPLACE "]" "}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
