/*
 * Replaces a value already set. An empty value removes the variable on Windows but leaves it set
 * elsewhere.
 */
#include "environment.h"

#include <cstdlib>

void SetEnv(const char *name, const char *value) {
#ifdef _WIN32
  _putenv_s(name, value);
#else
  setenv(name, value, 1);
#endif
}
