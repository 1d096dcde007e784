/*
 * Starts the embedded PHP engine before a test program's first test and stops it after the last,
 * through an environment registered while globals are initialised. The helpers that evaluate,
 * print and compare values need that engine running.
 */
#include "php_engine.h"

#include <gtest/gtest.h>

extern "C" {
#include "ext/standard/php_var.h"
}
#include "sapi/embed/php_embed.h"
#include "zend_smart_str.h"

namespace testing_php {

namespace {

class Engine : public ::testing::Environment {
 public:
  void SetUp() override {
    // The machine's php.ini (and the extensions it loads) stays out of the tests.
    php_embed_module.php_ini_ignore = 1;
    ASSERT_EQ(SUCCESS, php_embed_init(0, nullptr)) << "php_embed_init";
  }
  void TearDown() override { php_embed_shutdown(); }
};

const ::testing::Environment *const kEngine = ::testing::AddGlobalTestEnvironment(new Engine);

}  // namespace

void Eval(const std::string &expression, Value &out) {
  // The old value is released and the slot left undefined, so one Value can be filled again and a
  // parse error leaves nothing to be released twice.
  zval_ptr_dtor(out.get());
  ZVAL_UNDEF(out.get());
  const zend_result result = zend_eval_stringl(expression.data(), expression.size(), out.get(), "test expression");
  ASSERT_EQ(SUCCESS, result) << "cannot evaluate: " << expression;
}

std::string Export(zval *value) {
  if (!value) return "(none)";
  smart_str buffer = {};
  php_var_export_ex(value, 1, &buffer);
  smart_str_0(&buffer);
  std::string text = buffer.s ? std::string(ZSTR_VAL(buffer.s), ZSTR_LEN(buffer.s)) : std::string();
  smart_str_free(&buffer);
  return text;
}

bool Identical(zval *a, zval *b) { return zend_is_identical(a, b); }

}  // namespace testing_php
