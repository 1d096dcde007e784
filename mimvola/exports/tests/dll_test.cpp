// mimvola.dll through its exports, under Wine, against the stand-in server
// client library.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "file_contents.h"
#include "import_patch.h"
#include "link_tree.h"
#include "mime_object.h"
#include "mimvola.h"
#include "server_test_dir.h"
#include "zvsrv2_control.h"

namespace {

namespace fs = std::filesystem;

// Two sections stand between the boundary lines. The base64 text AAECAwQ= has eight characters
// with one pad, so it decodes to the five bytes 00 01 02 03 04, and the size and content checks
// expect exactly these.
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

// Each test gets a new fixture: a scratch directory with an empty work directory, the message as
// server message 9 of conference 3, and the same message as a local file. Many tests end by
// checking that the work directory is empty again, so nothing else may be put into it.
class Dll : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "zv" / "conf(3)" / "message(9)");
    // Binary mode keeps the CR LF pairs as they are; text mode would write CR CR LF. The temporary
    // stream closes at the end of the statement, so the whole message is on disk before the DLL
    // opens it.
    std::ofstream(dir_ / "zv" / "conf(3)" / "message(9)" / "fulltext", std::ios::binary) << kMessage;
    std::ofstream(dir_ / "message.eml", std::ios::binary) << kMessage;
    // The separator at the end lets a test append a file name directly, as in work_ +
    // "MimeMail.dat".
    work_ = (dir_ / "work").string() + "\\";
  }
  ServerTestDir scratch_{"mimvola-dll"};
  // Initialized from scratch_, so it must stay declared after it: members are built in the order
  // of their declaration.
  fs::path dir_{native(scratch_.root())};
  std::string work_;
};

TEST_F(Dll, LocalFileIntoPartsAndAttachments) {
  HMIMEOBJECT o = CreateMimeObjectLocalFile((dir_ / "message.eml").string().c_str(), "plain;norfc", work_.c_str());
  ASSERT_NE(o, nullptr) << "error " << GetLastError();
  // One more than the two sections of the message. Part numbers start at 1, and the attachment is
  // part 3 although it is attachment number 1.
  ASSERT_EQ(GetMimePartsCount(o), 3);
  tagContentPart part;
  // Numbers 0 and 4 lie just outside 1 to 3. The export clears the record and returns 0 before it
  // indexes the parts; success is -1, not 1.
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
  // The name is found without regard to case, but the copy into a directory that does not exist
  // fails, and a failed copy makes the whole call return 0. The same call succeeds below once the
  // directory is there.
  EXPECT_EQ(FindMimeAttachmentIndex(o, "DATA.BIN", (dir_ / "out").string().c_str()), 0) << "no such directory";
  fs::create_directories(dir_ / "out");
  // The result is the part number, 3, not the attachment number, 1.
  EXPECT_EQ(FindMimeAttachmentIndex(o, "DATA.BIN", (dir_ / "out").string().c_str()), 3);
  EXPECT_EQ(FileContents(dir_ / "out" / "data.bin"), std::string("\0\1\2\3\4", 5));
  // The line end before a boundary line belongs to the boundary in MIME, so the body text is
  // "hello" without CR LF.
  EXPECT_EQ(FileContents(work_ + "MimeMail.dat"), "hello");
  EXPECT_EQ(MimeMailHasHtml(o), 0);
  DeleteMimeObjectEx(&o);
  EXPECT_EQ(o, nullptr);
  // The body text file and the decoded attachment both lay in the work directory; destroying the
  // object has to take them along.
  EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "temporary files left";
}

TEST_F(Dll, ServerMessageIsCopiedAndParsed) {
  HMIMEOBJECT o = CreateMimeObjectEx(3, 9, "", work_.c_str());
  ASSERT_NE(o, nullptr) << "error " << GetLastError();
  EXPECT_EQ(GetMimePartsCount(o), 3);
  DeleteMimeObject(o);
  SetLastError(0);
  // There is no message 10, so opening it fails. The half-made object is then destroyed with the
  // last error saved around it, which is why the reason can still be read afterwards.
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
  // The log is appended to, so reports left by an earlier run would satisfy the searches below and
  // would move the first rule away from position 0.
  fs::remove(log);
  // An options pointer that cannot be read faults in the body-text step;
  // two faults append two reports.
  for (int round = 0; round < 2; ++round) {
    SetLastError(0);
    // Address 16 is not null, so the export goes on to read the first character there. By then the
    // server message has been opened, so its temporary files have to be cleaned up after the
    // fault; the report shows the address as 00000010.
    HMIMEOBJECT o = CreateMimeObjectEx(3, 9, reinterpret_cast<const char *>(16), work_.c_str());
    EXPECT_EQ(o, nullptr) << "round " << round;
    EXPECT_EQ(GetLastError(), 0xC0000005u) << "round " << round;
    EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "round " << round << ": temporary files left";
  }
  // Read twice before it is removed: the raw bytes show the CR LF line ends, and the text-mode
  // copy lets the rows below be written with a plain LF.
  const std::string bytes = FileContents(log);
  const std::string report = ReadText(log);
  fs::remove(log);
  EXPECT_NE(bytes.find("Application exception occurred:\r\n"), std::string::npos) << "not a text-mode file";
  const std::string rule = "\n" + std::string(64, '-') + "\nApplication exception occurred:\n";
  const size_t first = report.find(rule);
  ASSERT_EQ(first, 0u) << report;
  // The search starts one character after the first rule, so it can only find the one of the
  // second round.
  EXPECT_NE(report.find(rule, first + 1), std::string::npos) << "second report missing:\n" << report;
  char tid[64];
  // The fault happens in a call made on this thread, so the report must carry this thread's id.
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
  // The first "Stack " in the log has to be the start of "Stack Trace"; a row with another label
  // beginning so would come up earlier and make the two positions differ.
  EXPECT_EQ(report.find("Stack "), report.find("Stack Trace")) << "a Stack row with no stack text:\n" << report;
  EXPECT_EQ(report.find("Date           : "), report.find("Date")) << report;
}

