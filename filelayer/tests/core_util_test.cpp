// Paths and directories, the local-file test, line and header-field helpers
// and the locale date and time texts of the current moment.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core_util.h"
#include "link_tree.h"
#include "test_dir.h"

namespace {

namespace fs = std::filesystem;

// A path that ends in a colon is left alone because "C:" names the drive's current directory while
// "C:\" names its root. An empty path stays empty for a like reason: a lone backslash would be the
// root.
TEST(AddBackslash, EndsAPathWithOneBackslash) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"C:", "C:"}, {"C:\\dir\\", "C:\\dir\\"}, {"dir", "dir\\"}, {"", ""}, {"a\\b", "a\\b\\"}, {"zv:", "zv:"},
  };
  for (const auto &c : cases) {
    char buffer[MAX_PATH];
    std::strcpy(buffer, c.in);
    AddBackslash(buffer);
    EXPECT_STREQ(buffer, c.out) << "AddBackslash(\"" << c.in << "\")";
  }
  // Null must simply be accepted; the test passes this point by returning.
  AddBackslash(nullptr);
}

TEST(AddBackslash, NeverWritesPastAFullBuffer) {
  // The buffer is followed by guard bytes that must stay as they are.
  struct Guarded {
    // Both members are char arrays, so guard starts right after path and catches the first byte
    // written too far.
    char path[MAX_PATH];
    char guard[8];
  };
  // With a MAX_PATH of 260, a length of 258 takes the backslash at index 258 and the terminator at
  // 259. A length of 259 already has its terminator in the last byte, so nothing can be added.
  const struct {
    size_t length;
    bool gainsBackslash;
  } cases[] = {{MAX_PATH - 3, true}, {MAX_PATH - 2, true}, {MAX_PATH - 1, false}};
  for (const auto &c : cases) {
    Guarded buffer;
    std::memset(buffer.guard, 'G', sizeof buffer.guard);
    const std::string path(c.length, 'p');
    std::memcpy(buffer.path, path.c_str(), path.size() + 1);
    AddBackslash(buffer.path);
    EXPECT_EQ(std::string(buffer.path), c.gainsBackslash ? path + "\\" : path) << "length " << c.length;
    EXPECT_EQ(std::string(buffer.guard, sizeof buffer.guard), std::string(sizeof buffer.guard, 'G'))
        << "length " << c.length;
  }
}

TEST(CopyWithBackslash, CopiesThenEndsWithBackslash) {
  // The starting text shows that a null source leaves the buffer as it was, while the buffer is
  // still returned.
  char buffer[MAX_PATH] = "untouched";
  EXPECT_EQ(CopyWithBackslash(buffer, nullptr), buffer);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_STREQ(CopyWithBackslash(buffer, "C:\\out"), "C:\\out\\");
  EXPECT_STREQ(CopyWithBackslash(buffer, "C:"), "C:");
  // A source that fills the buffer is copied whole, not cut to another name.
  const std::string full(MAX_PATH - 1, 'd');
  EXPECT_EQ(std::string(CopyWithBackslash(buffer, full.c_str())), full);
  // One character shorter than the full case: 258 characters, the backslash and the terminator
  // fill the 260 bytes exactly.
  const std::string room(MAX_PATH - 2, 'd');
  EXPECT_EQ(std::string(CopyWithBackslash(buffer, room.c_str())), room + "\\");
}

// Both slashes and the drive colon end the directory part, and a path that ends in a separator has
// an empty name.
TEST(PathFileName, IsTheLastComponent) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"C:\\in\\report.txt", "report.txt"}, {"report.txt", "report.txt"}, {"C:report", "report"},
      {"a/b/c.d", "c.d"}, {"C:\\in\\", ""}, {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(PathFileName(c.in), c.out) << "PathFileName(\"" << c.in << "\")";
}

TEST(CreateDirectoryTree, CreatesEveryMissingLevel) {
  TestDir dir;
  // The first level exists beforehand, so the call has to build on it and add only the two below.
  dir.mkdir("a");
  SetLastError(0);
  EXPECT_TRUE(CreateDirectoryTree(dir.path("a\\b\\c\\").c_str()));
  EXPECT_TRUE(dir.exists("a/b/c"));
  // Cleared again so that the code checked below can only come from the second call.
  SetLastError(0);
  EXPECT_TRUE(CreateDirectoryTree(dir.path("a\\b\\c\\").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS)) << "second call on an existing tree";
}

