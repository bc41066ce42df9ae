# The Windows build's tests under wine, through CTest: the unit tests run as
# CMAKE_CROSSCOMPILING_EMULATOR runs them, and the end-to-end cases are the
# Linux-built e2e_test (the dev preset's) driving this build's .exe through
# the wine wrapper, as ZODIDEZI_UNDER_TEST tells it. Every run is in the
# Czech locale, so wine gives the program code page 1250, as on a Czech
# Windows; the wrapper makes the locale where the C library lacks it.
set(ZODIDEZI_E2E_DRIVER "" CACHE FILEPATH
    "The Linux-built e2e_test that runs the end-to-end cases against this build's .exe (the dev preset's)")
if(ZODIDEZI_E2E_DRIVER)
  add_executable(e2e_test IMPORTED)
  set_target_properties(e2e_test PROPERTIES IMPORTED_LOCATION ${ZODIDEZI_E2E_DRIVER} CROSSCOMPILING_EMULATOR "")
  zodidezi_discover_tests(e2e_test e2e)
  set(wine_lists kernel_test_TESTS cli_test_TESTS platform_windows_test_TESTS e2e_test_TESTS)
else()
  message(STATUS "ZODIDEZI_E2E_DRIVER is not set: the end-to-end cases do not run against the .exe")
  set(wine_lists kernel_test_TESTS cli_test_TESTS platform_windows_test_TESTS)
endif()

# A viewer in miniature that holds an output open while a run writes it,
# for the end-to-end cases (ZODIDEZI_HOLDER); it is not installed.
add_executable(hold_open hold_open_windows.cpp)
zodidezi_warnings(hold_open)

# One wine server stays up from the first case to the last (see the wrapper).
add_test(NAME WineServer.Start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start-server)
add_test(NAME WineServer.Stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop-server)
set_tests_properties(WineServer.Start PROPERTIES FIXTURES_SETUP wine_server)
set_tests_properties(WineServer.Stop PROPERTIES FIXTURES_CLEANUP wine_server)

# Read by CTest after the lists of cases (TEST_INCLUDE_FILES, in order):
# one environment for every case, which gtest_discover_tests cannot pass.
# The cases that put files on wine's drive C: find it in the wrapper's prefix.
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " under_wine)
list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 wine_folder)
set(settings "")
foreach(list IN LISTS wine_lists)
  string(APPEND settings "set_tests_properties(\${${list}} PROPERTIES ENVIRONMENT "
                         "\"LANG=cs_CZ.UTF-8;WINEPREFIX=${wine_folder}/prefix;"
                         "ZODIDEZI_UNDER_TEST=${under_wine} $<TARGET_FILE:zodidezi>;"
                         "ZODIDEZI_HOLDER=${under_wine} $<TARGET_FILE:hold_open>\" "
                         "FIXTURES_REQUIRED wine_server)\n")
endforeach()
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/wine_settings.cmake CONTENT "${settings}")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/wine_settings.cmake)
