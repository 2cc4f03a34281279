# Makes the README that is installed with the program from the one of the sources: it leaves out
# what only a reader of the sources can follow (building, ./run, the tests), marked
#   <!-- sources: --> ... <!-- :sources -->
# and puts in what a user of the installed program follows instead, kept in the sources as
#   <!-- installed: ... :installed -->
# with @DOCDIR@ for the folder of the installed documents.
# Run as: cmake -DSOURCE=README.md -DOUTPUT=<file> -DDOCDIR=<folder> -P installed_readme.cmake

cmake_minimum_required(VERSION 3.25)

file(READ "${SOURCE}" text)

# cut(START END KEEP): takes every span from START to END out of text; KEEP ON keeps what lies
# between the two. The line end after END goes with it, so that a marker line leaves no line.
function(cut start end keep)
  set(rest "${text}")
  set(out "")
  while(TRUE)
    string(FIND "${rest}" "${start}" from)
    if(from EQUAL -1)
      break()
    endif()
    string(SUBSTRING "${rest}" 0 ${from} before)
    string(LENGTH "${start}" length)
    math(EXPR inside_from "${from} + ${length}")
    string(SUBSTRING "${rest}" ${inside_from} -1 rest)
    string(FIND "${rest}" "${end}" to)
    if(to EQUAL -1)
      message(FATAL_ERROR "${SOURCE}: \"${start}\" without \"${end}\"")
    endif()
    string(SUBSTRING "${rest}" 0 ${to} inside)
    string(LENGTH "${end}" length)
    math(EXPR after "${to} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    if(rest MATCHES "^\n")
      string(SUBSTRING "${rest}" 1 -1 rest)
    endif()
    string(APPEND out "${before}")
    if(keep)
      string(APPEND out "${inside}")
    endif()
  endwhile()
  set(text "${out}${rest}" PARENT_SCOPE)
endfunction()

cut("<!-- sources: -->" "<!-- :sources -->" OFF)
cut("<!-- installed:\n" ":installed -->" ON)
string(REPLACE "@DOCDIR@" "${DOCDIR}" text "${text}")
if(text MATCHES "<!--|-->")
  message(FATAL_ERROR "${SOURCE}: a marker of the installed README stands unpaired")
endif()
file(WRITE "${OUTPUT}" "${text}")
