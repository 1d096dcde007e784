/*
 * Sends each file call to the server library or to Win32, choosing by the "zv:" prefix for names
 * and by isServer for open records. Opens and closes are reported to the thread's OpenFileLedger,
 * so a handle opened here must also be closed here. The line readers are built on ServerFileRead
 * and a seek back over the bytes read too far. Failure reasons travel in the last-error code,
 * which some functions save across their own cleanup calls.
 */
#include "server_file.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core_util.h"
#include "open_file_ledger.h"
#include "zvsrv2.h"

namespace {

bool emptyName(const char *name) { return !name || !*name; }

BOOL invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Three characters that pass the prefix test can only be the prefix itself.
bool isBareServerRoot(const std::string &text) { return text.size() == 3 && IsServerFileName(text.c_str()); }

}  // namespace

// The chain stops at the first mismatch, a terminator included, so a name shorter than three
// characters is not read past its end.
bool IsServerFileName(const char *name) {
  return name && (name[0] == 'z' || name[0] == 'Z') && (name[1] == 'v' || name[1] == 'V') && name[2] == ':';
}

ServerFile *ServerFileInit(ServerFile *file) {
  file->isServer = FALSE;
  file->serverHandle = kServerFileNoHandle;
  file->serverFind = ZV_NO_FIND_HANDLE;
  file->win32Handle = INVALID_HANDLE_VALUE;
  return file;
}

BOOL ServerFileOpen(ServerFile *file, const char *name, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  if (emptyName(name)) return invalid();
  file->isServer = IsServerFileName(name);
  // Reset before the call, so that a failed open leaves a record that ServerFileIsOpen sees as
  // closed.
  file->serverHandle = kServerFileNoHandle;
  file->serverFind = ZV_NO_FIND_HANDLE;
  file->win32Handle = INVALID_HANDLE_VALUE;
  if (file->isServer)
    file->serverHandle = ZvCreateFile(name, access, share, disposition);
  else
    file->win32Handle = CreateFileA(name, access, share, nullptr, disposition, flags, nullptr);
  if (!ServerFileIsOpen(file)) return FALSE;
  OpenFileLedger::noteOpened(*file);
  return TRUE;
}

BOOL ServerFileClose(ServerFile *file) {
  // The ledger finds its entry by handle value, so it must be told before the handles are reset
  // below.
  if (ServerFileIsOpen(file)) OpenFileLedger::noteClosed(*file);
  BOOL result = FALSE;
  if (file->isServer) {
    if (file->serverHandle != kServerFileNoHandle) result = ZvCloseHandle(file->serverHandle);
  } else if (file->win32Handle != INVALID_HANDLE_VALUE) {
    result = CloseHandle(file->win32Handle);
  }
  file->serverHandle = kServerFileNoHandle;
  file->serverFind = ZV_NO_FIND_HANDLE;
  file->win32Handle = INVALID_HANDLE_VALUE;
  return result;
}

// A server record has separate handles for files and finds, and either one counts as open; local
// files and local finds share win32Handle.
bool ServerFileIsOpen(const ServerFile *file) {
  if (file->isServer) return file->serverHandle != kServerFileNoHandle || file->serverFind != ZV_NO_FIND_HANDLE;
  return file->win32Handle != INVALID_HANDLE_VALUE;
}

BOOL ServerFileRead(ServerFile *file, void *buffer, DWORD count, DWORD *read) {
  if (!buffer) return invalid();
  DWORD done = 0;
  const BOOL ok = file->isServer ? ZvReadFile(file->serverHandle, buffer, count, &done)
                                 : ReadFile(file->win32Handle, buffer, count, &done, nullptr);
  if (read) *read = done;
  return ok;
}

BOOL ServerFileWrite(ServerFile *file, const void *buffer, DWORD count, DWORD *written) {
  if (!buffer) return invalid();
  DWORD done = 0;
  const BOOL ok = file->isServer ? ZvWriteFile(file->serverHandle, buffer, count, &done)
                                 : WriteFile(file->win32Handle, buffer, count, &done, nullptr);
  if (written) *written = done;
  return ok;
}

