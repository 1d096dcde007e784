# PHP 8.2 extension support: the interpreter's headers, and the arginfo header
# generated from a .stub.php by PHP's own gen_stub.php at build time.
execute_process(COMMAND php-config --includes OUTPUT_VARIABLE ZV_PHP_INCLUDES OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(ZV_PHP_INCLUDES UNIX_COMMAND "${ZV_PHP_INCLUDES}")
string(REPLACE "-I" "" ZV_PHP_INCLUDE_DIRS "${ZV_PHP_INCLUDES}")
execute_process(COMMAND php-config --extension-dir OUTPUT_VARIABLE ZV_PHP_EXTENSION_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(ZV_PHP_BUILD_DIR ${ZV_PHP_EXTENSION_DIR}/build ABSOLUTE)
# run-tests.php writes run-test-info.php beside itself: a copy in the tree
# runs, not the one in the system's directory that only root may write.
set(ZV_PHP_RUN_TESTS ${CMAKE_BINARY_DIR}/php-run-tests/run-tests.php)
configure_file(${ZV_PHP_BUILD_DIR}/run-tests.php ${ZV_PHP_RUN_TESTS} COPYONLY)

# zv_php_arginfo(STUB): generates <name>_arginfo.h for STUB (<name>.stub.php)
# into arginfo/ of the current binary directory, made by the target
# <name>_arginfo; the module target adds that directory to its include path.
# gen_stub.php looks for its parser beside itself; Debian's php-parser is
# linked there instead of the copy it would download.
function(zv_php_arginfo stub)
  get_filename_component(name ${stub} NAME_WE)
  get_filename_component(stub_name ${stub} NAME)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/arginfo)
  set(header ${work}/${name}_arginfo.h)
  add_custom_command(
    OUTPUT ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${work}/PHP-Parser-4.15.1
    COMMAND ${CMAKE_COMMAND} -E create_symlink /usr/share/php ${work}/PHP-Parser-4.15.1/lib
    COMMAND ${CMAKE_COMMAND} -E copy ${ZV_PHP_BUILD_DIR}/gen_stub.php ${stub} ${work}
    COMMAND php ${work}/gen_stub.php --force-regeneration ${work}/${stub_name}
    DEPENDS ${stub}
    COMMENT "Generating ${name}_arginfo.h"
    VERBATIM)
  add_custom_target(${name}_arginfo DEPENDS ${header})
endfunction()
