// The file layer over both stores: local names go to the platform, "zv:"
// names to the server client library (the stand-in, over ServerTestDir's zv
// directory). Each store-neutral test runs once per store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "server_file.h"
#include "server_test_dir.h"
#include "vb_calls_control.h"

namespace {

TEST(ServerFileName, OnlyALeadingZvColonInAnyCaseNamesTheServer) {
  const struct {
    const char *name;
    bool server;
  } cases[] = {
      {"zv:\\a", true}, {"ZV:\\a", true}, {"zV:x", true}, {"Zv:", true},   {"zv\\a", false},
      {"\\zv:\\a", false}, {"zva", false}, {"", false},    {"C:\\zv:", false},
  };
  for (const auto &c : cases) EXPECT_EQ(IsServerFileName(c.name), c.server) << "name " << c.name;
  EXPECT_FALSE(IsServerFileName(nullptr));
}

TEST(ServerFileName, PathsOfAreasAndMessages) {
  records::MessageHeader message{};
  message.Conference = 3;
  message.Id = -7;
  EXPECT_EQ(ServerFileAreaPath(12, "file.zip"), "zv:\\file\\area(12)\\file.zip");
  EXPECT_EQ(ServerMessagePath(message, FALSE), "zv:\\conf(3)\\message(-7)");
  EXPECT_EQ(ServerMessagePath(message, 5), "zv:\\conf(3)\\message(-7)\\fulltext");
  EXPECT_EQ(ServerMessageFullTextPath(message), "zv:\\conf(3)\\message(-7)\\fulltext");
  EXPECT_EQ(ServerMessageAttachPath(message), "zv:\\conf(3)\\message(-7)\\attach");
}

TEST(ServerFileOpen, ChoosesTheStoreFromTheName) {
  ServerTestDir dir;
  ServerFile file;
  ServerFileInit(&file);
  ASSERT_TRUE(ServerFileOpen(&file, "Zv:\\made.txt", GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(file.isServer);
  EXPECT_EQ(file.win32Handle, INVALID_HANDLE_VALUE);
  EXPECT_NE(file.serverHandle, kServerFileNoHandle);
  EXPECT_TRUE(ServerFileClose(&file));
  EXPECT_TRUE(dir.exists("zv/made.txt"));

  ASSERT_TRUE(ServerFileOpen(&file, dir.path("local.txt").c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL));
  EXPECT_FALSE(file.isServer);
  EXPECT_EQ(file.serverHandle, kServerFileNoHandle);
  EXPECT_TRUE(ServerFileClose(&file));
  EXPECT_TRUE(dir.exists("local.txt"));
}

TEST(ServerFileOpen, RefusesMissingNamesAndLeavesTheRecord) {
  ServerFile file;
  ServerFileInit(&file);
  file.isServer = 7;
  for (const char *name : {static_cast<const char *>(nullptr), ""}) {
    SetLastError(0);
    EXPECT_FALSE(ServerFileOpen(&file, name, GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(file.isServer, 7) << "record untouched";
  }
}

TEST(ServerFileClose, OnARecordNeverOpenedIsFalse) {
  for (BOOL flag : {FALSE, TRUE}) {
    ServerFile file;
    ServerFileInit(&file);
    file.isServer = flag;
    EXPECT_FALSE(ServerFileClose(&file));
    EXPECT_EQ(file.isServer, flag);
    EXPECT_EQ(file.serverHandle, kServerFileNoHandle);
    EXPECT_EQ(file.win32Handle, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ServerFileIsOpen(&file));
  }
}

// The same operations in both stores.
class BothStores : public ::testing::TestWithParam<bool> {
 protected:
  std::string name(const std::string &relative) const {
    if (!GetParam()) return dir_.path(relative);
    std::string rel = relative;
    for (char &c : rel)
      if (c == '/') c = '\\';
    return "zv:\\" + rel;
  }
  std::string onDisk(const std::string &relative) const { return (GetParam() ? "zv/" : "") + relative; }
  void put(const std::string &relative, const std::string &bytes) const { dir_.write(onDisk(relative), bytes); }
  std::string get(const std::string &relative) const { return dir_.read(onDisk(relative)); }
  bool openFile(ServerFile *file, const std::string &relative, DWORD access, DWORD disposition) const {
    ServerFileInit(file);
    return ServerFileOpen(file, name(relative).c_str(), access, FILE_SHARE_READ, disposition, FILE_ATTRIBUTE_NORMAL);
  }
  ServerTestDir dir_;
};

INSTANTIATE_TEST_SUITE_P(Store, BothStores, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Server" : "Local"; });

TEST_P(BothStores, ReadWriteSeekSizeAndEnd) {
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
  EXPECT_TRUE(ServerFileIsOpen(&file));
  DWORD done = 0;
  ASSERT_TRUE(ServerFileWrite(&file, "0123456789", 10, &done));
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(ServerFileSize(&file), 10u);
  EXPECT_EQ(ServerFileTell(&file), 10u);
  EXPECT_TRUE(ServerFileEof(&file));
  EXPECT_EQ(ServerFileSeek(&file, 3, FILE_BEGIN), 3u);
  EXPECT_FALSE(ServerFileEof(&file));
  char buffer[16] = "";
  ASSERT_TRUE(ServerFileRead(&file, buffer, 4, &done));
  EXPECT_EQ(std::string(buffer, done), "3456");
  EXPECT_EQ(ServerFileSeek(&file, -2, FILE_CURRENT), 5u);
  EXPECT_EQ(ServerFileSeek(&file, -1, FILE_END), 9u);
  EXPECT_EQ(ServerFileSeek(&file, -20, FILE_CURRENT), kServerFileFailed) << "before the start";
  EXPECT_EQ(ServerFileSeek(&file, 6, FILE_BEGIN), 6u);
  EXPECT_TRUE(ServerFileSetEnd(&file));
  EXPECT_EQ(ServerFileSize(&file), 6u);
  ASSERT_TRUE(ServerFileRead(&file, buffer, sizeof buffer, &done));
  EXPECT_EQ(done, 0u) << "read at the end";
  EXPECT_TRUE(ServerFileClose(&file));
  EXPECT_FALSE(ServerFileIsOpen(&file));
  EXPECT_EQ(get("data.bin"), "012345");
}

TEST_P(BothStores, NullBuffersAndTimesAreRefusedBeforeTheStore) {
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "x", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS));
  DWORD done = 5;
  SetLastError(0);
  EXPECT_FALSE(ServerFileRead(&file, nullptr, 4, &done));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(ServerFileWrite(&file, nullptr, 4, &done));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(ServerFileGetTime(&file, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  SetLastError(0);
  EXPECT_FALSE(ServerFileSetTime(&file, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(ServerFileSize(&file), 0u) << "nothing written";
  ServerFileClose(&file);
}

TEST_P(BothStores, LastWriteTimeGoesBothWays) {
  put("t.txt", "abc");
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "t.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING));
  const FILETIME set = {0x12345600, 0x01D5A000};
  ASSERT_TRUE(ServerFileSetTime(&file, &set));
  FILETIME got = {0, 0};
  ASSERT_TRUE(ServerFileGetTime(&file, &got));
  EXPECT_EQ(got.dwHighDateTime, set.dwHighDateTime);
  EXPECT_EQ(got.dwLowDateTime, set.dwLowDateTime);
  ServerFileClose(&file);
  FILETIME byName = {0, 0};
  EXPECT_TRUE(ServerFileTimeByName(name("t.txt").c_str(), &byName));
  EXPECT_EQ(byName.dwLowDateTime, set.dwLowDateTime);
  EXPECT_FALSE(ServerFileTimeByName(name("missing").c_str(), &byName));
}

TEST_P(BothStores, OperationsByName) {
  put("present.txt", "12345");
  put("empty.txt", "");
  dir_.mkdir(onDisk("folder"));
  EXPECT_TRUE(ServerFileExists(name("present.txt").c_str()));
  EXPECT_FALSE(ServerFileExists(name("missing.txt").c_str()));
  EXPECT_FALSE(ServerFileExists(name("folder").c_str())) << "a directory is no file";
  EXPECT_EQ(ServerFileSizeByName(name("present.txt").c_str()), 5u);
  EXPECT_EQ(ServerFileSizeByName(name("empty.txt").c_str()), 0u);
  EXPECT_EQ(ServerFileSizeByName(name("missing.txt").c_str()), 0u);
  EXPECT_TRUE(ServerFileIsDirectory(name("folder").c_str()));
  for (const char *notDir : {"present.txt", "missing"}) {
    SetLastError(0);
    EXPECT_FALSE(ServerFileIsDirectory(name(notDir).c_str())) << notDir;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << notDir;
  }
  EXPECT_EQ(ServerFileAttributes(name("missing").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(ServerFileAttributes(name("folder").c_str()) & FILE_ATTRIBUTE_DIRECTORY);

  EXPECT_TRUE(ServerFileRename(name("present.txt").c_str(), name("renamed.txt").c_str()));
  EXPECT_EQ(get("renamed.txt"), "12345");
  EXPECT_TRUE(ServerFileDelete(name("renamed.txt").c_str()));
  EXPECT_FALSE(ServerFileExists(name("renamed.txt").c_str()));
  EXPECT_FALSE(ServerFileDelete(name("renamed.txt").c_str()));
  EXPECT_TRUE(ServerFileCreateDirectory(name("made").c_str()));
  EXPECT_TRUE(ServerFileIsDirectory(name("made").c_str()));
  EXPECT_FALSE(ServerFileCreateDirectory(name("made").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_TRUE(ServerFileRemoveDirectory(name("made").c_str()));
  EXPECT_FALSE(ServerFileIsDirectory(name("made").c_str()));

  for (auto call : {ServerFileExists, ServerFileDelete, ServerFileCreateDirectory, ServerFileRemoveDirectory}) {
    SetLastError(0);
    EXPECT_FALSE(call(""));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST_P(BothStores, FindListsADirectory) {
  dir_.mkdir(onDisk("list"));
  put("list/a.txt", "a");
  put("list/b.txt", "bb");
  ServerFile find;
  ServerFileInit(&find);
  WIN32_FIND_DATAA data;
  ASSERT_TRUE(ServerFileFindFirst(name("list\\*.txt").c_str(), &find, &data));
  EXPECT_EQ(find.isServer, GetParam() ? TRUE : FALSE);
  std::vector<std::string> names{data.cFileName};
  while (ServerFileFindNext(&find, &data)) names.push_back(data.cFileName);
  EXPECT_TRUE(ServerFileFindClose(&find));
  EXPECT_FALSE(ServerFileIsOpen(&find));
  EXPECT_TRUE(ServerFileFindClose(&find)) << "closing again";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_FALSE(ServerFileFindFirst(name("list\\*.none").c_str(), &find, &data));
}

struct LineCase {
  const char *content;
  DWORD size;
  std::vector<std::string> lines;
};

TEST_P(BothStores, ReadLineSplitsAtEachKindOfBreak) {
  const LineCase cases[] = {
      {"one\r\ntwo\nthree\rfour", 64, {"one", "two", "three", "four"}},
      {"abc\r\ndef", 4, {"abc", "", "def"}},  // CR ends a chunk, its LF starts the next one
      {"abcdefgh\nij", 3, {"abc", "def", "gh", "ij"}},
      {"\n\n", 8, {"", ""}},
      {"a\r\rb", 8, {"a", "", "b"}},
      {"", 8, {}},
  };
  for (const auto &c : cases) {
    put("lines.txt", c.content);
    ServerFile file;
    ASSERT_TRUE(openFile(&file, "lines.txt", GENERIC_READ, OPEN_EXISTING));
    std::vector<std::string> got;
    std::vector<char> buffer(c.size + 1);
    while (ServerFileReadLine(&file, buffer.data(), c.size)) got.push_back(buffer.data());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF)) << "after " << c.content;
    EXPECT_EQ(got, c.lines) << "content " << testing::PrintToString(std::string(c.content)) << " size " << c.size;
    ServerFileClose(&file);
  }
}

TEST_P(BothStores, ReadLinePartTellsWhetherTheLineEnded) {
  put("parts.txt", "abcdef\nxy");
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "parts.txt", GENERIC_READ, OPEN_EXISTING));
  char buffer[5];
  const struct {
    const char *text;
    BOOL complete;
  } expected[] = {{"abcd", FALSE}, {"ef", TRUE}, {"xy", FALSE}};
  for (const auto &e : expected) {
    BOOL complete = 9;
    ASSERT_TRUE(ServerFileReadLinePart(&file, buffer, 4, &complete)) << e.text;
    EXPECT_STREQ(buffer, e.text);
    EXPECT_EQ(complete, e.complete) << e.text;
  }
  BOOL complete = 9;
  EXPECT_FALSE(ServerFileReadLinePart(&file, buffer, 4, &complete));
  EXPECT_EQ(complete, FALSE);
  SetLastError(0);
  EXPECT_FALSE(ServerFileReadLine(&file, nullptr, 4));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ServerFileClose(&file);
}

TEST_P(BothStores, PeekLineLeavesThePosition) {
  put("peek.txt", "first\nsecond");
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "peek.txt", GENERIC_READ, OPEN_EXISTING));
  char buffer[65];
  ASSERT_TRUE(ServerFilePeekLine(&file, buffer, 64));
  EXPECT_STREQ(buffer, "first");
  EXPECT_EQ(ServerFileTell(&file), 0u);
  ASSERT_TRUE(ServerFileReadLine(&file, buffer, 64));
  ASSERT_TRUE(ServerFileReadLine(&file, buffer, 64));
  EXPECT_STREQ(buffer, "second");
  const DWORD end = ServerFileTell(&file);
  SetLastError(0);
  EXPECT_FALSE(ServerFilePeekLine(&file, buffer, 64));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HANDLE_EOF));
  EXPECT_EQ(ServerFileTell(&file), end);
  ServerFileClose(&file);
}

TEST_P(BothStores, ReadLongLineGathersALongLine) {
  const std::string longLine(3000, 'x');
  put("long.txt", longLine + "\r\nshort\n");
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "long.txt", GENERIC_READ, OPEN_EXISTING));
  std::string line = "old";
  ASSERT_TRUE(ServerFileReadLongLine(&file, line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(ServerFileReadLongLine(&file, line));
  EXPECT_EQ(line, "short");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ServerFileReadLongLine(&file, line));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a library writes nothing to standard output";
  ServerFileClose(&file);
}

TEST_P(BothStores, ReadLongLineTakesTheLastLineWithoutABreak) {
  const std::string lastLine(2500, 'y');
  put("tail.txt", "first\n" + lastLine);
  ServerFile file;
  ASSERT_TRUE(openFile(&file, "tail.txt", GENERIC_READ, OPEN_EXISTING));
  std::string line;
  ASSERT_TRUE(ServerFileReadLongLine(&file, line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(ServerFileReadLongLine(&file, line));
  EXPECT_EQ(line, lastLine);
  EXPECT_FALSE(ServerFileReadLongLine(&file, line));
  ServerFileClose(&file);
}

TEST_P(BothStores, ReadLongLineFailsWhenTheReadFails) {
  put("unreadable.txt", "a line\n");
  ServerFile file;
  // Opened for writing only: every read fails before the end of the file.
  ASSERT_TRUE(openFile(&file, "unreadable.txt", GENERIC_WRITE, OPEN_EXISTING));
  std::string line = "old";
  testing::internal::CaptureStdout();
  EXPECT_FALSE(ServerFileReadLongLine(&file, line));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(line, "");
  ServerFileClose(&file);
}

TEST_P(BothStores, AppendTextAddsAtTheEnd) {
  put("log.txt", "one\n");
  EXPECT_TRUE(ServerFileAppendText(name("log.txt").c_str(), "two\n", OPEN_ALWAYS, 0));
  EXPECT_TRUE(ServerFileAppendText(name("new.txt").c_str(), "made", OPEN_ALWAYS, 0));
  EXPECT_EQ(get("log.txt"), "one\ntwo\n");
  EXPECT_EQ(get("new.txt"), "made");
  SetLastError(0);
  EXPECT_FALSE(ServerFileAppendText(name("absent.txt").c_str(), "x", OPEN_EXISTING, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "no retry for a missing file";
}

TEST_P(BothStores, AppendTextGivesUpOnAHeldFileOrWaitsForIt) {
  put("held.txt", "");
  ServerFile holder;
  ASSERT_TRUE(openFile(&holder, "held.txt", GENERIC_READ, OPEN_EXISTING));
  // The holder shares reading only: a writer is refused.
  SetLastError(0);
  EXPECT_FALSE(ServerFileAppendText(name("held.txt").c_str(), "x", OPEN_ALWAYS, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  std::thread release([&] {
    Sleep(300);
    ServerFileClose(&holder);
  });
  EXPECT_TRUE(ServerFileAppendText(name("held.txt").c_str(), "late", OPEN_ALWAYS, 10));
  release.join();
  EXPECT_EQ(get("held.txt"), "late");
}

TEST_P(BothStores, CreateDirectoryTree) {
  SetLastError(0);
  EXPECT_TRUE(ServerFileCreateDirectoryTree(name("p\\q\\r\\").c_str()));
  EXPECT_TRUE(dir_.exists(onDisk("p/q/r")));
  SetLastError(0);
  EXPECT_TRUE(ServerFileCreateDirectoryTree(name("p\\q\\r").c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
  put("p/file", "");
  SetLastError(0);
  EXPECT_FALSE(ServerFileCreateDirectoryTree(name("p\\file\\below").c_str())) << "below a file";
  EXPECT_NE(GetLastError(), 0u) << "the reason of the failure";
  EXPECT_FALSE(dir_.exists(onDisk("p/file/below")));
  SetLastError(1234);
  EXPECT_TRUE(ServerFileCreateDirectoryTree(nullptr));
  EXPECT_TRUE(ServerFileCreateDirectoryTree(""));
  EXPECT_EQ(GetLastError(), 1234u) << "last error left alone";
}

TEST(ServerFileCreateDirectoryTree, TheServerRootCountsAsPresent) {
  ServerTestDir dir;
  EXPECT_TRUE(ServerFileCreateDirectoryTree("zv:\\"));
  EXPECT_TRUE(ServerFileCreateDirectoryTree("ZV:"));
}

TEST(ServerFileRename, RefusesAMoveBetweenStores) {
  ServerTestDir dir;
  dir.write("zv/s.txt", "s");
  dir.write("l.txt", "l");
  const struct {
    std::string from, to;
  } cases[] = {{"zv:\\s.txt", dir.path("moved.txt")}, {dir.path("l.txt"), "zv:\\moved.txt"}, {"", "zv:\\x"}, {"zv:\\s.txt", ""}};
  for (const auto &c : cases) {
    SetLastError(0);
    EXPECT_FALSE(ServerFileRename(c.from.c_str(), c.to.c_str())) << c.from << " -> " << c.to;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.from << " -> " << c.to;
  }
  EXPECT_TRUE(dir.exists("zv/s.txt"));
  EXPECT_TRUE(dir.exists("l.txt"));
}

TEST(ServerFileShortName, EmptyWhenNothingMatchesOrNoAlternateName) {
  ServerTestDir dir;
  dir.write("SHORT.TXT", "x");
  char buffer[14] = "kept";
  EXPECT_STREQ(ServerFileCopyShortName("zv:\\missing", buffer), "kept");
  EXPECT_EQ(ServerFileGetShortName("zv:\\missing"), "");
  EXPECT_EQ(ServerFileGetShortName(dir.path("SHORT.TXT").c_str()), "");
}

TEST(MessageAttachmentSize, MeasuresTheNamedServerFileOrTheAttachPath) {
  ServerTestDir dir;
  dir.mkdir("zv/conf(3)/message(7)");
  dir.write("zv/conf(3)/message(7)/attach", "123456");
  dir.write("zv/other.bin", "12");
  dir.write("plain.bin", "1234567890");
  records::MessageHeader message{};
  message.Conference = 3;
  message.Id = 7;
  EXPECT_EQ(MessageAttachmentSize(message), 0u) << "empty field";
  std::strcpy(message.Attachment, "zv:\\other.bin");
  EXPECT_EQ(MessageAttachmentSize(message), 2u);
  std::strcpy(message.Attachment, "plain.bin");
  EXPECT_EQ(MessageAttachmentSize(message), 6u) << "a plain name measures the attach path";
  std::memset(message.Attachment, 'z', sizeof message.Attachment);
  EXPECT_EQ(MessageAttachmentSize(message), 6u) << "a field without terminator";
}

}  // namespace

namespace {

// The server library's session calls: node number, file areas, access flags
// and the connected server's name, as the stand-in is told to answer.
class SessionCalls : public ::testing::Test {
 protected:
  void TearDown() override { ZvStandinVbReset(); }
};

TEST_F(SessionCalls, FileAreaAccessComparesTheUsersFlagsWithTheMask) {
  records::FileArea area{};
  area.ObjectId = 77;
  ZvStandinStageRecord(0, &area, sizeof area);
  const struct {
    LONG flags;
    DWORD mask;
    BOOL allowed;
  } cases[] = {{0x24, 0x04, TRUE}, {0x24, 0x03, FALSE}, {0, 0xFFFFFFFF, FALSE}, {-1, 0x80000000, TRUE}};
  for (const auto &c : cases) {
    ZvStandinScript("GetObjectFlags", c.flags, 0);
    EXPECT_EQ(FileAreaAccessAllowed(12, c.mask), c.allowed) << std::hex << c.flags << " & " << c.mask;
  }
  char history[4096] = "";
  ZvStandinCallHistory(history, sizeof history);
  EXPECT_NE(std::strstr(history, "GetFileArea(12"), nullptr) << history;
  EXPECT_NE(std::strstr(history, "GetObjectFlags(77)"), nullptr) << "the area's object id: " << history;

  ZvStandinScript("GetFileArea", FALSE, ERROR_NOT_FOUND);
  ZvStandinScript("GetObjectFlags", -1, 0);
  SetLastError(0);
  EXPECT_FALSE(FileAreaAccessAllowed(13, 0xFFFFFFFF));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
}

TEST_F(SessionCalls, ConnectedServerNameIsAtMostFifteenCharacters) {
  const char name[] = "ZELVANE-MAIN";
  ZvStandinStageText("GetConnectedServer", name, sizeof name - 1);
  EXPECT_EQ(ConnectedServerName(), "ZELVANE-MAIN");
  const char fifteen[] = "ABCDEFGHIJKLMNO";
  ZvStandinStageText("GetConnectedServer", fifteen, 14);
  EXPECT_EQ(ConnectedServerName(), "ABCDEFGHIJKLMN");
  ZvStandinScript("GetConnectedServer", FALSE, ERROR_NOT_FOUND);
  EXPECT_EQ(ConnectedServerName(), "") << "a call that writes nothing";
}

TEST(NodeWorkDirectory, MadeBelowTheCurrentDirectory) {
  ServerTestDir dir;
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(native(dir.root()));
  const std::string work = NodeWorkDirectory();
  std::filesystem::current_path(previous);
  ASSERT_FALSE(work.empty());
  EXPECT_EQ(work.back(), '\\') << work;
  EXPECT_TRUE(dir.exists("zvwork/node1")) << work;
  EXPECT_EQ(native(work), native(dir.root() + "\\zvwork\\node1\\"));
}

}  // namespace