TEST_F(Dll, MimeFileFromPartsWithoutAttachments) {
  HMIMEOBJECT o = CreateMimeObjectLocalFile((dir_ / "message.eml").string().c_str(), "", work_.c_str());
  ASSERT_NE(o, nullptr) << "error " << GetLastError();
  EXPECT_FALSE(fs::exists(work_ + "MimeMail.dat")) << "empty options write no body text";
  EXPECT_EQ(MimeMailHasHtml(o), 0);
  const std::string out = (dir_ / "out.eml").string();
  // With flag value 2 the result holds the text part but not data.bin, and the closing boundary
  // follows directly. A null bottom text adds nothing, and neither does an empty top text.
  EXPECT_EQ(MakeMimeFileFromParts(o, out.c_str(), 2, "", nullptr), -1);
  // Line ends are mixed on purpose in the expected text: header lines come out with LF alone,
  // while the section taken over from the message keeps its CR LF. The X-ZvMimvola line goes after
  // the last header line.
  EXPECT_EQ(FileContents(out),
            "From: a@b\nTo: c@d\nSubject: files\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=\"xyz\"\nX-ZvMimvola: v8.0.454.9\n\n"
            "--xyz\r\nContent-Type: text/plain\r\n\r\nhello\r\n--xyz--\n");
  DeleteMimeObject(o);
}

// The flag covers only files directly in the directory. Subdirectories are removed with their
// contents even when files are to be kept, so "sub/" with b.tmp and deeper/c.tmp goes with FALSE,
// while a single a.tmp at the top makes the call fail.
TEST_F(Dll, DeleteMimeObjectWorkPath) {
  struct Case {
    const char *name;
    // A directory has to be listed before the files in it, since opening an output stream creates
    // no directories.
    std::vector<std::string> files;  // below the directory; "sub/" makes a directory
    BOOL deleteFiles;
    BOOL result;
    bool directoryLeft;
    DWORD error;         // of a FALSE result
    bool aTmpHeld = false;  // a.tmp is held open without sharing
  } cases[] = {
      {"empty directory", {}, FALSE, TRUE, false, 0},
      {"a file, files kept", {"a.tmp"}, FALSE, FALSE, true, ERROR_DIR_NOT_EMPTY},
      {"a file, files deleted", {"a.tmp"}, TRUE, TRUE, false, 0},
      {"subdirectories go with what they hold", {"sub/", "sub/b.tmp", "sub/deeper/", "sub/deeper/c.tmp"}, FALSE,
       TRUE, false, 0},
      {"files and subdirectories", {"a.tmp", "sub/", "sub/b.tmp"}, TRUE, TRUE, false, 0},
      {"a file held open, files deleted", {"a.tmp", "b.tmp"}, TRUE, FALSE, true, ERROR_SHARING_VIOLATION, true},
  };
  for (const auto &c : cases) {
    const fs::path path = dir_ / "clear";
    // A failed case leaves the directory and a.tmp behind, so every round starts by clearing them.
    fs::remove_all(path);
    fs::create_directories(path);
    for (const auto &f : c.files) {
      if (f.back() == '/')
        fs::create_directories(path / f);
      else
        std::ofstream(path / f) << "x";
    }
    // Share mode 0 refuses every other open of a.tmp, including the one a delete needs, so the
    // call must report ERROR_SHARING_VIOLATION and leave the directory.
    HANDLE held = c.aTmpHeld ? CreateFileA((path / "a.tmp").string().c_str(), GENERIC_READ, 0, nullptr,
                                           OPEN_EXISTING, 0, nullptr)
                             : INVALID_HANDLE_VALUE;
    EXPECT_EQ(held != INVALID_HANDLE_VALUE, c.aTmpHeld) << c.name;
    SetLastError(0);
    EXPECT_EQ(DeleteMimeObjectWorkPath(path.string().c_str(), c.deleteFiles), c.result) << c.name;
    if (!c.result) {
      EXPECT_EQ(GetLastError(), c.error) << c.name << ": the reason the walk stopped";
    }
    // Closed before the next round, whose remove_all could not delete a file that is still held.
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_EQ(fs::exists(path), c.directoryLeft) << c.name;
    if (c.directoryLeft) {
      EXPECT_TRUE(fs::exists(path / "a.tmp")) << c.name << ": the file stays";
    }
  }
  EXPECT_FALSE(DeleteMimeObjectWorkPath((dir_ / "no such").string().c_str(), TRUE)) << "missing directory";
  SetLastError(0);
  // An empty or null path is refused with 87, ERROR_INVALID_PARAMETER, before any directory is
  // touched.
  EXPECT_FALSE(DeleteMimeObjectWorkPath("", TRUE)) << "empty path";
  EXPECT_EQ(GetLastError(), 87u) << "empty path";
  EXPECT_FALSE(DeleteMimeObjectWorkPath(nullptr, TRUE)) << "no path";
}

