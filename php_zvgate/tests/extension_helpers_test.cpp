// The extension's time, date and address helpers, and the copy of a local
// file into a server file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "extension_helpers.h"
#include "file_time.h"
#include "file_contents.h"
#include "server_test_dir.h"
#include "zvsrv2_control.h"

namespace {

FILETIME fromTicks(int64_t ticks) { return FileTimeFromTicks(ticks); }

// The Unix epoch in FILETIME ticks of 100 ns since 1601: 11644473600 seconds times 10000000.
constexpr int64_t kUnixEpoch = 116444736000000000;

// Ties go to the even second below zero as well: -1.5 gives -2. Tick 0 is -11644473600 seconds,
// too low for a LONG, and is expected as the smallest one.
TEST(ExtensionHelpers, FileTimeToUnixRoundsHalvesToEven) {
  const struct {
    int64_t ticks;
    LONG seconds;
  } cases[] = {
      {kUnixEpoch, 0},
      {kUnixEpoch + 5000000, 0},    // 0.5 goes to the even 0
      {kUnixEpoch + 15000000, 2},   // 1.5 goes to the even 2
      {kUnixEpoch + 7000000, 1},
      {kUnixEpoch - 15000000, -2},
      {0, static_cast<LONG>(0x80000000)},  // 1601 lies below the 32-bit range
  };
  for (const auto &c : cases) {
    const FILETIME time = fromTicks(c.ticks);
    EXPECT_EQ(c.seconds, FileTimeToUnixEx(&time, FALSE)) << "ticks " << c.ticks;
  }
}

// One second before the epoch is -1, whose 32 bits read as unsigned give 4294967295. Those ten
// digits and the ending zero fill the 11 bytes exactly.
TEST(ExtensionHelpers, UnixTextIsUnsigned) {
  char text[11];
  const FILETIME before = fromTicks(kUnixEpoch - 10000000);
  EXPECT_STREQ("4294967295", FileTimeToUnixText(&before, text));
  const FILETIME later = fromTicks(kUnixEpoch + 1234 * 10000000LL);
  EXPECT_STREQ("1234", FileTimeToUnixText(&later, text));
}

// The seconds are cut, not rounded: 10.700 s must stay 1577923210 followed by 700. Rounding up
// would give 1577923211700, a second too late.
TEST(ExtensionHelpers, StampShowsTheSecondThatHasBegun) {
  const struct {
    WORD second, milliseconds;
    const char *stamp;
  } cases[] = {
      {10, 0, "1577923210000"},
      {10, 42, "1577923210042"},
      {10, 499, "1577923210499"},
      {10, 500, "1577923210500"},
      {10, 700, "1577923210700"},
      {10, 999, "1577923210999"},
      {59, 999, "1577923259999"},
  };
  for (const auto &c : cases) {
    const SYSTEMTIME time = {2020, 1, 3, 2, 0, 0, c.second, c.milliseconds};  // 2020-01-02 00:00:ss UTC
    char stamp[14];
    EXPECT_STREQ(c.stamp, FormatUnixTimeStampMs(time, stamp)) << c.second << "." << c.milliseconds << " s";
  }
  char stamp[14];
  const LONG before = CurrentUnixTime();
  const std::string now = UnixTimeStampMs(stamp);
  const LONG after = CurrentUnixTime();
  ASSERT_EQ(13u, now.size());
  const long long stamped = std::stoll(now.substr(0, 10));
  // CurrentUnixTime rounds to the nearest second, so it may run half a second ahead.
  EXPECT_GE(stamped, before - 1);
  // Rounding to the nearest second never gives less than the second that has begun, so this later
  // reading needs no slack.
  EXPECT_LE(stamped, after);
}

// Midnight falls on a half: 1601 starts at 2305813.5, and 134774 days later the Unix epoch is
// 2440587.5.
TEST(ExtensionHelpers, JulianDates) {
  const FILETIME start = fromTicks(0);
  EXPECT_DOUBLE_EQ(2305813.5, FileTimeToJulianDate(&start));
  const FILETIME epoch = fromTicks(kUnixEpoch);
  EXPECT_DOUBLE_EQ(2440587.5, FileTimeToJulianDate(&epoch));
  const FILETIME noon = fromTicks(kUnixEpoch + 12 * 3600 * 10000000LL);
  EXPECT_DOUBLE_EQ(2440588.0, FileTimeToJulianDate(&noon)) << "days begin at noon";
  const double now = FileTimeToJulianDate(nullptr);
  EXPECT_NEAR(2440587.5 + CurrentUnixTime() / 86400.0, now, 1.0 / 86400 * 2);
}

TEST(ExtensionHelpers, DottedAddresses) {
  const struct {
    const char *text;
    uint32_t address;
  } cases[] = {
      {"192.168.1.2", 192u | 168u << 8 | 1u << 16 | 2u << 24},
      {"10.1", 266},
      {"10", 0xFFFFFFFF},
      {"", 0xFFFFFFFF},
      {"300.1.1.1", 44u | 1u << 8 | 1u << 16 | 1u << 24},
      {"host.example", 0xFFFFFFFF},
      {"255.255.255.255", 0xFFFFFFFF},
  };
  for (const auto &c : cases) EXPECT_EQ(c.address, DottedToAddress(c.text)) << "'" << c.text << "'";
}

class CopyToServerTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_.mkdir("zv/file"); }
  void TearDown() override { ZvStandinLimitWrites(kNoWriteLimit, 0); }
  std::string local(const std::string &name, const std::string &contents) {
    dir_.write(name, contents);
    return native(dir_.path(name));
  }
  std::filesystem::path serverFile(const std::string &name) const {
    return std::filesystem::path(native(dir_.serverRoot())) / "file" / name;
  }
  std::string serverContents(const std::string &name) const { return FileContents(serverFile(name)); }
  static std::string numbers(size_t size) {
    std::string contents;
    for (int i = 0; contents.size() < size; ++i) contents += std::to_string(i) + ' ';
    return contents;
  }
  static constexpr DWORD kNoWriteLimit = 0xFFFFFFFF;
  ServerTestDir dir_{"zvgate-copy"};
};

