// The Win32 calls that the Linux layer provides, checked against one table
// of expectations in every tree: natively they test the layer, under Wine
// they confirm that the table says what Windows does.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "system_time.h"
#include "test_dir.h"
#include "zvwin.h"

namespace {

// Exercises the file, directory, find, naming and time calls, mostly by running tables of inputs
// against expected results and last-error codes. The file tests share the Scratch fixture, which
// supplies a directory and a way to fill it through CreateFileA and WriteFile; the time tests need
// no files. Names are passed through native before they reach std::filesystem or are compared, and
// through lower where the case of hex digits may differ. Within a test the order of steps counts,
// since later rows and calls work on files that earlier ones left behind.
std::string lower(std::string text) {
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Gives each test its own directory object. dir_ must stay declared before root_, because members
// are initialised in declaration order and root_ reads dir_.
class Scratch : public ::testing::Test {
 protected:
  std::string path(const char *name) const { return dir_.path(name); }
  // A failed ASSERT leaves only this function, not the test that called it. The file is opened
  // with share 0, so it must be closed again before a test can open it. An empty string makes a
  // file of length 0.
  void make(const char *name, const char *bytes) const {
    HANDLE file = CreateFileA(path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << name;
    DWORD done = 0;
    WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &done, nullptr);
    CloseHandle(file);
  }
  TestDir dir_{"zvplatform"};
  const std::string root_ = dir_.root();
};

TEST_F(Scratch, CreateFileDispositionsAndTheirErrors) {
  make("old", "12345");
  std::filesystem::create_directory(native(path("dir")));
  // The rows run in order on the same "old": it keeps its 5 bytes until CREATE_ALWAYS cuts it to
  // 0. A missing file and a missing directory on the way to it give different codes, and a
  // directory is refused even with access 0. The size is read only for rows that open.
  const struct {
    const char *name;
    DWORD access, disposition;
    bool opens;
    DWORD error;
    DWORD size;  // after the open, when it opens
  } cases[] = {
      {"old", GENERIC_READ, OPEN_EXISTING, true, 0, 5},
      {"old", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 5},
      {"old", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
      {"old", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, 0},
      {"new", GENERIC_WRITE, CREATE_NEW, true, 0, 0},
      {"absent", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, 0},
      {"no-dir\\absent", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, 0},
      {"no-dir\\new", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, 0},
      {"dir", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, 0},
      {"dir", 0, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, 0},
  };
  for (const auto &c : cases) {
    // An arbitrary nonzero code, so that the rows expecting 0 show that a successful open resets
    // the last error and does not merely leave it alone.
    SetLastError(12345);
    HANDLE file = CreateFileA(path(c.name).c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens) << c.name << " disposition " << c.disposition;
    // Checked for successful opens too: OPEN_ALWAYS and CREATE_ALWAYS report ERROR_ALREADY_EXISTS
    // while returning a valid handle. It is read before GetFileSize and CloseHandle, which could
    // change it.
    EXPECT_EQ(GetLastError(), c.error) << c.name << " disposition " << c.disposition;
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetFileSize(file, nullptr), c.size) << c.name;
      CloseHandle(file);
    }
  }
}

TEST_F(Scratch, SharingModesBetweenOpens) {
  make("f", "x");
  HANDLE reader = CreateFileA(path("f").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  // Sharing is checked both ways: the new access must be allowed by the reader's share mode, and
  // the reader's access by the new one. Writing fails the first test, share 0 fails the second,
  // and access 0 asks for nothing that could clash.
  const struct {
    DWORD access, share;
    bool opens;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, 0, false},
      {0, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
  };
  for (const auto &c : cases) {
    HANDLE other = CreateFileA(path("f").c_str(), c.access, c.share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens) << "access " << std::hex << c.access << " share " << c.share;
    // Each successful open is closed at once, so that the next row meets the reader alone.
    if (other != INVALID_HANDLE_VALUE)
      CloseHandle(other);
    else
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  }
  CloseHandle(reader);
  // Share 0 tolerates no other reader or writer, so this open succeeds only if the handles above
  // were really released.
  HANDLE writer = CreateFileA(path("f").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "free again after the close";
  CloseHandle(writer);
}

TEST_F(Scratch, PointerSizeEndAndTimes) {
  make("f", "0123456789");
  HANDLE file = CreateFileA(path("f").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The file has 10 bytes, so 3 back from the end is 7.
  EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);
  EXPECT_EQ(SetFilePointer(file, 20, nullptr, FILE_BEGIN), 20u) << "beyond the end is allowed";
  SetLastError(0);
  // From position 20 this would land at -10. The failed move is told by the return value together
  // with the error code, which is why the code was cleared first.
  EXPECT_EQ(SetFilePointer(file, -30, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
  // Cuts the file at the current position, 4, which is then also its end; the read below therefore
  // succeeds with 0 bytes.
  EXPECT_TRUE(SetEndOfFile(file));
  EXPECT_EQ(GetFileSize(file, nullptr), 4u);
  char buffer[8];
  // Starts at 9 to show that ReadFile stores the 0 itself.
  DWORD done = 9;
  EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
  EXPECT_EQ(done, 0u) << "at the end";
  const FILETIME set = {0x89ABCDE0, 0x01D4AC00};
  // Only the write time is given. Both halves are compared afterwards, so no tick may be lost to
  // rounding.
  EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &set));
  FILETIME got = {0, 0};
  EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &got));
  EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
  EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
  CloseHandle(file);
  EXPECT_FALSE(CloseHandle(file)) << "a closed handle";
}

TEST_F(Scratch, DirectoriesDeletesAndMoves) {
  make("f", "x");
  make("g", "y");
  std::filesystem::create_directory(native(path("d")));
  make("d\\inner", "z");
  // Clearing once is enough: each failure checked below expects a code different from the one
  // before, so a stale code would show.
  SetLastError(0);
  EXPECT_FALSE(CreateDirectoryA(path("d").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_FALSE(CreateDirectoryA(path("no\\deeper").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // The file made inside d is what blocks the removal.
  EXPECT_FALSE(RemoveDirectoryA(path("d").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_FALSE(DeleteFileA(path("d").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(DeleteFileA(path("absent").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(MoveFileA(path("f").c_str(), path("g").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(MoveFileA(path("f").c_str(), path("h").c_str()));
  // The old name must be gone after the move; g still holds its own file, because the first move
  // was refused.
  EXPECT_EQ(GetFileAttributesA(path("f").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(path("d").c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  // Without owner write permission the file counts as read-only. POSIX would still let it be
  // unlinked, since that depends on the directory, so the refusal below has to come from the
  // layer.
  std::filesystem::permissions(native(path("g")), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_TRUE(GetFileAttributesA(path("g").c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFileA(path("g").c_str())) << "a read-only file";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(Scratch, FindPatterns) {
  make("a.txt", "");
  make("B.TXT", "");
  make("c.log", "");
  // Expected names stand in byte order to match the sort below, so capitals come before small
  // letters. "*.txt" also finds B.TXT, since matching ignores case, and "*" includes the two dot
  // entries.
  const struct {
    const char *pattern;
    std::vector<std::string> names;
    DWORD error;
  } cases[] = {
      {"*", {".", "..", "B.TXT", "a.txt", "c.log"}, 0},
      {"*.txt", {"B.TXT", "a.txt"}, 0},
      {"?.log", {"c.log"}, 0},
      {"a.txt", {"a.txt"}, 0},
      {"*.none", {}, ERROR_FILE_NOT_FOUND},
      {"absent\\*", {}, ERROR_PATH_NOT_FOUND},
  };
  for (const auto &c : cases) {
    WIN32_FIND_DATAA data;
    SetLastError(0);
    HANDLE find = FindFirstFileA(path(c.pattern).c_str(), &data);
    std::vector<std::string> names;
    if (find != INVALID_HANDLE_VALUE) {
      // FindFirstFileA has already delivered the first entry, so the name is taken before asking
      // for the next one.
      do names.push_back(data.cFileName);
      while (FindNextFileA(find, &data));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES)) << c.pattern;
      FindClose(find);
    } else {
      EXPECT_EQ(GetLastError(), c.error) << c.pattern;
    }
    // The order in which a directory lists its entries is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.pattern;
  }
}

TEST_F(Scratch, TemporaryNamesAndFullPaths) {
  char name[MAX_PATH];
  // With number 0 the call picks a number itself, makes the file and returns the number. Only
  // three letters of the prefix are used, hence zvt in the expected name.
  const UINT unique = GetTempFileNameA(root_.c_str(), "zvtest", 0, name);
  ASSERT_NE(unique, 0u);
  char expected[MAX_PATH];
  std::snprintf(expected, sizeof expected, "%s\\zvt%X.tmp", root_.c_str(), unique);
  EXPECT_EQ(lower(native(name)), lower(native(expected))) << "the case of the digits varies";
  EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << "the file is made";
  EXPECT_EQ(GetTempFileNameA(root_.c_str(), "ab", 0x1234, name), 0x1234u);
  EXPECT_EQ(native(name), native(root_ + "\\ab1234.tmp"));
  EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << "a given number makes no file";

  char full[MAX_PATH];
  char *part = nullptr;
  // x does not exist: the two dots are resolved in the text alone, without looking at the disk.
  const DWORD length = GetFullPathNameA(path("x\\..\\y.txt").c_str(), sizeof full, full, &part);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(native(full), native(path("y.txt")));
  // part points into full, at the last component.
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "y.txt");
  // With too little room the return value is the size required, so it exceeds the 2 passed in.
  EXPECT_GT(GetFullPathNameA("y.txt", 2, full, &part), 2u) << "the size needed";
  char module[MAX_PATH];
  EXPECT_GT(GetModuleFileNameA(nullptr, module, sizeof module), 0u);
  // A null module means the running program, so this test depends on the executable's name
  // containing this text.
  EXPECT_NE(std::strstr(module, "win32_subset_test"), nullptr) << module;
}

// Names for a given number: no file is made.
TEST_F(Scratch, TemporaryNamesForAGivenNumber) {
  // A directory under the root whose name with "\\abcFFFF.tmp" takes
  // MAX_PATH - 1 characters.
  const std::string longest = "\\" + std::string(MAX_PATH - 14 - root_.size(), 'd');
  for (const std::string &directory : {std::string("\\sub"), longest, longest + "d"})
    ASSERT_TRUE(CreateDirectoryA((root_ + directory).c_str(), nullptr)) << directory.size();
  // These rows cover a prefix cut to three letters, empty and null prefixes, hex digits without
  // leading zeros, and a trailing separator that is not doubled. The last one has a directory one
  // longer and a prefix one shorter, so it again comes to 259.
  const struct {
    std::string directory;  // after the root
    const char *prefix;
    UINT unique;
    std::string expected;  // after the root
  } cases[] = {
      {"", "abcdef", 0x1A2B, "\\abc1a2b.tmp"},
      {"\\", "ab", 0xF, "\\abf.tmp"},
      {"\\sub", "", 0x10, "\\sub\\10.tmp"},
      {"\\sub\\", nullptr, 0x1, "\\sub\\1.tmp"},
      {longest, "abc", 0xFFFF, longest + "\\abcffff.tmp"},
      {longest + "d", "ab", 0xFFFF, longest + "d\\abffff.tmp"},
  };
  for (const auto &c : cases) {
    // Keeps the failure message to the last 16 characters, as the long names would fill it with
    // the letter d.
    const std::string what = c.expected.substr(c.expected.size() > 16 ? c.expected.size() - 16 : 0);
    char name[MAX_PATH] = {};
    EXPECT_EQ(GetTempFileNameA((root_ + c.directory).c_str(), c.prefix, c.unique, name), c.unique) << what;
    EXPECT_EQ(lower(native(name)), lower(native(root_ + c.expected))) << what;
  }
#ifndef _WIN32
  // A name of MAX_PATH characters has no room for its terminator. (Wine
  // fills the buffer and returns the number.)
  char name[MAX_PATH] = {};
  SetLastError(0);
  // 248 characters of directory and 12 of file name make 260, one too many.
  EXPECT_EQ(GetTempFileNameA((root_ + longest + "d").c_str(), "abc", 0xFFFF, name), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
#endif
}

TEST(Win32Time, SystemTimeAndFileTime) {
  // The rejected rows break one rule each: day 31 in April, month 13, hour 24. The 2038 row is
  // 2^31 seconds after 1970, just past a signed 32-bit second count.
  const struct {
    SYSTEMTIME time;
    bool valid;
    WORD dayOfWeek;
  } cases[] = {
      {SystemTimeOf(2019, 1, 5), true, 6},   {SystemTimeOf(2020, 2, 29), true, 6},
      {SystemTimeOf(1601, 1, 1), true, 1},   {SystemTimeOf(2019, 4, 31), false, 0}, {SystemTimeOf(2019, 13, 1), false, 0},
      {SystemTimeOf(2019, 1, 1, 24), false, 0}, {SystemTimeOf(2038, 1, 19, 3, 14, 8), true, 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.time.wYear) + "-" + std::to_string(c.time.wMonth) + "-" +
                 std::to_string(c.time.wDay) + " " + std::to_string(c.time.wHour) + "h");
    FILETIME f = {1, 1};
    EXPECT_EQ(SystemTimeToFileTime(&c.time, &f) != FALSE, c.valid);
    if (!c.valid) continue;
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&f, &back));
    EXPECT_EQ(back.wYear, c.time.wYear);
    EXPECT_EQ(back.wMonth, c.time.wMonth);
    EXPECT_EQ(back.wDay, c.time.wDay);
    EXPECT_EQ(back.wHour, c.time.wHour);
    // The weekday is worked out on the way back from the tick count, so it is compared with the
    // table and not with the input.
    EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
  }
  FILETIME epoch;
  SYSTEMTIME start = SystemTimeOf(1970, 1, 1);
  ASSERT_TRUE(SystemTimeToFileTime(&start, &epoch));
  EXPECT_EQ((static_cast<uint64_t>(epoch.dwHighDateTime) << 32) | epoch.dwLowDateTime, 116444736000000000ULL);
  FILETIME local, utc;
  // The offset is added and then taken off again, so the result holds in any zone whose offset
  // does not change between the two calls.
  ASSERT_TRUE(FileTimeToLocalFileTime(&epoch, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
  EXPECT_EQ(utc.dwLowDateTime, epoch.dwLowDateTime) << "the two directions agree";
}

TEST(Win32Time, DateAndTimePictures) {
  const SYSTEMTIME t = SystemTimeOf(2019, 1, 5, 14, 5, 9);
  // In the last row the first quote after yyyy opens a literal, the next two stand for one quote,
  // and the one after s closes it.
  const struct {
    const char *picture, *text;
  } dates[] = {
      {"yyyy-MM-dd", "2019-01-05"}, {"d/M/yy", "5/1/19"},       {"ddd, MMM d", "Sat, Jan 5"},
      {"dddd MMMM", "Saturday January"}, {"'day' dd", "day 05"}, {"yyyy'''s'", "2019's"},
  };
  for (const auto &c : dates) {
    char buffer[64];
    EXPECT_GT(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &t, c.picture, buffer, sizeof buffer), 0) << c.picture;
    EXPECT_STREQ(buffer, c.text) << c.picture;
  }
  // Dropped fields take the separator before them along. The leading blank in the fourth row
  // stays, because no field next to it is dropped.
  const struct {
    const char *picture;
    DWORD flags;
    const char *text;
  } times[] = {
      {"HH:mm:ss", 0, "14:05:09"},
      {"h:mm tt", 0, "2:05 PM"},
      {"hh:mm:ss", TIME_FORCE24HOURFORMAT, "14:05:09"},
      {" hh:mm:ss", TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT, " 14:05:09"},
      {"h:mm:ss tt", TIME_NOSECONDS, "2:05 PM"},
      {"h:mm:ss tt", TIME_NOTIMEMARKER, "2:05:09"},
      {"h' o''clock'", 0, "2 o'clock"},
  };
  for (const auto &c : times) {
    char buffer[64];
    EXPECT_GT(GetTimeFormatA(LOCALE_USER_DEFAULT, c.flags, &t, c.picture, buffer, sizeof buffer), 0) << c.picture;
    EXPECT_STREQ(buffer, c.text) << c.picture << " flags " << c.flags;
  }
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &t, "yyyy", nullptr, 0), 5) << "the size needed";
  // Three bytes cannot hold four digits and a terminator.
  char small[3];
  SetLastError(0);
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &t, "yyyy", small, sizeof small), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  // 30 February is refused although the picture asks only for the year.
  const SYSTEMTIME bad = SystemTimeOf(2019, 2, 30);
  char buffer[64];
  EXPECT_EQ(GetDateFormatA(LOCALE_USER_DEFAULT, 0, &bad, "yyyy", buffer, sizeof buffer), 0);
}

TEST(Win32Time, TimeZoneBiasMatchesTheClock) {
  TIME_ZONE_INFORMATION zone;
  const DWORD id = GetTimeZoneInformation(&zone);
  ASSERT_NE(id, TIME_ZONE_ID_INVALID);
  // The total bias is the base plus the part now in force: 300 - 60 = 240 in daylight time, for
  // example. An unknown id takes the standard part.
  const LONG bias = zone.Bias + (id == TIME_ZONE_ID_DAYLIGHT ? zone.DaylightBias : zone.StandardBias);
  SYSTEMTIME utcNow, localNow;
  GetSystemTime(&utcNow);
  GetLocalTime(&localNow);
  FILETIME u, l;
  SystemTimeToFileTime(&utcNow, &u);
  SystemTimeToFileTime(&localNow, &l);
  const int64_t minutes = (static_cast<int64_t>((static_cast<uint64_t>(u.dwHighDateTime) << 32) | u.dwLowDateTime) -
                           static_cast<int64_t>((static_cast<uint64_t>(l.dwHighDateTime) << 32) | l.dwLowDateTime) +
                           300000000) / 600000000;
  EXPECT_EQ(minutes, bias) << "UTC = local + bias";
}

}  // namespace
