// The PHP engine for the binding's tests: started once per test program
// through the embed SAPI, with small helpers to make and show values.
#pragma once

#include <string>

#include "binding.h"

namespace testing_php {

// A zval owned by the test, released when it goes out of scope.
class Value {
 public:
  Value() { ZVAL_UNDEF(&z_); }
  ~Value() { zval_ptr_dtor(&z_); }
  Value(const Value &) = delete;
  Value &operator=(const Value &) = delete;
  zval *get() { return &z_; }
  HashTable *table() { return Z_TYPE(z_) == IS_ARRAY ? Z_ARRVAL(z_) : nullptr; }

 private:
  zval z_;
};

// Evaluates a PHP expression into `out`; fails the test on a parse error.
void Eval(const std::string &expression, Value &out);
// var_export of a value, for messages.
std::string Export(zval *value);
// Strict equality (===): same keys in the same order, same kinds and values.
bool Identical(zval *a, zval *b);

}  // namespace testing_php
