// mimvola.dll through its exports, under Wine, against the stand-in server
// client library.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_contents.h"
#include "mime_object.h"
#include "mimvola.h"
#include "zvsrv2_control.h"

namespace {

namespace fs = std::filesystem;

const char kMessage[] =
    "From: a@b\r\n"
    "To: c@d\r\n"
    "Subject: files\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"xyz\"\r\n"
    "\r\n"
    "--xyz\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "hello\r\n"
    "--xyz\r\n"
    "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
    "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "AAECAwQ=\r\n"
    "--xyz--\r\n";

class Dll : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mimvola-dll-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "root" / "conf(3)" / "message(9)");
    std::ofstream(dir_ / "root" / "conf(3)" / "message(9)" / "fulltext", std::ios::binary) << kMessage;
    std::ofstream(dir_ / "message.eml", std::ios::binary) << kMessage;
    ZvStandinSetRoot((dir_ / "root").string().c_str());
    work_ = (dir_ / "work").string() + "\\";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
  std::string work_;
};

TEST_F(Dll, LocalFileIntoPartsAndAttachments) {
  HMIMEOBJECT o = CreateMimeObjectLocalFile((dir_ / "message.eml").string().c_str(), "plain;norfc", work_.c_str());
  ASSERT_NE(o, nullptr) << "error " << GetLastError();
  ASSERT_EQ(GetMimePartsCount(o), 3);
  tagContentPart part;
  EXPECT_EQ(GetMimePartInfo(o, 0, &part), 0);
  EXPECT_EQ(GetMimePartInfo(o, 4, &part), 0);
  ASSERT_EQ(GetMimePartInfo(o, 3, &part), -1);
  EXPECT_EQ(part.type, kTypeApplication);
  EXPECT_EQ(part.encoding, kEncodingBase64);
  EXPECT_EQ(MimePartIsAttachment(&part), -1);
  EXPECT_EQ(GetMimeAttachmentCount(o), 1);
  AttachmentInfo info;
  ASSERT_EQ(GetMimeAttachmentInfo(o, 1, &info), -1);
  EXPECT_STREQ(info.fileName, "data.bin");
  EXPECT_EQ(info.fileSize, 5u);
  EXPECT_EQ(FileContents(info.filePath), std::string("\0\1\2\3\4", 5));
  EXPECT_EQ(GetMimeAttachmentInfo(o, 2, &info), 0);
  EXPECT_EQ(GetMimeAttachmentTotalSize(o), 5u);
  char name[260];
  EXPECT_EQ(GetMimeAttachmentName(o, 1, name), -1);
  EXPECT_STREQ(name, "data.bin");
  EXPECT_EQ(FindMimeAttachmentIndex(o, "DATA.BIN", (dir_ / "out").string().c_str()), 0) << "no such directory";
  fs::create_directories(dir_ / "out");
  EXPECT_EQ(FindMimeAttachmentIndex(o, "DATA.BIN", (dir_ / "out").string().c_str()), 3);
  EXPECT_EQ(FileContents(dir_ / "out" / "data.bin"), std::string("\0\1\2\3\4", 5));
  EXPECT_EQ(FileContents(work_ + "MimeMail.dat"), "hello");
  EXPECT_EQ(MimeMailHasHtml(o), 0);
  DeleteMimeObjectEx(&o);
  EXPECT_EQ(o, nullptr);
  EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "temporary files left";
}

TEST_F(Dll, ServerMessageIsCopiedAndParsed) {
  HMIMEOBJECT o = CreateMimeObjectEx(3, 9, "", work_.c_str());
  ASSERT_NE(o, nullptr) << "error " << GetLastError();
  EXPECT_EQ(GetMimePartsCount(o), 3);
  DeleteMimeObject(o);
  SetLastError(0);
  EXPECT_EQ(CreateMimeObjectEx(3, 10, "", work_.c_str()), nullptr);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "temporary files left";
}