// Without a work path the object picks zvwork\node1 below the current directory, so the test moves
// the process there for a while. Results are only collected in variables until the old directory
// is back.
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
  // An ASSERT leaves the test at once, so none may stand between the change of directory and this
  // line; otherwise later tests would run with this scratch directory as their current one.
  SetCurrentDirectoryA(saved);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(made) << "zvwork\\node1\\ under the current directory";
  EXPECT_FALSE(bodyText) << "no options, no body text";
  EXPECT_EQ(parts, 3);
  EXPECT_TRUE(emptied) << "temporary files left";
}

// Whether a part counts as an attachment and what name it gives are separate questions. A bare
// "attachment" counts only for an image, yet the application part in the second case still yields
// the name a.bin. A file name in the disposition alone gives neither a count nor a name.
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
    // Zeroed as a whole, so that fields the case does not set are empty texts rather than
    // leftovers of the stack.
    tagContentPart part = {};
    part.type = c.type;
    std::strcpy(part.params, c.params);
    std::strcpy(part.disposition, c.disposition);
    EXPECT_EQ(MimePartIsAttachment(&part), c.attachment) << c.name;
    EXPECT_EQ(mimvola::AttachmentName(part), c.attachmentName) << c.name;
  }
}

// A null handle makes each of these exports return 0 without using its other arguments, so part,
// info and text may stay uninitialized.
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
  // Deleting through a pointer to a null handle, or deleting null itself, has to pass without a
  // fault.
  DeleteMimeObjectEx(&none);
  DeleteMimeObject(nullptr);
}

