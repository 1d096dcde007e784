// Path building and splitting, relative paths, masks and local-file queries.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <cstring>
#include <string>

#include "environment.h"
#include "link_tree.h"
#include "path_util.h"
#include "test_dir.h"

namespace {

// The four parts joined in order give the path back. The drive ends at its colon, the directory
// runs through the last separator of either kind, and the extension starts at the last dot after
// that. So "x.tar.gz" splits into "x.tar" and ".gz", while "a/b.c/d" has no extension because its
// dot lies in the directory. A UNC host and share count as directory, with an empty drive.
TEST(SplitPath, FourParts) {
  const struct {
    const char *path, *drive, *dir, *name, *ext;
  } cases[] = {
      {"C:\\dir\\sub\\x.txt", "C:", "\\dir\\sub\\", "x", ".txt"},
      {"x.tar.gz", "", "", "x.tar", ".gz"},
      {"\\\\host\\share\\f", "", "\\\\host\\share\\", "f", ""},
      {"C:name", "C:", "", "name", ""},
      {"a/b.c/d", "", "a/b.c/", "d", ""},
      {"", "", "", "", ""},
  };
  for (const auto &c : cases) {
    PathParts parts;
    ASSERT_TRUE(SplitPath(c.path, &parts)) << c.path;
    EXPECT_STREQ(parts.drive, c.drive) << c.path;
    EXPECT_STREQ(parts.dir, c.dir) << c.path;
    EXPECT_STREQ(parts.name, c.name) << c.path;
    EXPECT_STREQ(parts.ext, c.ext) << c.path;
  }
  PathParts parts;
  // Filled with a nonzero byte so that the empty name below can only come from SplitPath clearing
  // the record before it refuses the null path.
  std::memset(&parts, 'x', sizeof parts);
  EXPECT_FALSE(SplitPath(nullptr, &parts));
  EXPECT_STREQ(parts.name, "") << "zeroed";
}

// PathExtension gives "txt" without the dot, unlike the ext part of SplitPath, so a caller who
// joins the pieces again has to put the dot back. PathDirectory keeps both the drive and the
// trailing backslash.
TEST(PathPieces, StringAndBufferFormsAgree) {
  const char *path = "C:\\in\\report.final.txt";
  EXPECT_EQ(PathDrive(path), "C:");
  EXPECT_EQ(GetPathFileName(path, FALSE), "report.final.txt");
  EXPECT_EQ(PathFileTitle(path), "report.final");
  EXPECT_EQ(PathDirectory(path), "C:\\in\\");
  EXPECT_EQ(PathDirectoryNoDrive(path), "\\in\\");
  EXPECT_EQ(PathExtension(path), "txt");
  EXPECT_EQ(PathExtension("C:\\in\\noext"), "");
  char buffer[MAX_PATH];
  EXPECT_STREQ(CopyPathFileName(path, buffer), "report.final.txt");
  EXPECT_STREQ(CopyPathFileTitle(path, buffer), "report.final");
  EXPECT_STREQ(CopyPathDirectory(path, buffer), "C:\\in\\");
  EXPECT_STREQ(CopyPathDirectoryNoDrive(path, buffer), "\\in\\");
  EXPECT_STREQ(CopyPathExtension(path, buffer), "txt");
  // On a null path the buffer forms hand back the caller's buffer with its old text, while the
  // string forms give an empty string. A caller of the buffer forms must therefore not take the
  // result as proof that something was copied.
  std::strcpy(buffer, "kept");
  EXPECT_STREQ(CopyPathFileName(nullptr, buffer), "kept");
  EXPECT_STREQ(CopyPathDirectory(nullptr, buffer), "kept");
  EXPECT_EQ(PathDirectory(nullptr), "");
  EXPECT_EQ(PathFileTitle(nullptr), "");
  std::string text = "C:\\dir";
  AddBackslashString(text);
  EXPECT_EQ(text, "C:\\dir\\");
  // The second call finds the backslash in place and adds none, so a caller may apply it without
  // checking first.
  AddBackslashString(text);
  EXPECT_EQ(text, "C:\\dir\\");
}

// The index counts from the start of the path: in "a\b.txt" the dot is at 3. A dot before the last
// separator, backslash or slash, does not count. A dot at the very end does, so "x." is found at 1
// with nothing after it.
TEST(Extensions, FindAndChange) {
  const struct {
    const char *path;
    BOOL found;
    int index;
  } dots[] = {{"dir.d\\file", FALSE, -1}, {"a\\b.txt", TRUE, 3}, {"", FALSE, -1}, {"x.", TRUE, 1}, {"d.x/f", FALSE, -1}};
  for (const auto &c : dots) {
    // 99 is no expected result, so the -1 of the rows without an extension must have been written
    // by the call.
    int index = 99;
    EXPECT_EQ(FindExtensionDot(c.path, &index), c.found) << c.path;
    EXPECT_EQ(index, c.index) << c.path;
  }
  char out[MAX_PATH];
  EXPECT_STREQ(ChangeExtension(out, "C:\\a\\b.txt", "doc"), "C:\\a\\b.doc");
  // The new extension may come with or without its dot, and is added when the path has none.
  EXPECT_STREQ(ChangeExtension(out, "C:\\a\\b", ".doc"), "C:\\a\\b.doc");
  char path[MAX_PATH] = "d\\name.old";
  EXPECT_STREQ(ChangeExtensionInPlace(path, "new"), "d\\name.new");
  std::string text = "x.y.z";
  // Just the part after the last dot is exchanged: "x.y.z" keeps its "y".
  ChangeExtensionString(text, "w");
  EXPECT_EQ(text, "x.y.w");
  std::strcpy(out, "kept");
  EXPECT_STREQ(ChangeExtension(out, nullptr, "x"), "kept");
}

// Exactly one separator ends up between directory and name: a leading one is dropped from the
// name, and a backslash is added unless the directory already ends in one, is empty, or is the
// bare "zv:" in either case. "zv:\conf" is an ordinary directory again and gets its backslash. A
// non-null extension replaces the one in the name, as "file.txt" with "dat" becomes "file.dat".
TEST(MakePath, JoinsDirectoryNameAndExtension) {
  const struct {
    const char *dir, *name, *ext, *path;
  } cases[] = {
      {"zv:", "file.txt", nullptr, "zv:file.txt"},
      {"ZV:", "file.txt", "dat", "ZV:file.dat"},
      {"C:\\dir", "\\name.old", "new", "C:\\dir\\name.new"},
      {"C:\\dir\\", "name.old", nullptr, "C:\\dir\\name.old"},
      {"zv:\\conf", "f", nullptr, "zv:\\conf\\f"},
      {"", "/f.txt", nullptr, "f.txt"},
  };
  for (const auto &c : cases) {
    char out[MAX_PATH];
    // The buffer and string forms run over the same rows, so a change to one that misses the other
    // shows here.
    EXPECT_STREQ(MakePath(out, c.dir, c.name, c.ext), c.path) << c.dir << " + " << c.name;
    EXPECT_EQ(MakePathString(c.dir, c.name, c.ext), c.path) << c.dir << " + " << c.name;
  }
}

// The base is a file path and its last component is dropped first. For the first row that leaves
// C:\a\b against C:\a\c\y.txt: they share C:\a, so one ".." leaves b and "c\y.txt" follows.
// Components are compared without regard to case, and the output keeps the target's spelling. With
// different drives there is no relative way, and the target comes back whole.
TEST(RelativePath, LeadsFromTheBaseDirectoryToTheTarget) {
  const struct {
    const char *base, *target, *relative;
  } cases[] = {
      {"C:\\a\\b\\x.txt", "C:\\a\\c\\y.txt", ".\\..\\c\\y.txt"},
      {"C:\\a\\b\\x.txt", "D:\\a\\c\\y.txt", "D:\\a\\c\\y.txt"},
      {"C:\\a\\x.txt", "c:\\A\\y.txt", ".\\y.txt"},
      {"C:\\a\\x.txt", "C:\\a\\b\\c\\y.txt", ".\\b\\c\\y.txt"},
      {"C:\\a\\b\\c\\x", "C:\\y", ".\\..\\..\\..\\y"},
  };
  for (const auto &c : cases) EXPECT_EQ(RelativePath(c.base, c.target), c.relative) << c.base << " -> " << c.target;
}

// The base matches with or without its trailing backslash and in any case, so "C:\a" takes
// "C:\A\f.txt" down to "f.txt". When the path does not lie below the base, as on another drive or
// in a parent directory, it is returned whole, so the result may still be a full path.
TEST(PathBelow, TheRestBelowTheBase) {
  const struct {
    const char *base, *path, *below;
  } cases[] = {
      {"C:\\a\\", "C:\\a\\sub\\f.txt", "sub\\f.txt"},
      {"C:\\a", "C:\\A\\f.txt", "f.txt"},
      {"C:\\a\\", "C:\\b\\f.txt", "C:\\b\\f.txt"},
      {"C:\\a\\", "D:\\a\\f.txt", "D:\\a\\f.txt"},
      {"C:\\a\\b\\", "C:\\a\\f.txt", "C:\\a\\f.txt"},
  };
  for (const auto &c : cases) {
    char out[MAX_PATH];
    EXPECT_STREQ(PathBelow(c.base, c.path, out), c.below) << c.base << " / " << c.path;
  }
}

TEST(Components, SplitCutAndSlashes) {
  char path[] = "\\a\\b\\";
  std::vector<char *> parts;
  int count = 0;
  // The backslashes at both ends produce no empty components: "\a\b\" counts 2.
  SplitPathComponents(path, parts, &count);
  EXPECT_EQ(count, 2);
  // The vector is allowed to hold more entries than there are components, so callers must go by
  // count and not by size().
  ASSERT_GE(parts.size(), 2u);
  EXPECT_STREQ(parts[0], "a");
  EXPECT_STREQ(parts[1], "b");
  char empty[] = "";
  // An empty text reports -1, not 0, so a caller has to test for a count below one rather than for
  // zero.
  SplitPathComponents(empty, parts, &count);
  EXPECT_EQ(count, -1);
  char out[16];
  // The first piece goes to out and the second is the return value; the third is dropped. When no
  // backslash is met, the return value is the whole text instead.
  EXPECT_STREQ(CutAtBackslashes(out, "first\\second\\third", sizeof out), "second");
  EXPECT_STREQ(out, "first");
  EXPECT_STREQ(CutAtBackslashes(out, "plain", sizeof out), "plain");
  // The maximum of 8 includes the terminator, which leaves the seven characters "a-much-". The
  // backslash lies beyond them, so the text is treated as having none.
  EXPECT_STREQ(CutAtBackslashes(out, "a-much-longer-text\\x", 8), "a-much-") << "cut to the maximum";
  char slashes[] = "a\\b/c";
  EXPECT_STREQ(ToForwardSlashes(slashes), "a/b/c");
  EXPECT_STREQ(ToBackslashes(slashes), "a\\b\\c");
  EXPECT_EQ(ToBackslashes(nullptr), nullptr);
}

TEST(LocalQueries, FilesDirectoriesAndSizes) {
  TestDir dir;
  dir.write("f.txt", "12345");
  dir.mkdir("d");
  EXPECT_TRUE(IsExistingFile(dir.path("f.txt").c_str()));
  EXPECT_FALSE(IsExistingFile(dir.path("d").c_str()));
  EXPECT_FALSE(IsExistingFile(dir.path("none").c_str()));
  EXPECT_FALSE(IsExistingFile(nullptr));
  EXPECT_TRUE(IsExistingFileIn(dir.root().c_str(), "f.txt"));
  // The result is compared with zero, not with TRUE: callers may rely on it being nonzero for a
  // directory and on nothing more.
  EXPECT_NE(IsDirectoryPath(dir.path("d").c_str()), 0u);
  EXPECT_NE(IsDirectoryPath(dir.path("d\\").c_str()), 0u);
  EXPECT_EQ(IsDirectoryPath(dir.path("f.txt").c_str()), 0u);
  EXPECT_EQ(IsDirectoryPath(dir.path("none").c_str()), 0u);
  // An empty path counts as a directory, although it names nothing on disk.
  EXPECT_TRUE(IsDirectoryPath(""));
  WIN32_FIND_DATAA data;
  EXPECT_TRUE(FindEntry(dir.path("f.txt").c_str(), &data));
  EXPECT_EQ(data.nFileSizeLow, 5u);
  DWORD size = 9;
  EXPECT_TRUE(LocalFileSize(dir.path("f.txt").c_str(), &size));
  EXPECT_EQ(size, 5u);
  // The size still holds 5 from the call above, so the 0 afterwards shows that a failed query
  // clears it.
  EXPECT_FALSE(LocalFileSize(dir.path("none").c_str(), &size));
  EXPECT_EQ(size, 0u);
}

// The mask picks by name, but directories are passed over: "sub.tmp" matches "*.tmp" and still
// stays, along with the matching file inside it.
TEST(LocalQueries, DeleteFilesByMaskSparesDirectoriesAndOthers) {
  TestDir dir;
  dir.write("a.tmp", "");
  dir.write("b.tmp", "");
  dir.write("keep.txt", "");
  dir.mkdir("sub.tmp");
  dir.write("sub.tmp/inner.tmp", "");
  DeleteFilesByMask(dir.path("*.tmp").c_str());
  EXPECT_FALSE(dir.exists("a.tmp"));
  EXPECT_FALSE(dir.exists("b.tmp"));
  EXPECT_TRUE(dir.exists("keep.txt"));
  EXPECT_TRUE(dir.exists("sub.tmp/inner.tmp")) << "subdirectories are not entered";
  // A mask in a directory that does not exist has no result to check; the call just has to return
  // normally.
  DeleteFilesByMask(dir.path("none\\*").c_str());
}

// A link that matches the mask is never deleted through: natively it is a
// link and goes itself; under Wine, which shows a link made on Linux as a
// plain file (and deletes what it points to), it stays. A mask whose
// directory is a link deletes nothing.
TEST(LocalQueries, DeleteFilesByMaskNeverDeletesWhatALinkPointsTo) {
#ifdef _WIN32
  constexpr bool kLinksGo = false;
#else
  constexpr bool kLinksGo = true;
#endif
  const struct {
    const char *caseName, *mask;  // the mask below the case's directory
    bool ownFileMatches;
    std::set<std::string> linksMatched;
    bool throughALink;  // the mask's directory is a link: refused
  } cases[] = {
      {"mask-every-file", "work\\*", true, {"filelink", "emptyfilelink", "MimeMail.dat"}, false},
      {"mask-links-only", "work\\*link", false, {"filelink", "emptyfilelink"}, false},
      {"mask-one-link", "work\\MimeMail.dat", false, {"MimeMail.dat"}, false},
      {"mask-in-a-directory-link", "worklink\\*", false, {}, true},
      {"mask-in-a-directory-link-by-extension", "worklink\\*.txt", false, {}, true},
      {"mask-in-a-link-inside-the-tree", "work\\dirlink\\*.txt", false, {}, true},
      {"mask-in-a-nested-link", "work\\sub\\nested\\*", false, {}, true},
  };
  for (const auto &c : cases) {
    const std::string tree = LinkTree(c.caseName);
    ASSERT_FALSE(tree.empty());
    SetLastError(0);
    DeleteFilesByMask((tree + "\\" + c.mask).c_str());
    const DWORD error = GetLastError();
    EXPECT_TRUE(LinkTargetsIntact(tree)) << c.caseName << ": what a link points to was deleted";
    if (c.throughALink) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED)) << c.caseName << ": refused";
    }
    const std::filesystem::path work = std::filesystem::path(native(tree)) / "work";
    EXPECT_EQ(std::filesystem::exists(work / "own.tmp"), !c.ownFileMatches) << c.caseName;
    EXPECT_TRUE(std::filesystem::exists(work / "sub" / "own.tmp")) << c.caseName << ": subdirectories are not entered";
    for (const char *link : {"filelink", "emptyfilelink", "MimeMail.dat"}) {
      const bool matched = c.linksMatched.count(link) != 0;
      EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(work / link)), !(matched && kLinksGo))
          << c.caseName << ": " << link;
    }
    EXPECT_TRUE(std::filesystem::exists(work / "dirlink")) << c.caseName << ": a link to a directory is no file";
    RemoveLinkTree(tree);
  }
}

