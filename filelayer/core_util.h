// Utility routines that the MIME object, the parser, the file layer, the
// copy engine, the fault report and the notifications call: path and
// directory helpers, the local-file test, line and field helpers, and the
// current date and time as locale texts. php_zvgate compiles this file too
// (for LocalFileExists), together with server_file, file_copy and file_time.
//
// Texts are ANSI and NUL-terminated; "in place" routines change the caller's
// buffer. Path buffers are MAX_PATH (260) characters.
#pragma once

#include <string>
#include <string_view>

#include "zvwin.h"

// True for a character that separates path components here: "\" (and "/"
// on Linux, where "\" names are read with "/").
bool IsPathSeparator(char c);

// Ends the path with "\" unless it is empty or ends with "\" or ":". A null
// path, and one that fills its MAX_PATH buffer (259 characters), is left
// alone.
void AddBackslash(char *path);
// Copies source into destination (MAX_PATH bytes) and applies AddBackslash to
// the copy. A null source leaves the destination untouched.
char *CopyWithBackslash(char *destination, const char *source);

// Creates the directory and every missing parent. TRUE when the directory
// exists at the end: with last error 80 (ERROR_FILE_EXISTS) when it already
// existed. A null or empty path: FALSE with 161 (ERROR_BAD_PATHNAME).
BOOL CreateDirectoryTree(const char *path);
// The entries of one directory told from names that links show in it. Wine
// shows a symbolic link made on Linux as a plain file or directory (a link
// to a directory with or without the reparse bit), and a delete or a
// removal by such a name reaches what it points to. An entry is the
// directory's own when the system resolves its name to the directory's own
// final path and that name; on Linux every link shows as one, and every name
// is the directory's own.
class OwnEntries {
 public:
  explicit OwnEntries(const std::string &directory);
  bool owns(const std::string &name) const;

 private:
  std::string directory_, final_;
};

// The entry that a path names as its parent directory lists it. path: the
// full path without final separators, empty when it cannot be had. found:
// the parent lists the entry (data); a root has none. own: it is the
// parent's own entry (OwnEntries).
struct ListedEntry {
  std::string path;
  WIN32_FIND_DATAA data{};
  bool found = false, own = false;
};
ListedEntry FindListedEntry(const char *path);
// True for an entry found that is a link, junction or other reparse point,
// or a name that is not its parent's own: what is reached through it belongs
// to another directory.
bool IsLinkEntry(const ListedEntry &entry);

// Deletes the directory with its subdirectories and every file they hold;
// the directory's own files only with deleteFiles, else the first one met
// ends the walk with FALSE (ERROR_DIR_NOT_EMPTY). Other failures are skipped
// (a read-only file stays, and so do the directories above it); TRUE when
// the directory is gone, else FALSE with the error of the first step that
// failed (a delete's, a removal's), or else of the directory's own removal.
// A final separator changes nothing. A link, junction or other reparse
// point met on the way (or given) is removed itself, never entered; a name
// that is not its directory's own entry (OwnEntries) is never handed to a
// delete call: it stays, and the result is FALSE (ERROR_DIR_NOT_EMPTY; a
// directory given so: ERROR_ACCESS_DENIED).
BOOL RemoveDirectoryTree(const char *directory, bool deleteFiles = true);
// The name with its extension: report.txt from C:\in\report.txt.
std::string PathFileName(const char *path);
// TRUE when the name opens (with no access, shared reading and writing) as
// an existing file; a directory gives FALSE.
BOOL LocalFileExists(const char *name);

// Removes every CR and LF at the end of the text.
void StripLineEndInPlace(char *text);
// Removes leading and trailing white space (isspace).
void TrimString(std::string &text);
// Length of the field name when the line opens a header field ("Subject: x"
// gives 7), else 0: the name is at least one character before the first
// ":", starts with a letter or digit, and holds only codes 34 to 125.
int HeaderFieldNameLength(const char *line);
// The same for a line held as a view: it ends at its first NUL, as its text
// would.
int HeaderFieldNameLength(std::string_view line);

// The current local date (time) formatted in the thread locale with the
// picture given, or the locale's short date (its time format) when the
// picture is null. The Copy forms return GetDateFormatA's (GetTimeFormatA's)
// result: characters written with the terminator, 0 on failure.
int CopyDateNow(char *buffer, int size, const char *format);
std::string DateText(const char *format);
int CopyTimeNow(char *buffer, int size, const char *format);
std::string TimeText(const char *format);
// DateText(dateFormat) + " " + TimeText(timeFormat), each from its own
// reading of the clock.
std::string DateTimeText(const char *dateFormat, const char *timeFormat);