TEST(CreateDirectoryTree, RefusesAMissingPathAndAPathBelowAFile) {
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryTree(""));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryTree(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));

  TestDir dir;
  // A plain file stands where a parent directory is needed, so no level below it can be made.
  dir.write("file", "x");
  EXPECT_FALSE(CreateDirectoryTree(dir.path("file\\sub\\deeper").c_str()));
  EXPECT_FALSE(dir.exists("file/sub"));
}

// A path longer than MAX_PATH is created whole where the platform allows it
// (Linux) or refused (Windows' ANSI calls); never cut to another directory.
TEST(CreateDirectoryTree, LongPathsAreNotCutShort) {
  TestDir dir;
  std::string relative;
  while (dir.path(relative).size() < MAX_PATH + 20) relative += "level_name\\";
  relative += "end";
  const std::string full = dir.path(relative);
  const BOOL created = CreateDirectoryTree(full.c_str());
  // The name that a buffer of MAX_PATH bytes would hold. After a refusal, no directory of that
  // name may have been left behind.
  const std::string cut = full.substr(0, MAX_PATH - 1);
  if (created) {
    EXPECT_TRUE(std::filesystem::is_directory(native(full))) << "TRUE names the whole path";
  } else {
    EXPECT_FALSE(std::filesystem::is_directory(native(cut))) << "no directory of the cut name";
  }
#ifndef _WIN32
  EXPECT_TRUE(created);
#endif
}

TEST(RemoveDirectoryTree, RemovesATreeAndIgnoresAMissingOne) {
  TestDir dir;
  dir.mkdir("t/one/two");
  dir.write("t/top.txt", "1");
  dir.write("t/one/mid.txt", "2");
  dir.write("t/one/two/deep.txt", "3");
  dir.mkdir("t/empty");
  RemoveDirectoryTree(dir.path("t").c_str());
  EXPECT_FALSE(dir.exists("t"));
  RemoveDirectoryTree(dir.path("never-there").c_str());
  // The empty name stands for the test directory itself, which must outlive both removals.
  EXPECT_TRUE(dir.exists(""));
}