// Faults raised inside CreateMimeObjectEx at each stage of its work, by
// replacing what mimvola.dll imports. The hooks run inside the guarded call:
// they keep to plain data and fault by touching address 0 (or by using up
// the stack).
namespace hooks {

// Keyed by handle, with the name the DLL opened the file under. The name is what ReadFileHook
// compares, and what a failing test prints for a file left open.
std::map<HANDLE, std::string> openLocalFiles;  // opened by mimvola.dll and not closed
std::set<DWORD> openServerFiles;
// Empty means that no local read faults.
std::string faultReadingLocal;  // a ReadFile of a file whose name starts so faults
bool faultReadingServer = false;
bool overflowInstead = false;
bool framesOffTheStack = false;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
// Uses a page of stack for each call, so the guard page is met in order and the system raises a
// stack overflow instead of some other access fault. Every block is read by the next call, and the
// addition after the call keeps it from becoming a jump that would need no new frame.
int UseUpTheStack(volatile char *previous) {
  volatile char block[4096];
  block[0] = previous ? previous[0] : 1;
  return UseUpTheStack(block) + block[0];
}
#pragma GCC diagnostic pop

#if defined(__i386__)
// Reads address 0 while ebp holds data, as in a function that keeps a value
// there: the data looks like a frame whose caller returns to 0BADF00D.
void FaultWithFramesOffTheStack() {
  // Static storage lies outside every thread's stack, which is the point: a trace that checks the
  // stack's limits must reject this frame.
  static DWORD frames[4] = {0, 0x0BADF00D, 0, 0};
  // The first pair reads as a saved frame pointer to frames[2] and the return address 0BADF00D;
  // the second pair is zero, which ends the chain. A trace that followed it would print 0BADF00D.
  frames[0] = static_cast<DWORD>(reinterpret_cast<uintptr_t>(&frames[2]));
  __asm__ volatile("pushl %%ebp\n\tmovl %0, %%ebp\n\tmovl 0, %%eax\n\tpopl %%ebp" : : "c"(frames) : "eax", "memory");
}
#endif

// With framesOffTheStack set, the read inside the first call faults, so control does not reach the
// choice below. The plain fault is a write to address 0 and the other a read, so the report can
// tell them apart.
void Fault() {
#if defined(__i386__)
  if (framesOffTheStack) FaultWithFramesOffTheStack();
#endif
  if (overflowInstead)
    UseUpTheStack(nullptr);
  else
    *static_cast<volatile int *>(nullptr) = 0;
}

// Without any separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name comes
// back.
std::string LastComponent(const std::string &path) { return path.substr(path.find_last_of("\\/") + 1); }

HANDLE WINAPI CreateFileHook(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                             DWORD flags, HANDLE model) {
  // Only the import table of mimvola.dll is patched, so this call reaches the real function and
  // not the hook again. The same holds for the other hooks.
  HANDLE file = CreateFileA(name, access, share, security, disposition, flags, model);
  if (file != INVALID_HANDLE_VALUE) openLocalFiles[file] = name;
  return file;
}

BOOL WINAPI CloseHandleHook(HANDLE handle) {
  // The entry goes before the handle is closed, because the system may give the same value to the
  // next file. Handles of other kinds are not in the map, and erasing them does nothing.
  openLocalFiles.erase(handle);
  return CloseHandle(handle);
}

BOOL WINAPI ReadFileHook(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped) {
  const auto opened = openLocalFiles.find(file);
  // The test for an empty prefix is needed, as comparing zero characters would match every file.
  // The fault comes before the real read, so the file is still open when the call is abandoned.
  if (!faultReadingLocal.empty() && opened != openLocalFiles.end() &&
      LastComponent(opened->second).compare(0, faultReadingLocal.size(), faultReadingLocal) == 0)
    Fault();
  return ReadFile(file, buffer, count, read, overlapped);
}

DWORD WINAPI ZvCreateFileHook(LPCSTR name, DWORD access, DWORD share, DWORD disposition) {
  const DWORD file = ZvCreateFile(name, access, share, disposition);
  // 0xFFFFFFFF is the failure value here and is not recorded, or it would look like a file left
  // open.
  if (file != 0xFFFFFFFF) openServerFiles.insert(file);
  return file;
}

BOOL WINAPI ZvCloseHandleHook(DWORD file) {
  openServerFiles.erase(file);
  return ZvCloseHandle(file);
}

BOOL WINAPI ZvReadFileHook(DWORD file, LPVOID buffer, DWORD count, DWORD *read) {
  if (faultReadingServer) Fault();
  return ZvReadFile(file, buffer, count, read);
}

// One row for one import: the function's DLL and name, the hook, and the address to put back
// afterwards.
struct Replacement {
  const char *dll, *function;
  void *hook, *original;
};

const Replacement kReplacements[] = {
    {"kernel32.dll", "CreateFileA", reinterpret_cast<void *>(CreateFileHook), reinterpret_cast<void *>(CreateFileA)},
    {"kernel32.dll", "CloseHandle", reinterpret_cast<void *>(CloseHandleHook), reinterpret_cast<void *>(CloseHandle)},
    {"kernel32.dll", "ReadFile", reinterpret_cast<void *>(ReadFileHook), reinterpret_cast<void *>(ReadFile)},
    {"zvsrv2.dll", "ZvCreateFile", reinterpret_cast<void *>(ZvCreateFileHook), reinterpret_cast<void *>(ZvCreateFile)},
    {"zvsrv2.dll", "ZvCloseHandle", reinterpret_cast<void *>(ZvCloseHandleHook), reinterpret_cast<void *>(ZvCloseHandle)},
    {"zvsrv2.dll", "ZvReadFile", reinterpret_cast<void *>(ZvReadFileHook), reinterpret_cast<void *>(ZvReadFile)},
};

// The hooks in place for one test. Their records are for one thread at a
// time: left in place, they would be raced on by a later test's threads
// (and a map torn that way faults inside the call, as a report of its own).
class Installed {
 public:
  Installed() { Patch(&Replacement::hook); }
  // Runs also when a failed ASSERT ends the test early, so the hooks do not outlast it.
  ~Installed() { Patch(&Replacement::original); }
  Installed(const Installed &) = delete;
  Installed &operator=(const Installed &) = delete;

 private:
  // The member pointer selects the column: hook to install, original to restore. This is a void
  // function of its own because the ASSERT macros return without a value and cannot stand in a
  // constructor or destructor.
  static void Patch(void *Replacement::*which) {
    HMODULE dll = GetModuleHandleA("mimvola.dll");
    ASSERT_NE(dll, nullptr);
    for (const Replacement &r : kReplacements)
      EXPECT_TRUE(PatchImport(dll, r.dll, r.function, r.*which)) << r.dll << "!" << r.function;
  }
};

}  // namespace hooks

fs::path FaultLogFile() {
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  return fs::path(exe).parent_path() / "mimvolafault.log";
}

