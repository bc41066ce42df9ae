# Installs the build into a scratch prefix, stripped as a Release build
# installs, and checks the tree and the installed program.
# Usage: cmake -D build=... -D prefix=... -D version=... -D man_pages=... -D man_languages=...
#              -D readelf=... -P this
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${build} --prefix ${prefix} --strip
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(expected bin/zodidezi share/doc/zodidezi/README.md share/doc/zodidezi/copyright
             share/doc/zodidezi/examples/pozdrav.zib share/doc/zodidezi/examples/ocekavano/pozdrav.txt
             share/bash-completion/completions/zodidezi)
foreach(language page IN ZIP_LISTS man_languages man_pages)
  # The page as built, before gzip: it names the version.
  string(REGEX REPLACE "\\.gz$" "" built ${page})
  file(READ ${built} text)
  if(NOT text MATCHES "\"zodidezi ${version}\"" OR text MATCHES "@")
    message(FATAL_ERROR "the man page ${built} does not name version ${version}")
  endif()
  get_filename_component(name ${page} NAME)
  if(language STREQUAL "en")
    list(APPEND expected share/man/man1/${name})
  else()
    list(APPEND expected share/man/${language}/man1/${name})
  endif()
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The examples' expected texts are not beside the sources, where a first
# conversion would meet them.
file(GLOB beside ${prefix}/share/doc/zodidezi/examples/*.txt)
if(beside)
  message(FATAL_ERROR "expected texts beside the example sources: ${beside}")
endif()

execute_process(COMMAND ${readelf} -S -W ${prefix}/bin/zodidezi OUTPUT_VARIABLE sections)
if(sections MATCHES "\\.(symtab|debug_[a-z]+|comment) ")
  message(FATAL_ERROR "the installed program is not stripped:\n${sections}")
endif()

execute_process(COMMAND ${prefix}/bin/zodidezi --version OUTPUT_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT said MATCHES "^zodidezi ${version}\r?\n")
  message(FATAL_ERROR "the installed program says (${status}):\n${said}")
endif()
