// The copy engine and its wrappers: what lands in the target, the options
// record's totals and times, stops and failures, and the copy queue.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "file_copy.h"
#include "server_test_dir.h"
#include "zvsrv2.h"
#include "zvsrv2_control.h"

namespace {

std::string pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

ServerFileCopyOptions zeroed() {
  ServerFileCopyOptions options;
  std::memset(&options, 0, sizeof options);
  return options;
}

bool sameTime(const FILETIME &a, const FILETIME &b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

const FILETIME kOldTime = {0x40000000, 0x01D00000};

class CopyTest : public ::testing::Test {
 protected:
  ServerTestDir dir_;
};

TEST_F(CopyTest, EveryPairOfStoresCopiesTheSameBytes) {
  const std::string bytes = pattern(40000);
  dir_.write("src.bin", bytes);
  const std::string local = dir_.path("src.bin");
  const struct {
    std::string from, to, check;
  } cases[] = {
      {local, "zv:\\up.bin", "zv/up.bin"},
      {"zv:\\up.bin", "ZV:\\again.bin", "zv/again.bin"},
      {"zv:\\again.bin", dir_.path("down.bin"), "down.bin"},
      {dir_.path("down.bin"), dir_.path("local.bin"), "local.bin"},
  };
  for (const auto &c : cases) {
    EXPECT_TRUE(ServerFileCopy(c.from.c_str(), c.to.c_str(), FALSE, nullptr)) << c.from << " -> " << c.to;
    EXPECT_EQ(dir_.read(c.check), bytes) << c.from << " -> " << c.to;
  }
}

TEST_F(CopyTest, EmptySourceGivesAnEmptyTargetWithTheSourceTime) {
  dir_.write("empty", "");
  SetModifiedTime(dir_.path("empty"), kOldTime);
  auto options = zeroed();
  ASSERT_TRUE(ServerFileCopyByName(dir_.path("empty").c_str(), "zv:\\copy", &options));
  EXPECT_TRUE(dir_.exists("zv/copy"));
  EXPECT_EQ(dir_.read("zv/copy"), "");
  EXPECT_TRUE(sameTime(ModifiedTime(native(dir_.serverRoot() + "\\copy")), kOldTime));
  EXPECT_TRUE(sameTime(options.SourceTime, kOldTime));
  EXPECT_TRUE(sameTime(options.TargetTime, kOldTime));
  EXPECT_EQ(options.SourceSize, 0u);
}

TEST_F(CopyTest, OptionsRecordTotals) {
  dir_.write("src", pattern(1000));
  dir_.write("dst", "old content that is longer than nothing");
  auto options = zeroed();
  options.BlockSize = 300;
  options.ProgressCounter = 77;
  ASSERT_TRUE(ServerFileCopyByName(dir_.path("src").c_str(), dir_.path("dst").c_str(), &options));
  EXPECT_EQ(dir_.read("dst"), pattern(1000)) << "the target is truncated first";
  EXPECT_EQ(options.SourceSize, 1000u);
  EXPECT_EQ(options.BytesRead, 1000u);
  EXPECT_EQ(options.BytesWritten, 1000u);
  EXPECT_EQ(options.TargetPosition, 1000u);
  EXPECT_EQ(options.ProgressCounter, 0u);
}

TEST_F(CopyTest, FailIfExistsRefusesAnExistingTargetUnlessAppending) {
  dir_.write("src", "new");
  dir_.write("dst", "old");
  for (const std::string &target : {dir_.path("dst"), std::string("zv:\\dst")}) {
    if (target[0] == 'z') dir_.write("zv/dst", "old");
    auto options = zeroed();
    options.FailIfExists = TRUE;
    SetLastError(0);
    EXPECT_FALSE(ServerFileCopyByName(dir_.path("src").c_str(), target.c_str(), &options)) << target;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS)) << target;
    EXPECT_EQ(ServerFileSizeByName(target.c_str()), 3u) << "target untouched: " << target;
    options.Append = TRUE;
    EXPECT_TRUE(ServerFileCopyByName(dir_.path("src").c_str(), target.c_str(), &options)) << target;
    EXPECT_EQ(options.KeepTargetTime, TRUE) << "Append keeps the target's time";
  }
  EXPECT_EQ(dir_.read("dst"), "oldnew");
  EXPECT_EQ(dir_.read("zv/dst"), "oldnew");
  EXPECT_FALSE(ServerFileCopy(dir_.path("src").c_str(), dir_.path("dst").c_str(), TRUE, nullptr));
  EXPECT_TRUE(ServerFileCopy(dir_.path("src").c_str(), dir_.path("fresh").c_str(), TRUE, nullptr));
}

