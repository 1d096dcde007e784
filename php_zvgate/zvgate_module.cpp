// The PHP module "zvgate": its function table, constants and information
// rows. get_module is the library's one export.
#include "php.h"
#include "ext/standard/info.h"
#include "php_zvgate_arginfo.h"

namespace {

// The gateway's constants, for scripts; the module itself reads none.
struct LongConstant {
  const char *name;
  zend_long value;
};

// Each hf value is a separate single bit, so they can be ORed without overlap: 0x1 | 0x20 gives
// 0x21. The ht and te values count up from 0 and cannot be combined that way.
const LongConstant kConstants[] = {
    {"SIZE_GATE_HOST_NAME", 12},
    {"SIZE_GATE_ORGANIZATION", 80},
    {"hfAllowHtmlImport", 0x1},
    {"hfDisableEmailImport", 0x10},
    {"hfDisableEmailExport", 0x20},
    {"hfDisableNewsImport", 0x100},
    {"hfDisableNewsExport", 0x200},
    {"hfReserved", 0x1000},
    {"hfLocalHost", 0x2000},
    {"hfRouteSMTP", 0x4000},
    {"htEmailAndNews", 0},
    {"htEmailOnly", 1},
    {"htNewsOnly", 2},
    {"teBoth", 0},
    {"teImport", 1},
    {"teExport", 2},
    {"ZV_QWK_TRANSLATE_BASE", 0x10000},
    {"ZV_UUCP_TRANSLATE_BASE", 0x20000},
};

const char kVersion[] = "v7.0.454.5";

// Runs at module startup and registers one constant per row of kConstants, so a new constant needs
// a new row and no change here.
PHP_MINIT_FUNCTION(zvgate) {
  for (const auto &constant : kConstants) {
    // CONST_PERSISTENT keeps the constants past the end of a request, which matters because they
    // are registered at startup and not per request. The length leaves out the terminator.
    zend_register_long_constant(constant.name, strlen(constant.name), constant.value, CONST_CS | CONST_PERSISTENT,
                                module_number);
  }
  return SUCCESS;
}

PHP_MSHUTDOWN_FUNCTION(zvgate) { return SUCCESS; }

PHP_RINIT_FUNCTION(zvgate) { return SUCCESS; }

PHP_RSHUTDOWN_FUNCTION(zvgate) { return SUCCESS; }

PHP_MINFO_FUNCTION(zvgate) {
  // A 32-bit int takes at most 11 characters with its sign, plus the terminator, so 16 bytes are
  // enough.
  char apiNumber[16];
  snprintf(apiNumber, sizeof apiNumber, "%d", ZEND_MODULE_API_NO);
  php_info_print_table_start();
  php_info_print_table_row(2, "Zelvane! GateWay", "enabled");
  php_info_print_table_row(2, "Version", kVersion);
  php_info_print_table_row(2, "Build Date", __DATE__ " " __TIME__);
  php_info_print_table_row(2, "Zend Module API #", apiNumber);
  php_info_print_table_end();
  DISPLAY_INI_ENTRIES();
}

}  // namespace

zend_module_entry zvgate_module_entry = {
    STANDARD_MODULE_HEADER,
    "zvgate",
    ext_functions,
    PHP_MINIT(zvgate),
    PHP_MSHUTDOWN(zvgate),
    PHP_RINIT(zvgate),
    PHP_RSHUTDOWN(zvgate),
    PHP_MINFO(zvgate),
    nullptr,
    STANDARD_MODULE_PROPERTIES,
};

ZEND_GET_MODULE(zvgate)