DWORD ServerFileSeek(ServerFile *file, LONG distance, DWORD method) {
  if (file->isServer) return ZvSetFilePointer(file->serverHandle, distance, method);
  return SetFilePointer(file->win32Handle, distance, nullptr, method);
}

DWORD ServerFileTell(ServerFile *file) { return ServerFileSeek(file, 0, FILE_CURRENT); }

DWORD ServerFileSize(ServerFile *file) {
  if (file->isServer) return ZvGetFileSize(file->serverHandle);
  return GetFileSize(file->win32Handle, nullptr);
}

// The comparison is unsigned: a failed size query gives 0xFFFFFFFF, so a known position then
// counts as before the end.
BOOL ServerFileEof(ServerFile *file) { return ServerFileTell(file) >= ServerFileSize(file); }

BOOL ServerFileSetEnd(ServerFile *file) {
  return file->isServer ? ZvSetEndOfFile(file->serverHandle) : SetEndOfFile(file->win32Handle);
}

BOOL ServerFileGetTime(ServerFile *file, FILETIME *time) {
  if (!time) return invalid();
  return file->isServer ? ZvGetFileTime(file->serverHandle, time)
                        : GetFileTime(file->win32Handle, nullptr, nullptr, time);
}

BOOL ServerFileSetTime(ServerFile *file, const FILETIME *time) {
  if (!time) return invalid();
  return file->isServer ? ZvSetFileTime(file->serverHandle, time)
                        : SetFileTime(file->win32Handle, nullptr, nullptr, time);
}

// A record filled here must be closed with ServerFileFindClose: CloseHandle, which ServerFileClose
// uses, does not take a local find handle. Finds are not noted in the ledger either.
BOOL ServerFileFindFirst(const char *pattern, ServerFile *find, WIN32_FIND_DATAA *data) {
  if (emptyName(pattern) || !data) return invalid();
  find->isServer = IsServerFileName(pattern);
  find->serverHandle = kServerFileNoHandle;
  find->serverFind = ZV_NO_FIND_HANDLE;
  find->win32Handle = INVALID_HANDLE_VALUE;
  if (find->isServer) {
    find->serverFind = ZvFindFirstFile(pattern, data);
    return find->serverFind != ZV_NO_FIND_HANDLE;
  }
  find->win32Handle = FindFirstFileA(pattern, data);
  return find->win32Handle != INVALID_HANDLE_VALUE;
}

BOOL ServerFileFindNext(ServerFile *find, WIN32_FIND_DATAA *data) {
  if (!data) return invalid();
  return find->isServer ? ZvFindNextFile(find->serverFind, data) : FindNextFileA(find->win32Handle, data);
}

BOOL ServerFileFindClose(ServerFile *find) {
  if (find->isServer) {
    if (find->serverFind != ZV_NO_FIND_HANDLE) ZvFindClose(find->serverFind);
  } else if (find->win32Handle != INVALID_HANDLE_VALUE) {
    FindClose(find->win32Handle);
  }
  find->serverFind = ZV_NO_FIND_HANDLE;
  find->win32Handle = INVALID_HANDLE_VALUE;
  return TRUE;
}

BOOL ServerFileExists(const char *name) {
  if (emptyName(name)) return invalid();
  return IsServerFileName(name) ? ZvExistFile(name) : LocalFileExists(name);
}

BOOL ServerFileDelete(const char *name) {
  if (emptyName(name)) return invalid();
  return IsServerFileName(name) ? ZvDeleteFile(name) : DeleteFileA(name);
}

BOOL ServerFileCreateDirectory(const char *name) {
  if (emptyName(name)) return invalid();
  return IsServerFileName(name) ? ZvCreateDirectory(name) : CreateDirectoryA(name, nullptr);
}

