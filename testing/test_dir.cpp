#include "test_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "file_contents.h"
#include "scratch_name.h"

namespace {
std::atomic<int> counter{0};
}  // namespace

std::string native(const std::string &path) {
  std::string text = path;
#ifndef _WIN32
  for (char &c : text)
    if (c == '\\') c = '/';
#endif
  return text;
}

TestDir::TestDir(const std::string &prefix) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string base(temp);
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  root_ = base + "\\" + ScratchName(prefix) + "-" + std::to_string(counter++);
  std::filesystem::remove_all(native(root_));
  std::filesystem::create_directories(native(root_));
}

TestDir::~TestDir() {
  std::error_code ignored;
  std::filesystem::permissions(native(root_), std::filesystem::perms::owner_all, ignored);
  for (auto &entry : std::filesystem::recursive_directory_iterator(native(root_), ignored))
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(native(root_), ignored);
}

std::string TestDir::path(const std::string &relative) const {
  std::string rel = relative;
  for (char &c : rel)
    if (c == '/') c = '\\';
  return root_ + "\\" + rel;
}

void TestDir::write(const std::string &relative, const std::string &bytes) const {
  std::ofstream out(native(path(relative)), std::ios::binary | std::ios::trunc);
  out << bytes;
  EXPECT_TRUE(out.good()) << "writing " << relative;
}

std::string TestDir::read(const std::string &relative) const { return FileContents(native(path(relative))); }

bool TestDir::exists(const std::string &relative) const { return std::filesystem::exists(native(path(relative))); }

void TestDir::mkdir(const std::string &relative) const {
  std::filesystem::create_directories(native(path(relative)));
}

FILETIME ModifiedTime(const std::string &path) {
  FILETIME time = {0, 0};
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(file, INVALID_HANDLE_VALUE) << "opening " << path;
  if (file == INVALID_HANDLE_VALUE) return time;
  GetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
  return time;
}

void SetModifiedTime(const std::string &path, const FILETIME &time) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << "opening " << path;
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}
