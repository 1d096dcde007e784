// One file interface over the local file system and the server's "zv:" file
// system. A name whose first three characters are "zv:" (any case) is a
// server name and goes to the server client library's file calls; every
// other name is local. An open record remembers which store it came from.
// php_zvgate compiles this file too.
//
// Failures return FALSE (or -1 for sizes and positions, as noted) with the
// reason in the thread's last-error code. Sizes and positions are the low 32
// bits: files below 4 GiB.
#pragma once

#include <string>

#include "records.h"
#include "zvsrv2.h"
#include "zvwin.h"

struct ServerFile {
  BOOL isServer;
  DWORD serverHandle;  // the server library's file handle, -1 when none
  ZvFindHandle serverFind;  // the server library's find handle, all bits set when none
  HANDLE win32Handle;  // the local handle, INVALID_HANDLE_VALUE when none
};

constexpr DWORD kServerFileNoHandle = 0xFFFFFFFF;
constexpr DWORD kServerFileFailed = 0xFFFFFFFF;

// True when name begins with "zv:" in any case.
bool IsServerFileName(const char *name);

// Sets no store and no handles; returns the record.
ServerFile *ServerFileInit(ServerFile *file);
// Opens into the record (which must not hold an open handle: the caller
// closes first). The server branch passes no flags. NULL or empty name: 87.
BOOL ServerFileOpen(ServerFile *file, const char *name, DWORD access, DWORD share, DWORD disposition, DWORD flags);
// The close call's result; FALSE when nothing was open. Handles -1 after.
BOOL ServerFileClose(ServerFile *file);
bool ServerFileIsOpen(const ServerFile *file);
BOOL ServerFileRead(ServerFile *file, void *buffer, DWORD count, DWORD *read);
BOOL ServerFileWrite(ServerFile *file, const void *buffer, DWORD count, DWORD *written);
// method: FILE_BEGIN, FILE_CURRENT or FILE_END. New position, -1 on failure.
DWORD ServerFileSeek(ServerFile *file, LONG distance, DWORD method);
DWORD ServerFileTell(ServerFile *file);
DWORD ServerFileSize(ServerFile *file);
// TRUE when the position is at or past the size; a failed position query
// counts as the end.
BOOL ServerFileEof(ServerFile *file);
BOOL ServerFileSetEnd(ServerFile *file);
// The last-write time.
BOOL ServerFileGetTime(ServerFile *file, FILETIME *time);
BOOL ServerFileSetTime(ServerFile *file, const FILETIME *time);

// Finds: the record holds the find handle.
BOOL ServerFileFindFirst(const char *pattern, ServerFile *find, WIN32_FIND_DATAA *data);
BOOL ServerFileFindNext(ServerFile *find, WIN32_FIND_DATAA *data);
// Always TRUE; the handle is -1 afterwards.
BOOL ServerFileFindClose(ServerFile *find);

// Operations by name; NULL or empty names give 87.
BOOL ServerFileExists(const char *name);
BOOL ServerFileDelete(const char *name);
BOOL ServerFileCreateDirectory(const char *name);
BOOL ServerFileRemoveDirectory(const char *name);
// Both names in one store; one server and one local name: 87. An existing
// target is refused.
BOOL ServerFileRename(const char *oldName, const char *newName);
// 0 when the file cannot be opened (last error from the open).
DWORD ServerFileSizeByName(const char *name);
// TRUE once the open succeeded, whatever the time query gave.
BOOL ServerFileTimeByName(const char *name, FILETIME *time);
// The first find entry's attributes, or -1.
DWORD ServerFileAttributes(const char *name);
// TRUE for an existing directory, else FALSE with last error 3.
BOOL ServerFileIsDirectory(const char *name);
// Creates the directory with its missing parents, in either store. NULL or
// empty: TRUE. An existing directory: TRUE with last error 80. A level that
// cannot be made (up to "zv:" on the server) is FALSE with the reason.
BOOL ServerFileCreateDirectoryTree(const char *name);
// The alternate (8.3) name of the first entry a find returns; empty (or the
// buffer untouched) when nothing matches. The buffer holds at least 14 bytes.
std::string ServerFileGetShortName(const char *name);
char *ServerFileCopyShortName(const char *name, char *buffer);

// Line reading. The buffer holds size + 1 bytes; the text never holds the
// line break. FALSE with 38 (ERROR_HANDLE_EOF) when the read failed or gave
// nothing, 87 for a NULL buffer. A line longer than size comes in parts;
// ReadLinePart sets *complete to 1 when a line break ended the part.
BOOL ServerFileReadLine(ServerFile *file, char *buffer, DWORD size);
BOOL ServerFileReadLinePart(ServerFile *file, char *buffer, DWORD size, BOOL *complete);
// As ReadLine, then the position is put back and the read's error restored.
BOOL ServerFilePeekLine(ServerFile *file, char *buffer, DWORD size);
// A whole line of any length; FALSE at the end of the file and when a read
// fails (last error 38), never a line cut short.
BOOL ServerFileReadLongLine(ServerFile *file, std::string &line);

// Appends the text (without its terminator) at the end of the file, opened
// with the disposition given. Sharing violations and access denials are
// retried every 250 ms for the seconds given (one attempt for 0).
BOOL ServerFileAppendText(const char *path, const char *text, DWORD disposition, DWORD seconds);

// Server paths.
std::string ServerFileAreaPath(int area, const char *name);
std::string ServerMessagePath(const records::MessageHeader &message, BOOL fullText);
std::string ServerMessageFullTextPath(const records::MessageHeader &message);
std::string ServerMessageAttachPath(const records::MessageHeader &message);
// 0 when the Attachment field is empty; the size of the "zv:" file it names,
// or else of the message's attach path.
DWORD MessageAttachmentSize(const records::MessageHeader &message);

// TRUE when the logged-in user's flags on the file area share a bit with
// mask; FALSE when the area cannot be read.
BOOL FileAreaAccessAllowed(int area, DWORD mask);
// The node's work directory "<current directory>\zvwork\node<n>\", created
// with its parents.
std::string NodeWorkDirectory();
// The connected server's name (at most 15 characters); empty when the call
// gives none.
std::string ConnectedServerName();
