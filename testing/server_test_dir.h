// A TestDir whose "zv" subdirectory is the stand-in server library's root
// while it lives, for tests of code that reaches "zv:" names.
#pragma once

#include <string>

#include "test_dir.h"

class ServerTestDir : public TestDir {
 public:
  explicit ServerTestDir(const std::string &prefix = "zvtest");
  ~ServerTestDir();

  // root\zv: where "zv:\" names land.
  std::string serverRoot() const { return path("zv"); }
};