TEST(RemoveDirectoryTree, AReadOnlyFileStaysAndSoDoItsDirectories) {
  TestDir dir;
  dir.mkdir("t/keep");
  dir.write("t/keep/locked.txt", "1");
  dir.write("t/gone.txt", "2");
  dir.mkdir("t/empty");
  // Without the owner's write permission the file counts as read-only. On Linux a plain unlink
  // goes by the directory's permissions, not the file's, so there the refusal expected below has
  // to come from the code under test.
  std::filesystem::permissions(native(dir.path("t/keep/locked.txt")), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  SetLastError(0);
  EXPECT_FALSE(RemoveDirectoryTree(dir.path("t").c_str()));
  // Removing "keep" and "t" must fail as well, since they are not empty, but those later failures
  // may not replace the first error.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << "the failed delete's error, not the removal's";
  EXPECT_TRUE(dir.exists("t/keep/locked.txt"));
  // One locked file does not stop the walk: its siblings and the empty directory still go.
  EXPECT_FALSE(dir.exists("t/gone.txt"));
  EXPECT_FALSE(dir.exists("t/empty"));
}

// An empty file counts as existing, while a directory does not.
TEST(LocalFileExists, IsTrueForFilesOnly) {
  TestDir dir;
  dir.write("empty", "");
  dir.write("some", "bytes");
  dir.mkdir("sub");
  const struct {
    const char *name;
    BOOL expected;
  } cases[] = {{"empty", TRUE}, {"some", TRUE}, {"sub", FALSE}, {"missing", FALSE}, {"sub\\missing", FALSE}};
  for (const auto &c : cases)
    EXPECT_EQ(LocalFileExists(dir.path(c.name).c_str()), c.expected) << "LocalFileExists(" << c.name << ")";
}

fs::path NativePath(const std::string &path) { return fs::path(native(path)); }

// Natively a link shows as one and is removed itself. Under Wine a link made
// on Linux shows as a plain file or directory, and no removal of it leaves
// what it points to alone: it stays, and so does its directory.
#ifdef _WIN32
constexpr bool kLinksAreRemoved = false;
#else
constexpr bool kLinksAreRemoved = true;
#endif

// Runs each case with and without a trailing separator, since a separator after a link's name
// makes many calls follow the link to its target.
TEST(RemoveDirectoryTree, RemovesLinksAndNeverWhatTheyPointTo) {
  const struct {
    const char *caseName;
    const char *removed;  // below the case's directory
    bool isLink;          // the path given is a link itself
  } cases[] = {
      {"tree-with-links", "work", false},
      {"tree-given-with-separator", "work\\", false},
      {"link-given", "work\\dirlink", true},
      {"link-given-with-separator", "work\\dirlink\\", true},
      {"empty-link-given", "work\\emptydirlink", true},
      {"empty-link-given-with-separator", "work\\emptydirlink\\", true},
      {"work-path-link", "worklink", true},
      {"work-path-link-with-separator", "worklink\\", true},
      {"empty-work-path-link-with-separator", "emptyworklink\\", true},
  };
  for (const auto &c : cases) {
    // Each case gets a fresh tree because the removal changes it.
    const std::string tree = LinkTree(c.caseName);
    ASSERT_FALSE(tree.empty());
    const std::string removed = tree + "\\" + c.removed;
    // The trailing backslash is cut off so that the status check below looks at the link itself:
    // "work\dirlink\" is checked as "work\dirlink".
    const fs::path link = NativePath(removed.substr(0, removed.find_last_not_of('\\') + 1));
    SetLastError(0);
    const BOOL result = RemoveDirectoryTree(removed.c_str());
    // Read at once, before the checks below make file calls that could change it.
    const DWORD error = GetLastError();
    EXPECT_TRUE(LinkTargetsIntact(tree)) << c.caseName << ": what a link points to was deleted";
    const fs::path work = NativePath(tree + "\\work");
    // Gone only with its links: the directory given (a link, or the work
    // directory holding links).
    EXPECT_EQ(result, kLinksAreRemoved) << c.caseName;
    // symlink_status does not follow the link. A plain exists would report a link with a missing
    // target as absent.
    EXPECT_EQ(fs::exists(fs::symlink_status(link)), !kLinksAreRemoved) << c.caseName << ": the directory given";
    // When the work directory itself is given, its own files go in both builds, even where the
    // links stay and keep the directory from being removed.
    if (!c.isLink) {
      EXPECT_FALSE(fs::exists(work / "own.tmp")) << c.caseName;
      EXPECT_FALSE(fs::exists(work / "sub" / "own.tmp")) << c.caseName;
      if (!kLinksAreRemoved) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_DIR_NOT_EMPTY)) << c.caseName << ": the directory is not emptied";
      }
    } else {
      EXPECT_TRUE(fs::exists(work / "own.tmp")) << c.caseName << ": only the link goes";
    }
    RemoveLinkTree(tree);
  }
}

// Only the run of breaks at the end goes, in whatever order they come: "a\rb\n" keeps its inner
// \r, and a trailing space is not a break.
TEST(StripLineEndInPlace, RemovesEveryTrailingBreak) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"text\r\n\r\n", "text"}, {"\r\n\n\r", ""}, {"", ""}, {"a\rb\n", "a\rb"}, {"keep ", "keep "}, {"x\n\r\r", "x"},
  };
  for (const auto &c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.in);
    StripLineEndInPlace(buffer);
    EXPECT_STREQ(buffer, c.out) << "case " << testing::PrintToString(std::string(c.in));
  }
}

// Vertical tab and form feed count as white space too, and a space between words stays.
TEST(TrimString, RemovesWhiteSpaceAtBothEnds) {
  const struct {
    const char *in, *out;
  } cases[] = {{" \t name.txt \r\n", "name.txt"}, {"", ""}, {" \v\f ", ""}, {"a b", "a b"}};
  for (const auto &c : cases) {
    std::string text = c.in;
    TrimString(text);
    EXPECT_EQ(text, c.out) << "case " << testing::PrintToString(std::string(c.in));
  }
}

