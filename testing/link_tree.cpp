#include "link_tree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "file_contents.h"
#include "test_dir.h"

namespace fs = std::filesystem;

std::string LinkTree(const std::string &caseName) {
#ifdef _WIN32
  const char *root = std::getenv("ZV_LINK_TREES");
  if (!root || !*root) {
    ADD_FAILURE() << "ZV_LINK_TREES names no directory: run the test through CTest";
    return std::string();
  }
  // The Linux path as Wine's Z: drive shows it.
  std::string path = std::string("Z:") + root + "/" + caseName;
  for (char &c : path)
    if (c == '/') c = '\\';
  if (!fs::is_directory(path)) ADD_FAILURE() << path << " was not made (or was used up by an earlier run)";
  return path;
#else
  const fs::path dir = fs::temp_directory_path() / ("mimvola-links-" + std::to_string(::getpid()) + "-" + caseName);
  fs::remove_all(dir);
  fs::create_directories(dir / "outside" / "sub");
  fs::create_directories(dir / "work" / "sub");
  std::ofstream(dir / "outside" / "keep.txt") << "keep";
  std::ofstream(dir / "outside" / "sub" / "deep.txt") << "deep";
  std::ofstream(dir / "work" / "own.tmp") << "own";
  std::ofstream(dir / "work" / "sub" / "own.tmp") << "own";
  fs::create_directory_symlink("../outside", dir / "work" / "dirlink");
  fs::create_directory_symlink("../../outside", dir / "work" / "sub" / "nested");
  fs::create_symlink("../outside/keep.txt", dir / "work" / "filelink");
  fs::create_symlink("../../outside/sub/deep.txt", dir / "work" / "sub" / "filelink");
  return dir.string();
#endif
}

bool LinkTargetsIntact(const std::string &tree) {
  const fs::path root(native(tree));
  return FileContents(root / "outside" / "keep.txt") == "keep" && FileContents(root / "outside" / "sub" / "deep.txt") == "deep";
}

void RemoveLinkTree(const std::string &tree) {
#ifdef _WIN32
  (void)tree;
#else
  std::error_code ignored;
  fs::remove_all(fs::path(tree), ignored);
#endif
}
