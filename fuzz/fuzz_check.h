// A failed property check in a fuzz target: the message on stderr, then
// abort, which libFuzzer reports as a crash and keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

#define ZV_FUZZ_CHECK(condition, ...)                               \
  do {                                                              \
    if (!(condition)) {                                             \
      std::fprintf(stderr, "check failed: %s: ", #condition);       \
      std::fprintf(stderr, __VA_ARGS__);                            \
      std::fprintf(stderr, "\n");                                   \
      std::abort();                                                 \
    }                                                               \
  } while (0)
