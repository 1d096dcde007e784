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