TEST(FullPath, PiecesOfTheFullPath) {
  TestDir dir;
  const std::string file = dir.path("x.data.log");
  EXPECT_EQ(FullPathFileName(file.c_str()), "x.data.log");
  EXPECT_EQ(FullPathExtension(file.c_str()), "log");
  // The directory comes back with its trailing separator, so appending the bare file name rebuilds
  // the path.
  const std::string directory = FullPathDirectory(file.c_str());
  EXPECT_EQ(native(directory + "x.data.log"), native(file)) << directory;
  EXPECT_EQ(FullPathFileName(dir.path("sub\\").c_str()), "") << "no file-name part";
  EXPECT_EQ(FullPathExtension(dir.path("noext").c_str()), "");
}

TEST(FullPath, PiecesOfFullPathsUpToTheBufferSize) {
  TestDir dir;
  // The base is taken from the function under test, so its length is that of the full path as the
  // function writes it and the lengths below come out exact.
  const std::string base = FullPathDirectory(dir.path("x").c_str());
  ASSERT_FALSE(base.empty());
  // With at least 8 characters left, "short.e" fits and room - 5 cannot wrap below zero.
  ASSERT_LT(base.size() + 8, static_cast<size_t>(MAX_PATH));
  // Names that make the full path 259 characters (the most the buffer
  // holds), 258, a short one, and 260 (too long: every piece is empty).
  const size_t room = MAX_PATH - 1 - base.size();
  // With MAX_PATH at 260, room is what the base leaves of 259 characters. room - 4 letters plus
  // the four of ".ext" fill it exactly, one letter fewer gives 258, and one more gives 260, where
  // no place is left for the terminator.
  const struct {
    std::string name;
    bool fits;
  } cases[] = {{std::string(room - 4, 'n') + ".ext", true}, {std::string(room - 5, 'n') + ".ext", true},
               {"short.e", true}, {std::string(room - 3, 'n') + ".ext", false}};
  for (const auto &c : cases) {
    const std::string path = base + c.name;
    EXPECT_EQ(FullPathFileName(path.c_str()), c.fits ? c.name : "") << path.size();
    EXPECT_EQ(FullPathDirectory(path.c_str()), c.fits ? base : "") << path.size();
    EXPECT_EQ(FullPathExtension(path.c_str()), c.fits ? c.name.substr(c.name.rfind('.') + 1) : "") << path.size();
  }
}