// Each case stops the create call at a different point by choosing which read faults. "zvm" and
// "rfc" are matched against the start of the local file's name. Afterwards the call must have
// returned the fault's code, closed the files it had opened, emptied the work directory and
// written a report.
TEST_F(Dll, AFaultAtAnyStageLeavesNoFileOpenAndNoTemporaryFile) {
  const hooks::Installed installed;
  const struct {
    const char *stage;
    bool server;       // fault reading the server's message (the copy is open)
    const char *local;  // fault reading the local file whose name starts so
    const char *options;
    bool overflow;
    DWORD code;
  } cases[] = {
      {"copy of the server message", true, "", "plain;rfc", false, 0xC0000005},
      {"parse of the message copy", false, "zvm", "plain;rfc", false, 0xC0000005},
      {"body text, MimeMail.dat open", false, "rfc", "plain;rfc", false, 0xC0000005},
      {"stack used up in the parse", false, "zvm", "", true, 0xC00000FD},
  };
  for (const auto &c : cases) {
    fs::remove(FaultLogFile());
    // The records start empty for each case, so a file that one case leaves open is not counted
    // against the next.
    hooks::openLocalFiles.clear();
    hooks::openServerFiles.clear();
    hooks::faultReadingServer = c.server;
    hooks::faultReadingLocal = c.local;
    hooks::overflowInstead = c.overflow;
    SetLastError(0);
    HMIMEOBJECT o = CreateMimeObjectEx(3, 9, c.options, work_.c_str());
    // Taken straight after the call, since the checks below make system calls that may change the
    // last error.
    const DWORD error = GetLastError();
    // Disarmed before the checks and before the next case, so that only the create call can meet
    // the fault.
    hooks::faultReadingServer = false;
    hooks::faultReadingLocal.clear();
    EXPECT_EQ(o, nullptr) << c.stage;
    EXPECT_EQ(error, c.code) << c.stage;
    for (const auto &open : hooks::openLocalFiles) ADD_FAILURE() << c.stage << ": left open: " << open.second;
    EXPECT_TRUE(hooks::openServerFiles.empty()) << c.stage << ": a server file left open";
    EXPECT_TRUE(fs::is_empty(dir_ / "work")) << c.stage << ": temporary files left";
    char code[16];
    // Eight hexadecimal digits, as the report prints them: C0000005 or C00000FD.
    std::snprintf(code, sizeof code, "%.8lX", static_cast<unsigned long>(c.code));
    EXPECT_NE(FileContents(FaultLogFile()).find(std::string("Exception      : ") + code), std::string::npos)
        << c.stage << ": no report";
  }
  fs::remove(FaultLogFile());
  // The same calls without a fault still work.
  HMIMEOBJECT o = CreateMimeObjectEx(3, 9, "plain;rfc", work_.c_str());
  ASSERT_NE(o, nullptr) << GetLastError();
  EXPECT_EQ(GetMimePartsCount(o), 3);
  DeleteMimeObject(o);
  EXPECT_TRUE(hooks::openLocalFiles.empty());
  EXPECT_TRUE(hooks::openServerFiles.empty());
}

#if defined(__i386__)
// The trace follows saved frame pointers only within the faulting thread's
// stack: memory a stray one leads to may be freed by another thread while it
// is read, and a fault in the report's writing loses the report.
TEST_F(Dll, AFaultReportTracesOnlyTheFaultingThreadsStack) {
  const hooks::Installed installed;
  fs::remove(FaultLogFile());
  hooks::faultReadingServer = true;
  hooks::framesOffTheStack = true;
  SetLastError(0);
  HMIMEOBJECT o = CreateMimeObjectEx(3, 9, "plain;rfc", work_.c_str());
  const DWORD error = GetLastError();
  hooks::faultReadingServer = false;
  hooks::framesOffTheStack = false;
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(error, 0xC0000005u);
  const std::string log = FileContents(FaultLogFile());
  fs::remove(FaultLogFile());
  // First makes sure that the intended fault was met: it is the read of address 0, where the plain
  // fault would be a write.
  EXPECT_NE(log.find("Access Address : 00000000 (read)"), std::string::npos) << "not the fault made:\n" << log;
  EXPECT_EQ(log.find("0BADF00D"), std::string::npos) << "a frame off the stack traced:\n" << log;
  // The trace's first row must be four zero words, so not even the first pair behind the stray ebp
  // was taken.
  EXPECT_NE(log.find("Stack Trace    : 00000000 00000000 00000000 00000000\r\n"), std::string::npos)
      << "frames traced from an ebp off the stack:\n" << log;
}
#endif

// Fault reports that several threads of this process and of a second one
// write at the same moment. The second process is this program again, run
// with kReportWriter naming this one's id; both start their threads at once
// on named events.
const char kReportWriter[] = "ZV_FAULT_REPORT_WRITER";
// Both processes use these numbers, so 2 * 8 * 25 = 400 reports are expected in the log.
constexpr int kReportThreads = 8, kReportsPerThread = 25;

// Shared by all writer threads of one process. The path and the event are only read once the
// threads run; the count of failed calls is atomic because several threads may raise it at once.
struct ReportWriters {
  std::string work;
  HANDLE go;
  std::atomic<int> failed{0};
};

DWORD WINAPI WriteReports(void *p) {
  auto &writers = *static_cast<ReportWriters *>(p);
  WaitForSingleObject(writers.go, INFINITE);
  for (int i = 0; i < kReportsPerThread; ++i) {
    SetLastError(0);
    HMIMEOBJECT o = CreateMimeObjectEx(3, 9, reinterpret_cast<const char *>(16), writers.work.c_str());
    // The last error is kept for each thread separately, so the other writers cannot disturb this
    // check.
    if (o || GetLastError() != 0xC0000005u) ++writers.failed;
  }
  return 0;
}

// The process that comes first creates the event and the second opens the same one by its name,
// for example zv-fault-reports-go-1234 for parent 1234. Manual reset matters: one SetEvent
// releases all waiting threads of both processes.
HANDLE ReportEvent(const char *what, DWORD parent) {
  const std::string name = std::string("zv-fault-reports-") + what + "-" + std::to_string(parent);
  return CreateEventA(nullptr, TRUE, FALSE, name.c_str());
}