BOOL ServerFileRemoveDirectory(const char *name) {
  if (emptyName(name)) return invalid();
  return IsServerFileName(name) ? ZvRemoveDirectory(name) : RemoveDirectoryA(name);
}

BOOL ServerFileRename(const char *oldName, const char *newName) {
  if (emptyName(oldName) || emptyName(newName)) return invalid();
  const bool fromServer = IsServerFileName(oldName), toServer = IsServerFileName(newName);
  if (fromServer != toServer) return invalid();
  if (fromServer) return ZvRenameFile(oldName, newName);
  // The run-time library's rename is MoveFileA on Windows (an existing target
  // is refused); MoveFileA also reads "\" names on Linux.
  return MoveFileA(oldName, newName);
}

DWORD ServerFileSizeByName(const char *name) {
  ServerFile file;
  ServerFileInit(&file);
  if (!ServerFileOpen(&file, name, 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return 0;
  const DWORD size = ServerFileSize(&file);
  ServerFileClose(&file);
  return size;
}

BOOL ServerFileTimeByName(const char *name, FILETIME *time) {
  ServerFile file;
  ServerFileInit(&file);
  if (!ServerFileOpen(&file, name, 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return FALSE;
  ServerFileGetTime(&file, time);
  ServerFileClose(&file);
  return TRUE;
}

DWORD ServerFileAttributes(const char *name) {
  ServerFile find;
  ServerFileInit(&find);
  WIN32_FIND_DATAA data;
  if (!ServerFileFindFirst(name, &find, &data)) return INVALID_FILE_ATTRIBUTES;
  ServerFileFindClose(&find);
  return data.dwFileAttributes;
}

BOOL ServerFileIsDirectory(const char *name) {
  const DWORD attributes = ServerFileAttributes(name);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return TRUE;
  // This replaces whatever the find left, and also covers a name that exists but is a plain file.
  SetLastError(ERROR_PATH_NOT_FOUND);
  return FALSE;
}

BOOL ServerFileCreateDirectoryTree(const char *name) {
  if (emptyName(name)) return TRUE;
  std::string text(name);
  // A local find on a name ending in a backslash fails, so the directory test below needs the name
  // without it.
  if (text.back() == '\\') text.pop_back();
  if (ServerFileIsDirectory(text.c_str())) {
    SetLastError(ERROR_FILE_EXISTS);
    return TRUE;
  }
  // "zv:\" arrives here as "zv:", which counts as present even when the find gave nothing.
  if (isBareServerRoot(text)) return TRUE;
  const bool server = IsServerFileName(text.c_str());
  // Lengths of the parent prefixes tried on the way up; the shortest is at the back.
  std::vector<size_t> cuts;
  size_t end = text.size();
  // Walks up until one level can be made. For "C:\a\b\c" with nothing below the root, lengths 8
  // and 6 fail and length 4, "C:\a", is made, leaving cuts as {6, 4}.
  while (!ServerFileCreateDirectory(text.substr(0, end).c_str())) {
    size_t cut = end;
    while (cut > 0 && !(server ? text[cut - 1] == '\\' : IsPathSeparator(text[cut - 1]))) --cut;
    // No separator is left, or only one at the very start, so there is no parent to try.
    if (cut <= 1) return FALSE;
    end = cut - 1;
    cuts.push_back(end);
    // The server root cannot be made: the walk up has failed there.
    if (isBareServerRoot(text.substr(0, end))) return FALSE;
  }
  // Walks back down. The back of cuts is the level just made, so it is dropped first and the next
  // longer one is created: with {6, 4} that is length 6, then the full text once cuts is empty.
  while (!cuts.empty()) {
    cuts.pop_back();
    const size_t next = cuts.empty() ? text.size() : cuts.back();
    // A level that has appeared since the walk up is as good as one made here.
    if (!ServerFileCreateDirectory(text.substr(0, next).c_str()) && GetLastError() != ERROR_ALREADY_EXISTS)
      return FALSE;
  }
  return TRUE;
}

std::string ServerFileGetShortName(const char *name) {
  char buffer[14] = "";
  return ServerFileCopyShortName(name, buffer);
}

char *ServerFileCopyShortName(const char *name, char *buffer) {
  ServerFile find;
  ServerFileInit(&find);
  WIN32_FIND_DATAA data;
  if (!ServerFileFindFirst(name, &find, &data)) return buffer;
  ServerFileFindClose(&find);
  std::memcpy(buffer, data.cAlternateFileName, sizeof data.cAlternateFileName);
  buffer[sizeof data.cAlternateFileName - 1] = '\0';
  return buffer;
}

// Reads a block, cuts it at the first line break and seeks back over the rest, so the next call
// starts on the following line. With "ab\r\ncd" and size 6, the break is at 2, breakEnd is 4 and
// the position moves back by 2. The file must therefore be seekable.
BOOL ServerFileReadLinePart(ServerFile *file, char *buffer, DWORD size, BOOL *complete) {
  if (complete) *complete = FALSE;
  if (!buffer) return invalid();
  DWORD got = 0;
  if (!ServerFileRead(file, buffer, size, &got) || got == 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return FALSE;
  }
  for (DWORD i = 0; i < got; ++i) {
    if (buffer[i] != '\r' && buffer[i] != '\n') continue;
    const DWORD breakEnd = buffer[i] == '\r' && i + 1 < got && buffer[i + 1] == '\n' ? i + 2 : i + 1;
    buffer[i] = '\0';
    if (got > breakEnd) ServerFileSeek(file, -static_cast<LONG>(got - breakEnd), FILE_CURRENT);
    if (complete) *complete = TRUE;
    return TRUE;
  }
  // No break in the block: the line is longer than size, or the file ends without one. got can
  // equal size, which is why the buffer needs one byte more.
  buffer[got] = '\0';
  return TRUE;
}

BOOL ServerFileReadLine(ServerFile *file, char *buffer, DWORD size) {
  return ServerFileReadLinePart(file, buffer, size, nullptr);
}

BOOL ServerFilePeekLine(ServerFile *file, char *buffer, DWORD size) {
  const DWORD position = ServerFileTell(file);
  const BOOL result = ServerFileReadLine(file, buffer, size);
  const DWORD error = GetLastError();
  ServerFileSeek(file, static_cast<LONG>(position), FILE_BEGIN);
  SetLastError(error);
  return result;
}

namespace {

// Position and size both known and the position at or past the end.
bool atEndOfFile(ServerFile *file) {
  // Both failure values are tested, unlike in ServerFileEof, because a failed position of
  // 0xFFFFFFFF would otherwise pass as the end.
  const DWORD position = ServerFileTell(file);
  const DWORD size = ServerFileSize(file);
  return position != kServerFileFailed && size != kServerFileFailed && position >= size;
}

}  // namespace

BOOL ServerFileReadLongLine(ServerFile *file, std::string &line) {
  line.clear();
  char buffer[1024] = "";
  BOOL complete = FALSE;
  // Nothing read: the end of the file, or a read that failed.
  if (!ServerFileReadLinePart(file, buffer, sizeof buffer - 1, &complete)) return FALSE;
  for (;;) {
    // A line of 2500 characters arrives as parts of 1023, 1023 and 454, and only the last sets
    // complete.
    line += buffer;
    if (complete) return TRUE;
    // A line may run to the end of the file; a read that fails before the
    // end leaves it cut short, which is no line.
    if (!ServerFileReadLinePart(file, buffer, sizeof buffer - 1, &complete)) return atEndOfFile(file) ? TRUE : FALSE;
  }
}

BOOL ServerFileAppendText(const char *path, const char *text, DWORD disposition, DWORD seconds) {
  if (!text) return invalid();
  // Two seconds give 8 attempts with 7 waits between them. Zero seconds still gives one, since the
  // count is tested only after a failed open. The 64-bit type keeps the product from wrapping for
  // large values and lets the count go below zero.
  int64_t attempts = static_cast<int64_t>(seconds) * 1000 / 250;
  ServerFile file;
  ServerFileInit(&file);
  while (!ServerFileOpen(&file, path, GENERIC_WRITE, FILE_SHARE_READ, disposition, FILE_ATTRIBUTE_NORMAL)) {
    const DWORD error = GetLastError();
    // Only these two errors can pass with time; others return at once with the open's error still
    // set.
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return FALSE;
    if (--attempts < 1) return FALSE;
    Sleep(250);
  }
  DWORD written = 0;
  const DWORD length = static_cast<DWORD>(std::strlen(text));
  BOOL ok = ServerFileSeek(&file, 0, FILE_END) != kServerFileFailed;
  if (ok) ok = ServerFileWrite(&file, text, length, &written);
  // A write can succeed and still store fewer bytes than asked, so the count is checked too.
  if (ok && written != length) {
    SetLastError(ERROR_WRITE_FAULT);
    ok = FALSE;
  }
  // Saved because closing the file may change the last error.
  const DWORD error = GetLastError();
  ServerFileClose(&file);
  if (!ok) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

std::string ServerFileAreaPath(int area, const char *name) {
  char path[64];
  // Area 7 with the name "a.txt" gives "zv:\file\area(7)\a.txt"; the name is joined as a string,
  // so its length is not bound by the buffer.
  std::snprintf(path, sizeof path, "zv:\\file\\area(%d)\\", area);
  return path + std::string(name ? name : "");
}

std::string ServerMessagePath(const records::MessageHeader &message, BOOL fullText) {
  // Conference 3 and Id 42 with fullText give "zv:\conf(3)\message(42)\fulltext".
  char path[80];
  std::snprintf(path, sizeof path, "zv:\\conf(%d)\\message(%d)%s", message.Conference, message.Id,
                fullText ? "\\fulltext" : "");
  return path;
}

std::string ServerMessageFullTextPath(const records::MessageHeader &message) {
  return ServerMessagePath(message, TRUE);
}

std::string ServerMessageAttachPath(const records::MessageHeader &message) {
  char path[80];
  std::snprintf(path, sizeof path, "zv:\\conf(%d)\\message(%d)\\attach", message.Conference, message.Id);
  return path;
}

DWORD MessageAttachmentSize(const records::MessageHeader &message) {
  // The field is fixed-width: read no further than its end.
  const std::string attachment(message.Attachment, strnlen(message.Attachment, sizeof message.Attachment));
  if (attachment.empty()) return 0;
  if (IsServerFileName(attachment.c_str())) return ServerFileSizeByName(attachment.c_str());
  return ServerFileSizeByName(ServerMessageAttachPath(message).c_str());
}

BOOL FileAreaAccessAllowed(int area, DWORD mask) {
  records::FileArea fileArea;
  std::memset(&fileArea, 0, sizeof fileArea);
  if (!GetFileArea(area, &fileArea)) return FALSE;
  // One shared bit is enough: flags 0x2 pass a mask of 0x6, while a mask of 0 is refused for every
  // user.
  return (GetObjectFlags(fileArea.ObjectId) & mask) != 0;
}

std::string NodeWorkDirectory() {
  char relative[40];
  std::snprintf(relative, sizeof relative, "zvwork\\node%d", GetNode());
  char full[MAX_PATH] = "";
  char *part = nullptr;
  const DWORD length = GetFullPathNameA(relative, sizeof full, full, &part);
  // When the buffer is too small the call returns the size it needs, not 0, so a length of sizeof
  // full or more means that full does not hold the path.
  if (length == 0 || length >= sizeof full) return std::string();
  CreateDirectoryTree(full);
  std::string directory(full);
  if (directory.back() != '\\' && directory.back() != ':') directory += '\\';
  return directory;
}

std::string ConnectedServerName() {
  char name[16] = "";
  GetConnectedServer(name, 15);
  // The sixteenth byte ends the text even if the call fills all fifteen characters.
  name[15] = '\0';
  return name;
}