TEST(ExpandPathVariables, ReferencesAndTheirFailures) {
  TestDir dir;
  SetEnv("MIMVOLA_TEST_DIR", dir.root().c_str());
  // Each replacement yields the same reference again plus an "x", so expansion would never finish
  // by itself. The call must give up and return an empty string.
  SetEnv("MIMVOLA_TEST_LOOP", "$(MIMVOLA_TEST_LOOP)x");
  SetEnv("MIMVOLA_TEST_LEAF", "leaf");
  const std::string expanded = ExpandPathVariables("$(MIMVOLA_TEST_DIR)\\$(MIMVOLA_TEST_LEAF)\\$(MIMVOLA_TEST_LEAF).x");
  EXPECT_EQ(native(expanded), native(dir.root() + "\\leaf\\leaf.x")) << "every occurrence replaced";
  EXPECT_EQ(ExpandPathVariables("$(MIMVOLA_TEST_UNSET_NAME)\\x"), "");
  EXPECT_EQ(ExpandPathVariables("$(MIMVOLA_TEST_DIR\\x"), "") << "no closing parenthesis";
  EXPECT_EQ(ExpandPathVariables("$(MIMVOLA_TEST_LOOP)"), "") << "a value that refers to itself";
  std::string out = "old";
  EXPECT_TRUE(ExpandPathVariablesTo("$(MIMVOLA_TEST_DIR)", out));
  EXPECT_EQ(native(out), native(dir.root()));
  // After a failure only the return value is checked, so the content of out should not be relied
  // on.
  EXPECT_FALSE(ExpandPathVariablesTo("$(MIMVOLA_TEST_UNSET_NAME)", out));
}

TEST(Environment, ComputerNameAndArguments) {
  EXPECT_FALSE(ComputerName().empty());
  const std::string line = GetCommandLineA();
  const std::string arguments = CommandLineArguments();
  // The arguments are all that follows the first blank of the raw command line, wherever that
  // blank falls. A line without a blank gives an empty text.
  const size_t blank = line.find(' ');
  EXPECT_EQ(arguments, blank == std::string::npos ? "" : line.substr(blank + 1)) << line;
}

}  // namespace