// The log is a text-mode file: its lines end in CR LF on disk, and a reader
// in text mode sees LF.
std::string ReadText(const fs::path &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(Dll, AFaultInsideTheCreateCallIsReportedAndReturned) {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  const fs::path log = fs::path(exe).parent_path() / "mimvolafault.log";
  fs::remove(log);
  // An options pointer that cannot be read faults in the body-text step;
  // two faults append two reports.
  for (int round = 0; round < 2; ++round) {
    SetLastError(0);
    HMIMEOBJECT o = CreateMimeObjectEx(3, 9, reinterpret_cast<const char *>(16), work_.c_str());
    EXPECT_EQ(o, nullptr) << "round " << round;
    EXPECT_EQ(GetLastError(), 0xC0000005u) << "round " << round;
    EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "round " << round << ": temporary files left";
  }
  const std::string bytes = FileContents(log);
  const std::string report = ReadText(log);
  fs::remove(log);
  EXPECT_NE(bytes.find("Application exception occurred:\r\n"), std::string::npos) << "not a text-mode file";
  const std::string rule = "\n" + std::string(64, '-') + "\nApplication exception occurred:\n";
  const size_t first = report.find(rule);
  ASSERT_EQ(first, 0u) << report;
  EXPECT_NE(report.find(rule, first + 1), std::string::npos) << "second report missing:\n" << report;
  char tid[64];
  std::snprintf(tid, sizeof tid, "Tid            : %d\n", static_cast<int>(GetCurrentThreadId()));
  const char *const rows[] = {
      "Program        : mimvola.dll\n",
      "Parameters     : \n",
      "Node           : 1\n",
      tid,
      "\n---- Exception Information ----\n\nException      : C0000005 - Access Violation\nLocation       : ",
      "Access Address : 00000010 (read)\n",
      "Registers      : EAX=",
      "Stack Trace    : ",
  };
  for (const char *row : rows) EXPECT_NE(report.find(row), std::string::npos) << "row " << row << " in\n" << report;
  EXPECT_EQ(report.find("Stack "), report.find("Stack Trace")) << "a Stack row with no stack text:\n" << report;
  EXPECT_EQ(report.find("Date           : "), report.find("Date")) << report;
}

TEST_F(Dll, MimeFileFromPartsWithoutAttachments) {
  HMIMEOBJECT o = CreateMimeObjectLocalFile((dir_ / "message.eml").string().c_str(), "", work_.c_str());
  ASSERT_NE(o, nullptr) << "error " << GetLastError();
  EXPECT_FALSE(fs::exists(work_ + "MimeMail.dat")) << "empty options write no body text";
  EXPECT_EQ(MimeMailHasHtml(o), 0);
  const std::string out = (dir_ / "out.eml").string();
  EXPECT_EQ(MakeMimeFileFromParts(o, out.c_str(), 2, "", nullptr), -1);
  EXPECT_EQ(FileContents(out),
            "From: a@b\nTo: c@d\nSubject: files\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"xyz\"\nX-ZvMimvola: v8.0.454.9\n\n"
            "--xyz\r\nContent-Type: text/plain\r\n\r\nhello\r\n--xyz--\n");
  DeleteMimeObject(o);
}

TEST_F(Dll, DeleteMimeObjectWorkPath) {
  struct Case {
    const char *name;
    std::vector<std::string> files;  // below the directory; "sub/" makes a directory
    BOOL deleteFiles;
    BOOL result;
    bool directoryLeft;
  } cases[] = {
      {"empty directory", {}, FALSE, TRUE, false},
      {"a file, files kept", {"a.tmp"}, FALSE, FALSE, true},
      {"a file, files deleted", {"a.tmp"}, TRUE, TRUE, false},
      {"subdirectories go with what they hold", {"sub/", "sub/b.tmp", "sub/deeper/", "sub/deeper/c.tmp"}, FALSE,
       TRUE, false},
      {"files and subdirectories", {"a.tmp", "sub/", "sub/b.tmp"}, TRUE, TRUE, false},
  };
  for (const auto &c : cases) {
    const fs::path path = dir_ / "clear";
    fs::remove_all(path);
    fs::create_directories(path);
    for (const auto &f : c.files) {
      if (f.back() == '/')
        fs::create_directories(path / f);
      else
        std::ofstream(path / f) << "x";
    }
    EXPECT_EQ(DeleteMimeObjectWorkPath(path.string().c_str(), c.deleteFiles), c.result) << c.name;
    EXPECT_EQ(fs::exists(path), c.directoryLeft) << c.name;
    if (c.directoryLeft) {
      EXPECT_TRUE(fs::exists(path / "a.tmp")) << c.name << ": the file stays";
    }
  }
  EXPECT_FALSE(DeleteMimeObjectWorkPath((dir_ / "no such").string().c_str(), TRUE)) << "missing directory";
  SetLastError(0);
  EXPECT_FALSE(DeleteMimeObjectWorkPath("", TRUE)) << "empty path";
  EXPECT_EQ(GetLastError(), 87u) << "empty path";
  EXPECT_FALSE(DeleteMimeObjectWorkPath(nullptr, TRUE)) << "no path";
}

TEST_F(Dll, CreateWithoutWorkPathUsesTheNodesDirectory) {
  char saved[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryA(dir_.string().c_str()));
  HMIMEOBJECT o = CreateMimeObject(3, 9, nullptr);
  const bool made = fs::is_directory(dir_ / "zvwork" / "node1");
  const bool bodyText = fs::exists(dir_ / "zvwork" / "node1" / "MimeMail.dat");
  const int parts = GetMimePartsCount(o);
  DeleteMimeObject(o);
  const bool emptied = fs::is_empty(dir_ / "zvwork" / "node1");
  SetCurrentDirectoryA(saved);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(made) << "zvwork\\node1\\ under the current directory";
  EXPECT_FALSE(bodyText) << "no options, no body text";
  EXPECT_EQ(parts, 3);
  EXPECT_TRUE(emptied) << "temporary files left";
}

TEST_F(Dll, AttachmentRulesAndNames) {
  struct Case {
    const char *name;
    int type;
    const char *params;
    const char *disposition;
    int attachment;
    const char *attachmentName;
  } cases[] = {
      {"no name parameter", kTypeImage, "charset=x", "attachment; filename=a", 0, ""},
      {"bare attachment, not an image", kTypeApplication, "name=a.bin", "attachment", 0, "a.bin"},
      {"bare attachment, an image", kTypeImage, "name=a.png", "attachment", -1, "a.png"},
      {"attachment with a parameter", kTypeApplication, "name=a.bin", "Attachment; size=3", -1, "a.bin"},
      {"inline with a parameter", kTypeText, "NAME=a.txt", "inline; x=y", -1, "a.txt"},
      {"filename parameter", kTypeApplication, "filename=\"f.doc\"", "attachment; x", -1, "f.doc"},
      {"quoted, a further parameter", kTypeApplication, "name=\" q.bin \"; size=4", "attachment; x", -1, "q.bin"},
      {"quoted name holding a semicolon", kTypeApplication, "name=\"a;b.bin\"", "attachment; x", -1, "a"},
  };
  for (const auto &c : cases) {
    tagContentPart part = {};
    part.type = c.type;
    std::strcpy(part.params, c.params);
    std::strcpy(part.disposition, c.disposition);
    EXPECT_EQ(MimePartIsAttachment(&part), c.attachment) << c.name;
    EXPECT_EQ(mimvola::AttachmentName(part), c.attachmentName) << c.name;
  }
}

TEST_F(Dll, MissingObjectsAndArguments) {
  tagContentPart part;
  AttachmentInfo info;
  char text[260];
  const struct {
    const char *call;
    int result;
  } cases[] = {
      {"GetMimePartsCount", (SetLastError(0), GetMimePartsCount(nullptr))},
      {"GetMimePartInfo", (SetLastError(0), GetMimePartInfo(nullptr, 1, &part))},
      {"GetMimeAttachmentInfo", (SetLastError(0), GetMimeAttachmentInfo(nullptr, 1, &info))},
      {"GetMimeAttachmentName", (SetLastError(0), GetMimeAttachmentName(nullptr, 1, text))},
      {"MimeMailHasHtml", (SetLastError(0), MimeMailHasHtml(nullptr))},
      {"MakeMimeFileFromParts", (SetLastError(0), MakeMimeFileFromParts(nullptr, "x", 0, nullptr, nullptr))},
  };
  for (const auto &c : cases) EXPECT_EQ(c.result, 0) << c.call;
  SetLastError(0);
  EXPECT_EQ(GetMimeAttachmentCount(nullptr), 0);
  EXPECT_EQ(GetLastError(), 87u);
  EXPECT_EQ(GetMimvolaVersion(), 512);
  HMIMEOBJECT none = nullptr;
  DeleteMimeObjectEx(&none);
  DeleteMimeObject(nullptr);
}

TEST_F(Dll, Base64Exports) {
  char out[16];
  Base64(out, "foobar", -1);
  EXPECT_STREQ(out, "Zm9vYmFy");
  EXPECT_EQ(UnBase64(out, "Zm9vYg=="), 4);
  EXPECT_STREQ(out, "foob");
}

}  // namespace
