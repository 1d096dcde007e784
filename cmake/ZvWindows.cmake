# zv_windows_exports(TARGET DEF): the DLL exports exactly the names in DEF,
# undecorated in both bitnesses, and needs no mingw runtime DLL beside it.
# DEF names stdcall functions with their 32-bit decoration (GetText@16):
# --kill-at strips it from the export table, and the 32-bit import library is
# made again by dlltool, which keeps it on the symbols callers link against
# (ld's own would drop it); the 64-bit build has no decoration at all.
function(zv_windows_exports target def)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_sources(${target} PRIVATE ${def})
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${ZV_MINGW_TRIPLE}-dlltool --kill-at --def ${def}
              --dllname $<TARGET_FILE_NAME:${target}> --output-lib $<TARGET_LINKER_FILE:${target}>
      VERBATIM)
  else()
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    get_filename_component(name ${def} NAME)
    set(plain_def ${CMAKE_CURRENT_BINARY_DIR}/${name})
    file(WRITE ${plain_def} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    target_sources(${target} PRIVATE ${plain_def})
  endif()
  target_link_options(${target} PRIVATE -static)
  set_target_properties(${target} PROPERTIES PREFIX "")
endfunction()

# zv_check_exports(TARGET NAME...): a test that the DLL's export table holds
# exactly these names (undecorated) and that it imports no mingw runtime DLL.
function(zv_check_exports target)
  add_test(NAME ${ZV_TEST_PREFIX}${target}_export_table
    COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${ZV_MINGW_TRIPLE}-objdump -DDLL=$<TARGET_FILE:${target}>
            "-DEXPORTS=${ARGN}" -P ${PROJECT_SOURCE_DIR}/cmake/check_exports.cmake)
endfunction()