TEST_F(CopyTest, AppendFileCreatesAMissingTargetWithoutTheSourceTime) {
  dir_.write("src", "abc");
  SetModifiedTime(dir_.path("src"), kOldTime);
  ASSERT_TRUE(ServerFileAppendFile(dir_.path("src").c_str(), "zv:\\log", nullptr));
  ASSERT_TRUE(ServerFileAppendFile(dir_.path("src").c_str(), "zv:\\log", nullptr));
  EXPECT_EQ(dir_.read("zv/log"), "abcabc");
  EXPECT_FALSE(sameTime(ModifiedTime(native(dir_.serverRoot() + "\\log")), kOldTime));
}

TEST_F(CopyTest, StartOffsetOverwritesFromThereWithoutTruncating) {
  const std::string source = pattern(1000), target(200, 'T');
  dir_.write("src", source);
  dir_.write("dst", target);
  auto options = zeroed();
  options.StartOffset = 100;
  options.KeepTargetTime = TRUE;
  ASSERT_TRUE(ServerFileCopyByName(dir_.path("src").c_str(), dir_.path("dst").c_str(), &options));
  const std::string got = dir_.read("dst");
  EXPECT_EQ(got.size(), 1100u);
  EXPECT_EQ(got.substr(0, 100), std::string(100, 'T'));
  EXPECT_EQ(got.substr(100), source);
  EXPECT_EQ(options.TargetPosition, 1100u);
}

BOOL countBlocks(const void *, DWORD bytes, ServerFileCopyOptions *options) {
  options->Reserved[0]++;
  options->Reserved[1] = bytes > options->Reserved[1] ? bytes : options->Reserved[1];
  return TRUE;
}

TEST_F(CopyTest, BlockSizeDecidesTheReads) {
  dir_.write("src", pattern(50000));
  const struct {
    DWORD blockSize, blocks, largest;
  } cases[] = {{1, 50000, 1}, {0, 4, 16384}, {20000, 3, 20000}};
  for (const auto &c : cases) {
    auto options = zeroed();
    options.BlockSize = c.blockSize;
    options.Progress = countBlocks;
    ASSERT_TRUE(ServerFileCopyByName(dir_.path("src").c_str(), dir_.path("dst").c_str(), &options)) << c.blockSize;
    EXPECT_EQ(options.Reserved[0], c.blocks) << "blocks for block size " << c.blockSize;
    EXPECT_EQ(options.Reserved[1], c.largest) << "largest block for block size " << c.blockSize;
    EXPECT_EQ(dir_.read("dst"), pattern(50000)) << c.blockSize;
  }
}

BOOL stopAtOnce(const void *, DWORD, ServerFileCopyOptions *) {
  SetLastError(1223);
  return FALSE;
}

TEST_F(CopyTest, ACallbackThatStopsWritesNothing) {
  dir_.write("src", pattern(5000));
  auto options = zeroed();
  options.BlockSize = 1024;
  options.Progress = stopAtOnce;
  EXPECT_FALSE(ServerFileCopyByName(dir_.path("src").c_str(), dir_.path("dst").c_str(), &options));
  EXPECT_EQ(GetLastError(), 1223u) << "the callback's error";
  EXPECT_EQ(options.BytesRead, 1024u);
  EXPECT_EQ(options.BytesWritten, 0u);
  EXPECT_EQ(dir_.read("dst"), "");
}

