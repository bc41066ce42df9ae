# The release's date from NEWS, which the packages carry where the sources
# have no git, and Debian's changelog, made from NEWS, whose entries are
# written in its form.

# days_from_civil(Y M D OUT): the days from 1970-01-01 to that date.
function(days_from_civil year month day out)
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 9")
  else()
    math(EXPR month "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# The entries of NEWS: a line "zodidezi VERSION (YYYY-MM-DD)", then the
# entry's lines up to the next such line.
# Read whole and split at line ends; a semicolon would split a CMake list,
# so it stands in as a control character meanwhile.
file(READ ${PROJECT_SOURCE_DIR}/NEWS news)
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" news "${news}")
string(REPLACE "\n" ";" news_lines "${news}")
set(news_versions "")
set(debian_changelog "")
set(entry "")
macro(close_news_entry)
  if(entry_version)
    string(REGEX REPLACE "\n+$" "\n" entry "${entry}")
    days_from_civil(${entry_year} ${entry_month} ${entry_day} days)
    math(EXPR weekday "(${days} + 4) % 7")
    list(GET weekday_names ${weekday} weekday)
    math(EXPR month_index "${entry_month} - 1")
    list(GET month_names ${month_index} month)
    string(APPEND debian_changelog "zodidezi (${entry_version}) unstable; urgency=medium\n${entry}\n"
           " -- ${ZODIDEZI_MAINTAINER}  ${weekday}, ${entry_day} ${month} ${entry_year} 12:00:00 +0000\n\n")
  endif()
endmacro()
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(entry_version "")
foreach(line IN LISTS news_lines)
  if(line MATCHES "^zodidezi ([0-9.]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    close_news_entry()
    set(entry_version ${CMAKE_MATCH_1})
    set(entry_year ${CMAKE_MATCH_2})
    set(entry_month ${CMAKE_MATCH_3})
    set(entry_day ${CMAKE_MATCH_4})
    string(REGEX REPLACE "^0" "" entry_month ${entry_month})
    string(REGEX REPLACE "^0" "" entry_day ${entry_day})
    list(APPEND news_versions ${entry_version})
    if(NOT DEFINED newest_days)
      days_from_civil(${entry_year} ${entry_month} ${entry_day} newest_days)
    endif()
    set(entry "")
  else()
    string(REPLACE "${semicolon}" ";" line "${line}")
    string(APPEND entry "${line}\n")
  endif()
endforeach()
close_news_entry()
list(GET news_versions 0 newest_version)
if(NOT newest_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS starts with version ${newest_version}, not ${PROJECT_VERSION}: add the release's entry")
endif()

# Noon UTC of the newest release's day: the packages' time where the sources
# have no git (cpack_per_generator.cmake.in asks git at packing time).
math(EXPR zodidezi_release_epoch "${newest_days} * 86400 + 43200")