TEST_F(CopyToServerTest, CopiesEveryBlock) {
  const std::string contents = numbers(40000);
  ASSERT_TRUE(CopyLocalFileToServer(local("big.txt", contents).c_str(), "zv:\\file\\big.txt"));
  EXPECT_EQ(contents, serverContents("big.txt"));
}

TEST_F(CopyToServerTest, EmptyFileGivesAnEmptyServerFile) {
  ASSERT_TRUE(CopyLocalFileToServer(local("empty.txt", "").c_str(), "zv:\\file\\empty.txt"));
  EXPECT_TRUE(std::filesystem::exists(serverFile("empty.txt")));
  EXPECT_EQ("", serverContents("empty.txt"));
}

TEST_F(CopyToServerTest, MissingLocalFileFailsWithTheOpensError) {
  SetLastError(0);
  EXPECT_FALSE(CopyLocalFileToServer(native(dir_.path("missing.txt")).c_str(), "zv:\\file\\missing.txt"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(std::filesystem::exists(serverFile("missing.txt"))) << "no server file was made";
}

TEST_F(CopyToServerTest, ServerFileThatCannotBeMadeFails) {
  SetLastError(0);
  EXPECT_FALSE(CopyLocalFileToServer(local("a.txt", "a").c_str(), "zv:\\..\\outside.txt"));
  EXPECT_NE(DWORD(0), GetLastError());
}

TEST_F(CopyToServerTest, ShortOrFailedWriteFails) {
  const std::string contents = numbers(40000);
  const std::string source = local("big.txt", contents);
  // The limit holds for each write, not for the total: 40000 bytes pass under 16384. The kept
  // sizes need a first block of more than 10000 and at most 16384 bytes. With error 0 the write is
  // merely short, so the copy itself must supply ERROR_WRITE_FAULT.
  const struct {
    const char *name;
    DWORD limit, error;
    BOOL ok;
    DWORD lastError;
    size_t kept;  // bytes the server file holds afterwards
  } cases[] = {
      {"short write", 1000, 0, FALSE, ERROR_WRITE_FAULT, 1000},
      {"failed write", 10000, ERROR_HANDLE_DISK_FULL, FALSE, ERROR_HANDLE_DISK_FULL, 10000},
      {"every block fits", 16384, ERROR_HANDLE_DISK_FULL, TRUE, 0, contents.size()},
  };
  for (const auto &c : cases) {
    ZvStandinLimitWrites(c.limit, c.error);
    SetLastError(0);
    EXPECT_EQ(c.ok, CopyLocalFileToServer(source.c_str(), "zv:\\file\\big.txt")) << c.name;
    if (!c.ok) {
      EXPECT_EQ(c.lastError, GetLastError()) << c.name;
    }
    // The cases reuse one server file, so this also shows that each copy starts it anew: 10000
    // bytes after the first 1000, not 11000.
    EXPECT_EQ(contents.substr(0, c.kept), serverContents("big.txt")) << c.name;
  }
}

TEST_F(CopyToServerTest, FailedReadFails) {
  // Reading a process's own memory file from offset 0 fails: nothing lies there.
  SetLastError(0);
  EXPECT_FALSE(CopyLocalFileToServer("/proc/self/mem", "zv:\\file\\memory.bin"));
  EXPECT_EQ(DWORD(ERROR_READ_FAULT), GetLastError());
  EXPECT_EQ("", serverContents("memory.bin"));
  EXPECT_TRUE(std::filesystem::exists(serverFile("memory.bin")));
}

}  // namespace