BOOL neverSleeps(const void *, DWORD, ServerFileCopyOptions *) { return TRUE; }

TEST_F(CopyTest, SleepIsNotUsedWithACallback) {
  dir_.write("src", pattern(200));
  auto options = zeroed();
  options.BlockSize = 100;
  options.SleepMs = 600000;  // a pause of ten minutes a block would time the test out
  options.Progress = neverSleeps;
  EXPECT_TRUE(ServerFileCopyByName(dir_.path("src").c_str(), dir_.path("dst").c_str(), &options));
  EXPECT_EQ(dir_.read("dst"), pattern(200));
}

TEST_F(CopyTest, MissingNamesAndMissingSource) {
  const struct {
    const char *from, *to;
    DWORD error;
  } cases[] = {
      {nullptr, "zv:\\x", ERROR_INVALID_PARAMETER},
      {"zv:\\x", "", ERROR_INVALID_PARAMETER},
      {"zv:\\absent", "zv:\\x", ERROR_FILE_NOT_FOUND},
  };
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_FALSE(ServerFileCopyByName(c.from, c.to, nullptr)) << (c.from ? c.from : "NULL");
    EXPECT_EQ(GetLastError(), c.error) << (c.from ? c.from : "NULL");
  }
  EXPECT_FALSE(dir_.exists("zv/x")) << "no target made for a missing source";
}