// The reports' own form, with CR LF line ends; the text between one rule
// and the next.
const std::regex kWholeReport(
    "Date           : [^\r\n]+\r\n"
    "Node           : 1\r\n"
    "Tid            : [0-9]+\r\n"
    "Program        : mimvola\\.dll\r\n"
    "Parameters     : \r\n"
    "\r\n---- Exception Information ----\r\n\r\n"
    "Exception      : C0000005 - Access Violation\r\n"
    "Location       : [0-9A-F]{8}\r\n"
    "Access Address : 00000010 \\(read\\)\r\n\r\n"
    "Registers      : [^\r\n]+\r\n(               : [^\r\n]+\r\n){3}\r\n"
    "Stack Trace    : [0-9A-F ]+\r\n(               : [0-9A-F ]+\r\n){7}\r\n");

// This test runs in two roles. The parent starts the program again with a filter for this test
// alone; the child finds the parent's id in its environment, writes its share of reports and
// returns. Only the parent reads and checks the log.
TEST_F(Dll, FaultReportsWrittenAtOnceByThreadsAndProcessesEachLandWhole) {
  const char *writerOf = std::getenv(kReportWriter);
  const DWORD parent = writerOf ? static_cast<DWORD>(std::strtoul(writerOf, nullptr, 10)) : GetCurrentProcessId();
  HANDLE ready = ReportEvent("ready", parent), go = ReportEvent("go", parent);
  ASSERT_TRUE(ready && go);
  PROCESS_INFORMATION other = {};
  if (!writerOf) {
    fs::remove(FaultLogFile());
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string command = std::string("\"") + exe + "\" --gtest_filter=" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "." +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Set before the child is created so that it inherits the value, and removed right after, so
    // that this process does not pass it on again.
    SetEnvironmentVariableA(kReportWriter, std::to_string(parent).c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // The command line is passed as a writable buffer, which CreateProcessA asks for.
    const BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &other);
    SetEnvironmentVariableA(kReportWriter, nullptr);
    ASSERT_TRUE(started) << GetLastError();
  }
  ReportWriters writers;
  writers.work = work_;
  writers.go = go;
  HANDLE threads[kReportThreads];
  for (HANDLE &thread : threads) thread = CreateThread(nullptr, 0, WriteReports, &writers, 0, nullptr);
  if (writerOf) {
    // Signalled only after the child's threads exist, so the parent does not give the start before
    // they do.
    SetEvent(ready);
  } else {
    // However long a loaded machine takes to start it: until it is ready, or
    // gone without being so.
    const HANDLE readyOrGone[] = {ready, other.hProcess};
    // The result is the lower index when both handles are signalled, so WAIT_OBJECT_0 means ready.
    // Waiting for the process as well keeps the test from hanging if the child ends early.
    EXPECT_EQ(WaitForMultipleObjects(2, readyOrGone, FALSE, INFINITE), WAIT_OBJECT_0)
        << "the second process ended before it was ready";
    // Given even when the check above failed: this process's own threads wait for it without a
    // limit.
    SetEvent(go);
  }
  // The threads hold a pointer to writers on this stack and wait on go, so both must last until
  // every thread has ended.
  WaitForMultipleObjects(kReportThreads, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  CloseHandle(ready);
  CloseHandle(go);
  EXPECT_EQ(writers.failed.load(), 0) << "calls that did not fail with C0000005";
  if (writerOf) return;

  // The log is complete only when the second process has ended too. Its failed checks show up here
  // as an exit code other than 0.
  WaitForSingleObject(other.hProcess, INFINITE);
  DWORD exitCode = 1;
  GetExitCodeProcess(other.hProcess, &exitCode);
  CloseHandle(other.hProcess);
  CloseHandle(other.hThread);
  EXPECT_EQ(exitCode, 0u) << "the second process failed";
  const std::string log = FileContents(FaultLogFile());
  fs::remove(FaultLogFile());
  const std::string rule = "\r\n" + std::string(64, '-') + "\r\nApplication exception occurred:\r\n";
  ASSERT_EQ(log.compare(0, rule.size(), rule), 0) << "the log begins with a report";
  int whole = 0, torn = 0;
  // Each step takes the text from one rule to the next, or to the end of the log, and skips the
  // rule behind it. After the last report the position lies past the end and the loop stops; a log
  // that ends in a bare rule still gets a round, whose empty text counts as torn.
  for (size_t at = rule.size(); at <= log.size();) {
    size_t next = log.find(rule, at);
    if (next == std::string::npos) next = log.size();
    // The whole stretch has to match, so two reports mixed into each other or one cut short are
    // counted as torn. Only the first of them is printed.
    if (std::regex_match(log.begin() + at, log.begin() + next, kWholeReport))
      ++whole;
    else if (++torn == 1)
      ADD_FAILURE() << "a torn report, or one of another fault:\n" << log.substr(at, next - at);
    at = next + rule.size();
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(whole, 2 * kReportThreads * kReportsPerThread) << "one whole report for each fault";
}

TEST_F(Dll, Base64ExportsUnderTheNamesThePlatformsCompilerGivesThem) {
  HMODULE dll = GetModuleHandleA("mimvola.dll");
  ASSERT_NE(dll, nullptr);
  const auto encode =
      reinterpret_cast<MimvolaBase64Fn>(reinterpret_cast<void *>(GetProcAddress(dll, MIMVOLA_BASE64_EXPORT)));
  const auto decode =
      reinterpret_cast<MimvolaUnBase64Fn>(reinterpret_cast<void *>(GetProcAddress(dll, MIMVOLA_UNBASE64_EXPORT)));
  ASSERT_NE(encode, nullptr);
  ASSERT_NE(decode, nullptr);
  EXPECT_EQ(GetProcAddress(dll, "_Z6Base64PcPKci"), nullptr) << "the g++ names are gone";
  EXPECT_EQ(GetProcAddress(dll, "_Z8UnBase64PcPKc"), nullptr) << "the g++ names are gone";
  // The length is needed for bytes that hold a zero: 00 FF 10 splits into the six-bit values 0,
  // 15, 60 and 16, which are A, P, 8 and Q. With -1 the text's own end would be taken, before the
  // first byte.
  const struct {
    std::string bytes;
    int length;  // -1: the text's own length
    const char *text;
  } cases[] = {
      {"foobar", -1, "Zm9vYmFy"}, {"foob", -1, "Zm9vYg=="}, {"fo", 2, "Zm8="}, {std::string("\0\xff\x10", 3), 3, "AP8Q"},
      {"", 0, ""},
  };
  for (const auto &c : cases) {
    // Filled beforehand, so that the empty input shows that the encoder writes the ending zero
    // even when there is nothing to encode.
    char text[32] = "untouched";
    encode(text, c.bytes.c_str(), c.length);
    EXPECT_STREQ(text, c.text) << c.text;
    char bytes[32];
    EXPECT_EQ(decode(bytes, c.text), static_cast<int>(c.bytes.size())) << c.text;
    // Compared by count rather than as a C text, because the decoded bytes may contain a zero.
    EXPECT_EQ(std::string(bytes, c.bytes.size()), c.bytes) << c.text;
  }
}

// A name is looked up as the message gives it, but only its last component becomes the file name.
// Of the 19 names 12 are refused, as devices with or without an extension or because no usable
// component remains, and 7 are written. COM10, LPT0, console and auxiliary merely resemble
// devices.
TEST_F(Dll, AttachmentNamesThatAreDevicesOrPaths) {
  const struct {
    const char *name;
    const char *written;  // the file it becomes in the destination, or NULL: refused with 123
  } cases[] = {
      {"CON", nullptr},          {"nul.txt", nullptr},         {"COM1.log", nullptr},   {"LPT1", nullptr},
      {"aux.dat", nullptr},      {"prn", nullptr},             {"Com9.tar.gz", nullptr}, {"lpt5 .txt", nullptr},
      {"dir\\NUL", nullptr},     {"..", nullptr},              {"dir\\", nullptr},       {"...", nullptr},
      {"..\\..\\evil1.txt", "evil1.txt"}, {"sub/evil2.txt", "evil2.txt"}, {"C:evil3.txt", "evil3.txt"},
      {"COM10.txt", "COM10.txt"}, {"console.txt", "console.txt"}, {"LPT0", "LPT0"}, {"auxiliary", "auxiliary"},
  };
  std::string message = "From: a@b\r\nContent-Type: multipart/mixed; boundary=nn\r\n\r\n";
  for (const auto &c : cases)
    message += std::string("--nn\r\nContent-Type: image/png; name=\"") + c.name +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nQUJD\r\n";
  message += "--nn--\r\n";
  std::ofstream(dir_ / "names.eml", std::ios::binary) << message;
  HMIMEOBJECT o = CreateMimeObjectLocalFile((dir_ / "names.eml").string().c_str(), "", work_.c_str());
  ASSERT_NE(o, nullptr) << GetLastError();
  // Two levels below "a", so that a copy that did follow ..\..\evil1.txt would land in "a" itself,
  // where the walk below would find it.
  const fs::path out = dir_ / "a" / "b" / "out";
  fs::create_directories(out);
  for (const auto &c : cases) {
    SetLastError(0);
    const int index = FindMimeAttachmentIndex(o, c.name, out.string().c_str());
    if (!c.written) {
      EXPECT_EQ(index, 0) << c.name;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME)) << c.name;
      continue;
    }
    EXPECT_GT(index, 0) << c.name << ": error " << GetLastError();
    EXPECT_EQ(FileContents(out / c.written), "ABC") << c.name;
  }
  // Nothing landed anywhere but in the destination.
  size_t written = 0;
  for (const auto &entry : fs::recursive_directory_iterator(dir_ / "a")) {
    if (!entry.is_regular_file()) continue;
    ++written;
    EXPECT_EQ(entry.path().parent_path(), out) << entry.path();
  }
  size_t files = 0;
  for (const auto &c : cases) files += c.written ? 1 : 0;
  EXPECT_EQ(written, files) << "one file for each name that is no device";
  DeleteMimeObject(o);
}

