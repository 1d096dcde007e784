# GoogleTest built from the distribution's sources, so that the same copy
# serves the native and both cross builds.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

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
  set_tests_properties(${ZV_TEST_PREFIX}${test} PROPERTIES FIXTURES_REQUIRED ${ZV_TEST_PREFIX}${test}_links
    ENVIRONMENT ZV_LINK_TREES=${root})
endfunction()
