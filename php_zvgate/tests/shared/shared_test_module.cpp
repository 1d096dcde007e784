// A module for the tests only: it lists the shared handlers that the
// product's function table leaves out, so that scripts can reach them.
#include "php.h"
#include "zvgate_shared_test_arginfo.h"

zend_module_entry zvgate_shared_test_module_entry = {
    STANDARD_MODULE_HEADER, "zvgate_shared_test", ext_functions, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, STANDARD_MODULE_PROPERTIES,
};

ZEND_GET_MODULE(zvgate_shared_test)
