// A scratch directory for one test, removed afterwards, and small helpers for
// its files. Paths handed to the code under test use "\" between components
// on every platform; native() gives the form for std:: streams.
#pragma once

#include <string>

#include "zvwin.h"

class TestDir {
 public:
  // The directory is named after the prefix, the process and the running test.
  explicit TestDir(const std::string &prefix = "zvtest");
  ~TestDir();
  TestDir(const TestDir &) = delete;
  TestDir &operator=(const TestDir &) = delete;

  // root + "\" + relative ("/" in relative becomes "\").
  std::string path(const std::string &relative) const;
  const std::string &root() const { return root_; }

  void write(const std::string &relative, const std::string &bytes) const;
  std::string read(const std::string &relative) const;
  bool exists(const std::string &relative) const;
  void mkdir(const std::string &relative) const;

 private:
  std::string root_;
};

std::string native(const std::string &path);

FILETIME ModifiedTime(const std::string &path);
void SetModifiedTime(const std::string &path, const FILETIME &time);
