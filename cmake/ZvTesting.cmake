# GoogleTest built from the distribution's sources, so that the same copy
# serves the native and both cross builds.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Under Wine a test program that starts a fresh wineserver now and then dies in
# Wine's own process exit after all its tests passed (measured: 4 in 240 fresh
# starts, none in 120 against a running server). So each Windows tree's tests
# share one persistent server: a setup test starts it and waits until the
# prefix is up, a cleanup test stops it. zv_wine_test(TEST) makes a test use it.
if(WIN32)
  set(ZV_WINE_SERVER ${ZV_TEST_PREFIX}wineserver)
  # The server and the services it starts outlive the test: they must not
  # hold its output open, or CTest waits for them. A server already running
  # for the prefix (wineserver -p then says so and fails) serves as well;
  # what counts is that a program runs. At the end there may be none to stop.
  add_test(NAME ${ZV_WINE_SERVER}_start
    COMMAND env ${ZV_WINE_ENVIRONMENT} sh -c "{ wineserver -p; wine cmd /c exit; } </dev/null >/dev/null 2>&1")
  add_test(NAME ${ZV_WINE_SERVER}_stop COMMAND env ${ZV_WINE_ENVIRONMENT} sh -c "wineserver -k; true")
  set_tests_properties(${ZV_WINE_SERVER}_start PROPERTIES FIXTURES_SETUP ${ZV_WINE_SERVER})
  set_tests_properties(${ZV_WINE_SERVER}_stop PROPERTIES FIXTURES_CLEANUP ${ZV_WINE_SERVER})
endif()
function(zv_wine_test test)
  if(WIN32)
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ${ZV_WINE_SERVER})
  endif()
endfunction()

# zv_add_gtest(NAME SOURCES... [LIBS libs...] [PROPERTIES ctest properties...])
# One CTest entry per test program; under a cross build CTest runs it through Wine.
function(zv_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  if(WIN32)
    target_link_options(${name} PRIVATE -static)
  endif()
  add_test(NAME ${ZV_TEST_PREFIX}${name} COMMAND ${name})
  if(ARG_PROPERTIES)
    set_tests_properties(${ZV_TEST_PREFIX}${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
  zv_wine_test(${ZV_TEST_PREFIX}${name})
endfunction()

# zv_link_trees(TEST CASES...)
# Under Wine a test cannot make a symbolic link: a setup test makes the trees
# of testing/link_tree.h (one per case named) before the test that uses them.
function(zv_link_trees test)
  if(NOT WIN32)
    return()
  endif()
  set(root ${CMAKE_CURRENT_BINARY_DIR}/${test}_link_trees)
  add_test(NAME ${ZV_TEST_PREFIX}${test}_link_trees
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} "-DCASES=${ARGN}" -P ${PROJECT_SOURCE_DIR}/testing/make_link_trees.cmake)
  set_tests_properties(${ZV_TEST_PREFIX}${test}_link_trees PROPERTIES FIXTURES_SETUP ${ZV_TEST_PREFIX}${test}_links)
  set_property(TEST ${ZV_TEST_PREFIX}${test} APPEND PROPERTY FIXTURES_REQUIRED ${ZV_TEST_PREFIX}${test}_links)
  set_tests_properties(${ZV_TEST_PREFIX}${test} PROPERTIES ENVIRONMENT ZV_LINK_TREES=${root})
endfunction()