TEST_F(CopyTest, ATargetThatCannotBeOpenedClosesTheSource) {
  dir_.write("src", "abc");
  EXPECT_FALSE(ServerFileCopy(dir_.path("src").c_str(), dir_.path("no-such-dir\\dst").c_str(), FALSE, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_TRUE(ServerFileDelete(dir_.path("src").c_str())) << "the source is not held open";
}

TEST_F(CopyTest, CopyDataReportsAFailedWrite) {
  dir_.write("src", "abc");
  dir_.write("dst", "");
  ServerFile in, out;
  ServerFileInit(&in);
  ServerFileInit(&out);
  ASSERT_TRUE(ServerFileOpen(&in, dir_.path("src").c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
  ASSERT_TRUE(ServerFileOpen(&out, "zv:\\..\\escape", GENERIC_READ, 0, OPEN_ALWAYS, 0) == FALSE);
  ASSERT_TRUE(ServerFileOpen(&out, dir_.path("dst").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0));
  auto options = zeroed();
  SetLastError(0);
  EXPECT_FALSE(ServerFileCopyData(&in, &out, &options)) << "a target opened for reading only";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(options.BytesRead, 3u);
  EXPECT_EQ(options.BytesWritten, 0u);
  EXPECT_TRUE(ServerFileIsOpen(&in)) << "CopyData leaves its files open";
  ServerFileClose(&in);
  ServerFileClose(&out);
}

TEST_F(CopyTest, MoveDeletesTheSourceOnlyAfterACopy) {
  dir_.write("src", "payload");
  dir_.write("taken", "x");
  EXPECT_FALSE(ServerFileMove(dir_.path("src").c_str(), dir_.path("taken").c_str(), TRUE, nullptr));
  EXPECT_TRUE(dir_.exists("src")) << "a failed copy leaves the source";
  EXPECT_TRUE(ServerFileMove(dir_.path("src").c_str(), "zv:\\moved", FALSE, nullptr));
  EXPECT_FALSE(dir_.exists("src"));
  EXPECT_EQ(dir_.read("zv/moved"), "payload");
}

TEST_F(CopyTest, CopyFromHandleStartsAtItsPositionAndLeavesItOpen) {
  dir_.write("src", "0123456789");
  HANDLE handle = CreateFileA(dir_.path("src").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  SetFilePointer(handle, 4, nullptr, FILE_BEGIN);
  EXPECT_TRUE(ServerFileCopyFromHandle(&handle, "zv:\\tail", FALSE, nullptr));
  EXPECT_EQ(dir_.read("zv/tail"), "456789");
  EXPECT_FALSE(ServerFileCopyFromHandle(&handle, "zv:\\tail", TRUE, nullptr)) << "target exists";
  EXPECT_TRUE(CloseHandle(handle)) << "the handle stayed open";

  HANDLE none = INVALID_HANDLE_VALUE;
  const struct {
    HANDLE *handle;
    const char *target;
  } refused[] = {{nullptr, "zv:\\x"}, {&none, "zv:\\x"}, {&handle, ""}, {&handle, nullptr}};
  for (const auto &c : refused) {
    SetLastError(0);
    EXPECT_FALSE(ServerFileCopyFromHandle(c.handle, c.target, FALSE, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_F(CopyTest, DefaultProgressCountsAndNeverStops) {
  EXPECT_TRUE(ServerFileCopyProgress(nullptr, 10, nullptr));
  auto options = zeroed();
  EXPECT_TRUE(ServerFileCopyProgress(nullptr, 4000000, &options));
  EXPECT_EQ(options.ProgressCounter, 4000000u);
  EXPECT_TRUE(ServerFileCopyProgress(nullptr, 1000000, &options));
  EXPECT_EQ(options.ProgressCounter, 5000000u) << "exactly 5,000,000 is not above";
  EXPECT_TRUE(ServerFileCopyProgress(nullptr, 1, &options));
  EXPECT_EQ(options.ProgressCounter, 0u);
}

TEST_F(CopyTest, QueuedCopyWithoutAnIdTouchesNoQueue) {
  dir_.write("src", "q");
  ASSERT_TRUE(SubmitCopyRequest(900, "other"));
  EXPECT_TRUE(ServerFileQueuedCopy(dir_.path("src").c_str(), "zv:\\q0", 0, 0));
  EXPECT_EQ(dir_.read("zv/q0"), "q");
  EXPECT_EQ(GetNextCopyRequest(), 900u) << "the queue is as it was";
  RemoveCopyRequest(900);
}

TEST_F(CopyTest, QueuedCopyWaitsItsTurnAndLeavesTheQueue) {
  dir_.write("src", "queued");
  ASSERT_TRUE(SubmitCopyRequest(41, "first in line"));
  bool copiedEarly = true;
  // Another client ahead of us finishes once our request has queued behind it.
  std::thread ahead([&] {
    for (int i = 0; i < 10000 && ZvStandinCopyQueueLength() < 2; ++i) Sleep(1);
    copiedEarly = dir_.exists("zv/q42");
    RemoveCopyRequest(41);
  });
  EXPECT_TRUE(ServerFileQueuedCopy(dir_.path("src").c_str(), "zv:\\q42", 42, 20));
  ahead.join();
  EXPECT_FALSE(copiedEarly) << "the copy ran before the request ahead left the queue";
  EXPECT_EQ(dir_.read("zv/q42"), "queued");
  EXPECT_EQ(GetNextCopyRequest(), 0u) << "request removed";
}

TEST_F(CopyTest, QueuedCopyWithAFailedSubmitCopiesAndStillRemoves) {
  dir_.write("src", "dup");
  ASSERT_TRUE(SubmitCopyRequest(7, "already queued"));
  EXPECT_TRUE(ServerFileQueuedCopy(dir_.path("src").c_str(), "zv:\\q7", 7, 0));
  EXPECT_EQ(dir_.read("zv/q7"), "dup");
  EXPECT_EQ(GetNextCopyRequest(), 0u) << "the request was removed after the copy";
}

TEST_F(CopyTest, QueuedCopyKeepsTheCopysErrorAfterRemoving) {
  SetLastError(0);
  EXPECT_FALSE(ServerFileQueuedCopy("zv:\\absent", "zv:\\never", 5, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(GetNextCopyRequest(), 0u);
}

}  // namespace
