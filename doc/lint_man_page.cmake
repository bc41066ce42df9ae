# Lints the manual page `page` with mandoc and with groff, each where it is
# installed: any word from either fails. Then checks what neither linter
# sees: that every tag of a .TP is whole on its line (a tag broken in two
# leaves its font switched on at the line's end, and the rest of it runs into
# the description), and, where groff is, that the page has the same blank
# lines at every terminal width from 60 to 100 columns (groff puts one into a
# table that crosses the place where a page would end).
# Usage: cmake -D page=... -P this
find_program(mandoc mandoc)
find_program(groff groff)
if(NOT mandoc AND NOT groff)
  message("no man page linter: neither mandoc nor groff is installed")
  return()
endif()

function(lint)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT said STREQUAL "")
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: exit status ${status}\n${said}")
  endif()
endfunction()

if(mandoc)
  lint(${mandoc} -T lint ${page})
endif()
if(groff)
  # The utf8 device has every accented letter; -k reads a page in UTF-8.
  lint(${groff} -k -t -ww -z -man -T utf8 ${page})
endif()

file(STRINGS ${page} lines ENCODING UTF-8)
set(tag_next FALSE)
foreach(line IN LISTS lines)
  if(tag_next)
    string(REGEX MATCHALL "\\\\f(\\[[A-Z]*\\]|[A-Z1-4])" fonts "${line}")
    list(POP_BACK fonts last)
    if(last AND NOT last MATCHES "^\\\\f(P|R|\\[\\]|\\[P\\]|\\[R\\])$")
      message(FATAL_ERROR "${page}: a .TP tag ends in the font ${last}, so a break has split it:\n${line}")
    endif()
  endif()
  if(line MATCHES "^\\.TP( |$)")
    set(tag_next TRUE)
  else()
    set(tag_next FALSE)
  endif()
endforeach()

if(groff)
  set(blank_lines "")
  foreach(width RANGE 60 100)
    # man-db sets the line length two columns short of the terminal's width.
    math(EXPR length "${width} - 2")
    execute_process(COMMAND ${groff} -k -t -man -T utf8 -P-cbou -rLL=${length}n ${page}
                    COMMAND grep -c "^ *$"
                    OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(blank_lines STREQUAL "")
      set(blank_lines ${count})
    elseif(NOT count EQUAL blank_lines)
      message(FATAL_ERROR "${page}: ${count} blank lines at ${width} columns, ${blank_lines} at 60 columns: "
                          "groff breaks a table or a kept block where a page would end")
    endif()
  endforeach()
endif()