// Wine shows a link made on Linux as a plain file or directory and has no
// removal of it that leaves what it points to alone: the link stays, and
// the result says that the directory was not emptied.
TEST_F(Dll, DeletingAWorkPathNeverFollowsALink) {
  const struct {
    const char *caseName;
    const char *workPath;  // below the case's directory
    bool isLink;           // the work path is a link itself, never walked
    BOOL deleteFiles;
    DWORD error;  // of the FALSE result
  } cases[] = {
      {"workpath-files-deleted", "work", false, TRUE, ERROR_DIR_NOT_EMPTY},
      {"workpath-files-kept", "work", false, FALSE, ERROR_DIR_NOT_EMPTY},
      {"workpath-with-separator", "work\\", false, TRUE, ERROR_DIR_NOT_EMPTY},
      {"workpath-link", "worklink", true, TRUE, ERROR_ACCESS_DENIED},
      {"workpath-link-with-separator", "worklink\\", true, TRUE, ERROR_ACCESS_DENIED},
      {"workpath-link-files-kept", "worklink\\", true, FALSE, ERROR_ACCESS_DENIED},
      {"empty-workpath-link", "emptyworklink", true, TRUE, ERROR_ACCESS_DENIED},
      {"empty-workpath-link-with-separator", "emptyworklink\\", true, TRUE, ERROR_ACCESS_DENIED},
  };
  for (const auto &c : cases) {
    // Every case gets a tree under its own name, so what one case deletes does not affect the
    // next.
    const std::string tree = LinkTree(c.caseName);
    ASSERT_FALSE(tree.empty());
    const fs::path work = fs::path(tree) / "work";
    SetLastError(0);
    EXPECT_FALSE(DeleteMimeObjectWorkPath((tree + "\\" + c.workPath).c_str(), c.deleteFiles)) << c.caseName;
    EXPECT_EQ(GetLastError(), c.error) << c.caseName;
    EXPECT_TRUE(LinkTargetsIntact(tree)) << c.caseName << ": what a link points to was deleted";
    const bool walked = !c.isLink;
    // The file goes only when the directory was really walked and files were to be deleted; in the
    // other cases it must still be there.
    EXPECT_EQ(fs::exists(work / "own.tmp"), !(walked && c.deleteFiles)) << c.caseName;
    // Files kept, the first file stops the walk, wherever subdirectories stand.
    if (c.deleteFiles || !walked) {
      EXPECT_EQ(fs::exists(work / "sub" / "own.tmp"), !walked) << c.caseName << ": subdirectories go";
    }
    EXPECT_TRUE(fs::exists(work / "filelink")) << c.caseName << ": a link stays";
  }
}

