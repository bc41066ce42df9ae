# Fails when the translation `po` lacks a string of the English page or
# holds a fuzzy one: a copy of it is brought in step with the page by
# po4a, as the update-po target would, and then every untranslated and fuzzy
# entry is listed.
# Usage: cmake -D po4a=... -D source=doc/ -D po=cs.po -D scratch=... -P this
if(NOT po4a)
  message("po4a is not installed: the translation is not checked")
  return()
endif()
find_program(msgattrib msgattrib REQUIRED)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
file(COPY ${source}/${po} ${source}/zodidezi.1.in ${source}/po4a.cfg DESTINATION ${scratch})
execute_process(COMMAND ${po4a} --no-translations --porefs noline po4a.cfg
                WORKING_DIRECTORY ${scratch} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "po4a failed (${status}):\n${said}")
endif()
foreach(kind untranslated only-fuzzy)
  execute_process(COMMAND ${msgattrib} --${kind} --no-obsolete --no-wrap ${scratch}/${po}
                  OUTPUT_VARIABLE entries RESULT_VARIABLE status)
  # The header entry (msgid "") is fuzzy in a new file; any other counts.
  string(REGEX REPLACE "^(#[^\n]*\n)*msgid \"\"\nmsgstr [^\n]*\n(\"[^\n]*\n)*" "" entries "${entries}")
  string(STRIP "${entries}" entries)
  if(NOT status EQUAL 0 OR NOT entries STREQUAL "")
    message(FATAL_ERROR "${po}: ${kind} strings after the English page changed "
                        "(update with the update-po target and translate them):\n${entries}")
  endif()
endforeach()
