# Helpers for the project's test executables.
#
#   tolvaren_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
#     a GoogleTest executable whose cases are registered with ctest one by one,
#     each labelled with the executable's name (ctest -L NAME runs them) and
#     ended after 300 s, so that a case that hangs fails instead of blocking the run.
#   tolvaren_qtest(NAME SOURCES a.cpp LIBS lib1)
#     a Qt Test executable run on the offscreen platform.
#   tolvaren_tests_in_us_english()
#     at the end of a folder's CMakeLists: its other tests too see the locale below.
#
# Every test runs in the C locale, so that the program shows its US English
# texts whatever the locale of the one who runs the tests; a test of another
# language sets its own.
find_package(GTest REQUIRED)
include(GoogleTest)
set(TOLVAREN_TEST_LOCALE "LC_ALL=set:C.UTF-8")  # an ENVIRONMENT_MODIFICATION
# The window tests also see the US keyboard layout, which the windows' key
# names follow, whatever the desktop of the one who runs them (no X display:
# the offscreen platform needs none); the layout tests choose their own.
set(TOLVAREN_TEST_LAYOUT "DISPLAY=unset:;XKB_DEFAULT_LAYOUT=set:us")

function(tolvaren_tests_in_us_english)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT_MODIFICATION "${TOLVAREN_TEST_LOCALE}")
  endif()
endfunction()

# tolvaren_session_test(NAME SCRIPT TIMEOUT ARG...): a script that runs the
# program on a display of its own (one at a time, 77 when it cannot be made
# here), given ARG..., with the program's data folder of this build.
function(tolvaren_session_test name script timeout)
  add_test(NAME ${name} COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/${script} ${ARGN})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT ${timeout} RUN_SERIAL TRUE
                       ENVIRONMENT "TOLVAREN_PROGRAM_DIR=${TOLVAREN_DATA_OUTPUT_DIR}")
endfunction()

function(tolvaren_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "TOLVAREN_PROGRAM_DIR=${TOLVAREN_DATA_OUTPUT_DIR}"
               ENVIRONMENT_MODIFICATION "${TOLVAREN_TEST_LOCALE}" LABELS ${name} TIMEOUT 300
    DISCOVERY_TIMEOUT 60)
endfunction()

function(tolvaren_qtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOLVAREN_PROGRAM_DIR=${TOLVAREN_DATA_OUTPUT_DIR}"
    ENVIRONMENT_MODIFICATION "${TOLVAREN_TEST_LOCALE};${TOLVAREN_TEST_LAYOUT}"
    TIMEOUT 300)
endfunction()