// The result is the number of characters before the colon, or 0 for a line that is no header
// field. A digit may come first, so "9to5" gives 4, but a hyphen may not. Spaces, tabs, "!", "~"
// and bytes above 127 refuse the whole line, while a quote or a closing brace is accepted.
TEST(HeaderFieldNameLength, MeasuresAFieldNameOrRefusesTheLine) {
  const struct {
    const char *line;
    int expected;
  } cases[] = {
      {"Subject: hello", 7},
      {":starts with colon", 0},
      {"X!Y: z", 0},
      {"-X: y", 0},
      {"Sub ject: x", 0},
      {"no colon here", 0},
      {"", 0},
      {"X-Mailer~: a", 0},
      {"9to5: x", 1 + 3},
      {"Content-Type:text/plain", 12},
      {"Tab\there: x", 0},
      {"\xe9t\xe9: x", 0},
      {"Na\"me: x", 5},
      {"A}: b", 2},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(HeaderFieldNameLength(c.line), c.expected) << "line " << testing::PrintToString(std::string(c.line));
    EXPECT_EQ(HeaderFieldNameLength(std::string_view(c.line)), c.expected)
        << "line as a view " << testing::PrintToString(std::string(c.line));
  }
  // A plain nullptr selects the const char * overload.
  EXPECT_EQ(HeaderFieldNameLength(nullptr), 0);
  // A view ends where it ends, and at a NUL as the text would.
  const struct {
    std::string_view line;
    int expected;
  } views[] = {
      {std::string_view("Subject: x", 7), 0},
      {std::string_view("Subject: x", 8), 7},
      {std::string_view("Sub\0ject: x", 12), 0},
      {std::string_view("Subject: a\0b", 13), 7},
      {std::string_view("\0: x", 4), 0},
  };
  // Seven characters of "Subject: x" leave out the colon and give 0; eight include it and give 7.
  // A NUL before the colon ends the text and gives 0, while one after the colon changes nothing.
  for (const auto &c : views)
    EXPECT_EQ(HeaderFieldNameLength(c.line), c.expected) << "view " << testing::PrintToString(std::string(c.line));
}

// The clock is read by the code and by the test: a change of day between the
// two readings is retried.
template <typename Read>
void withStableDay(Read read) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    read(before);
    GetLocalTime(&after);
    // The two readings must agree down to the second because the time pictures below show seconds;
    // milliseconds are not compared.
    if (before.wDay == after.wDay && before.wHour == after.wHour && before.wMinute == after.wMinute &&
        before.wSecond == after.wSecond)
      return;
  }
}

TEST(DateTimeTexts, FormatTheCurrentMomentWithThePicturesGiven) {
  withStableDay([](const SYSTEMTIME &now) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "%04d-%02d-%02d", now.wYear, now.wMonth, now.wDay);
    // Text in single quotes is literal in a picture, so this one and the unquoted one below give
    // the same date.
    EXPECT_EQ(DateText("yyyy'-'MM'-'dd"), expected);
    char buffer[64];
    EXPECT_EQ(CopyDateNow(buffer, sizeof buffer, "yyyy-MM-dd"), 11) << "characters with the terminator";
    EXPECT_STREQ(buffer, expected);
    std::snprintf(expected, sizeof expected, "%02d.%02d.%02d", now.wHour, now.wMinute, now.wSecond);
    EXPECT_EQ(TimeText("HH.mm.ss"), expected);
    std::snprintf(expected, sizeof expected, "%02d/%04d %02d:%02d", now.wDay, now.wYear, now.wHour, now.wMinute);
    // The date and time parts are joined by a single space, as in the expected text.
    EXPECT_EQ(DateTimeText("dd/yyyy", "HH:mm"), expected);
  });
}

TEST(DateTimeTexts, AbsentPicturesGiveTheLocaleDefaults) {
  withStableDay([](const SYSTEMTIME &now) {
    char date[64], time[64];
    // The expected texts come from the same system calls with the thread's locale, so the test
    // does not depend on which locale is set.
    ASSERT_GT(GetDateFormatA(GetThreadLocale(), 0, &now, nullptr, date, sizeof date), 0);
    ASSERT_GT(GetTimeFormatA(GetThreadLocale(), 0, &now, nullptr, time, sizeof time), 0);
    EXPECT_EQ(DateText(nullptr), date);
    EXPECT_EQ(TimeText(nullptr), time);
    EXPECT_EQ(DateTimeText(nullptr, nullptr), std::string(date) + " " + time);
    // Guards against a default that is empty or a bare run of digits, which the comparisons above
    // would let through.
    EXPECT_NE(std::strpbrk(date, "/.-"), nullptr) << "a short date has separators: " << date;
  });
}

// The date needs 11 bytes and the buffer has 4. Only the result and the error are checked, not
// what the buffer holds afterwards.
TEST(DateTimeTexts, ASmallBufferFails) {
  char buffer[4] = "abc";
  EXPECT_EQ(CopyDateNow(buffer, sizeof buffer, "yyyy-MM-dd"), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