// Holds all the address space the process could still reserve, so that the
// next allocation that needs fresh memory fails (the heap keeps what it has
// free). Given back when it goes.
class AddressSpaceTaken {
 public:
  AddressSpaceTaken() {
    // Takes blocks of 1 GB until one is refused, then halves the size, down to the 64 KB in which
    // Windows hands out address space. Reserving takes addresses only and commits no memory.
    for (SIZE_T size = SIZE_T(1) << 30; size >= 64 * 1024 && count_ < kSlots;) {
      if (void *p = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
        taken_[count_++] = p;
      else
        size /= 2;
    }
  }
  ~AddressSpaceTaken() {
    // MEM_RELEASE demands a size of 0 and frees the whole reservation.
    for (size_t i = 0; i < count_; ++i) VirtualFree(taken_[i], 0, MEM_RELEASE);
  }
  // False when the slots ran out before the address space did; the test would then prove nothing.
  bool complete() const { return count_ < kSlots; }

 private:
  static constexpr size_t kSlots = 4096;
  // A fixed array, as a growing container would itself need memory while the space is being taken.
  // Only the first count_ entries are set.
  void *taken_[kSlots];
  size_t count_ = 0;
};

TEST_F(Dll, AFailedAllocationIsTheCreateCallsFailureWithError8) {
  // A header line of 1 MB: reading it needs memory that cannot be had. The
  // server's copy goes through the guarded create call.
  const std::string huge = "Subject: " + std::string(1 << 20, 'x') + "\r\n\r\nbody\r\n";
  std::ofstream(dir_ / "huge.eml", std::ios::binary) << huge;
  fs::create_directories(dir_ / "zv" / "conf(3)" / "message(10)");
  std::ofstream(dir_ / "zv" / "conf(3)" / "message(10)" / "fulltext", std::ios::binary) << huge;
  // Built beforehand, like both message files, so that the test itself needs no new memory while
  // the space is held.
  const std::string file = (dir_ / "huge.eml").string();
  HMIMEOBJECT made[2];
  DWORD error[2];
  bool complete;
  {
    // No test macro while the space is held: they may need memory.
    AddressSpaceTaken taken;
    // Only stored here; it is checked after the block has given the space back.
    complete = taken.complete();
    SetLastError(0);
    // In both calls the C++ exception for the missing memory is caught inside the DLL and becomes
    // a null object with ERROR_NOT_ENOUGH_MEMORY, which is 8. The second call goes through the
    // fault guard, whose frame the exception cannot pass, so it is caught within the guarded
    // function.
    made[0] = CreateMimeObjectLocalFile(file.c_str(), "", work_.c_str());
    error[0] = GetLastError();
    SetLastError(0);
    made[1] = CreateMimeObjectEx(3, 10, "", work_.c_str());
    error[1] = GetLastError();
  }
  ASSERT_TRUE(complete);
  const char *const calls[] = {"CreateMimeObjectLocalFile", "CreateMimeObjectEx"};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(made[i], nullptr) << calls[i];
    EXPECT_EQ(error[i], static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY)) << calls[i];
    if (made[i]) DeleteMimeObject(made[i]);
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "work")) << "temporary files left";
}

}  // namespace
