#include "core_util.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\';
#else
  return c == '\\' || c == '/';
#endif
}

void AddBackslash(char *path) {
  if (!path || !*path) return;
  const size_t length = std::strlen(path);
  const char last = path[length - 1];
  if (last == '\\' || last == ':') return;
  // A full buffer has no room for the backslash and its terminator.
  if (length + 2 > MAX_PATH) return;
  path[length] = '\\';
  path[length + 1] = '\0';
}

char *CopyWithBackslash(char *destination, const char *source) {
  if (!source) return destination;
  std::snprintf(destination, MAX_PATH, "%s", source);
  AddBackslash(destination);
  return destination;
}

BOOL CreateDirectoryTree(const char *path) {
  if (!path || !*path) {
    SetLastError(ERROR_BAD_PATHNAME);
    return FALSE;
  }
  std::string text(path);
  if (!text.empty() && text.back() == '\\') text.pop_back();
  if (text.empty()) {
    SetLastError(ERROR_BAD_PATHNAME);
    return FALSE;
  }
  const DWORD attributes = GetFileAttributesA(text.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_FILE_EXISTS);
    return TRUE;
  }
  // The text is cut at separators on the way up; the cut positions are
  // remembered so that the way down can put them back. Long paths are not
  // cut to MAX_PATH: a cut path would name another directory.
  std::vector<size_t> cuts;
  size_t end = text.size();
  while (!CreateDirectoryA(text.substr(0, end).c_str(), nullptr)) {
    size_t cut = end;
    while (cut > 0 && !IsPathSeparator(text[cut - 1])) --cut;
    if (cut == 0) return FALSE;
    end = cut - 1;
    cuts.push_back(end);
    // A leading separator ("\dir" or "/dir") leaves nothing to create.
    if (end == 0) return FALSE;
  }
  while (!cuts.empty()) {
    cuts.pop_back();
    const size_t next = cuts.empty() ? text.size() : cuts.back();
    if (!CreateDirectoryA(text.substr(0, next).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return FALSE;
  }
  return TRUE;
}

namespace {

// A reparse point (symbolic link or junction), from a find entry's
// attributes.
bool IsLink(DWORD attributes) { return attributes & FILE_ATTRIBUTE_REPARSE_POINT; }

// Removes the link itself, as a directory when it shows as one: what it
// points to stays.
BOOL RemoveLink(const char *path, DWORD attributes) {
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryA(path) : DeleteFileA(path);
}

std::string Joined(const std::string &directory, const std::string &name) {
  return !directory.empty() && IsPathSeparator(directory.back()) ? directory + name : directory + "\\" + name;
}

#ifdef _WIN32
// The path that the system resolves the name to: a link itself where the
// system opens one so (a reparse point on Windows), what it points to where
// it does not (Wine, for a link made on Linux). Empty when it cannot be had.
std::string FinalPath(const std::string &path) {
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  char buffer[2 * MAX_PATH];
  const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, 0);
  CloseHandle(handle);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}
#endif

// The path without its final separators, a root's own kept: "wp\" names the
// same entry as "wp", but with the separator the system looks through a
// link of that name.
std::string WithoutFinalSeparators(const std::string &path) {
  std::string text = path;
  while (text.size() > 1 && IsPathSeparator(text.back()) && text[text.size() - 2] != ':') text.pop_back();
  return text;
}

// Empties and removes a directory known to be its parent's own entry. A
// step that fails does not stop the walk, but its error is the result's:
// the directory's own removal would only say that it was not emptied.
BOOL RemoveOwnTree(const std::string &directory, bool deleteFiles) {
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return RemoveDirectoryA(directory.c_str());
  const OwnEntries own(directory);
  DWORD firstFailure = ERROR_SUCCESS;
  do {
    if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..")) continue;
    // What is not the directory's own stays, and so does the directory.
    if (!own.owns(entry.cFileName)) continue;
    const std::string path = Joined(directory, entry.cFileName);
    BOOL done = TRUE;
    if (IsLink(entry.dwFileAttributes)) {
      done = RemoveLink(path.c_str(), entry.dwFileAttributes);
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      done = RemoveOwnTree(path, true);
    } else if (deleteFiles) {
      done = DeleteFileA(path.c_str());
    } else {
      FindClose(find);
      SetLastError(ERROR_DIR_NOT_EMPTY);
      return FALSE;
    }
    if (!done && firstFailure == ERROR_SUCCESS) firstFailure = GetLastError();
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  if (RemoveDirectoryA(directory.c_str())) return TRUE;
  if (firstFailure != ERROR_SUCCESS) SetLastError(firstFailure);
  return FALSE;
}

}  // namespace

OwnEntries::OwnEntries(const std::string &directory) : directory_(directory) {
#ifdef _WIN32
  final_ = FinalPath(directory);
#endif
}

bool OwnEntries::owns(const std::string &name) const {
#ifdef _WIN32
  if (final_.empty()) return false;
  const std::string entry = FinalPath(Joined(directory_, name));
  return !entry.empty() && _stricmp(entry.c_str(), Joined(final_, name).c_str()) == 0;
#else
  (void)name;
  return true;
#endif
}

ListedEntry FindListedEntry(const char *path) {
  ListedEntry listed;
  if (!path) return listed;
  std::string full(GetFullPathNameA(path, 0, nullptr, nullptr), '\0');
  const DWORD length = full.empty() ? 0 : GetFullPathNameA(path, static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (length == 0 || length >= full.size()) return listed;
  full.resize(length);
  listed.path = WithoutFinalSeparators(full);
  size_t cut = listed.path.size();
  while (cut > 0 && !IsPathSeparator(listed.path[cut - 1])) --cut;
  HANDLE find = cut > 0 && cut < listed.path.size() ? FindFirstFileA(listed.path.c_str(), &listed.data)
                                                    : INVALID_HANDLE_VALUE;
  if (find == INVALID_HANDLE_VALUE) return listed;
  FindClose(find);
  listed.found = true;
  listed.own = OwnEntries(WithoutFinalSeparators(listed.path.substr(0, cut))).owns(listed.data.cFileName);
  return listed;
}

bool IsLinkEntry(const ListedEntry &entry) {
  return entry.found && (!entry.own || IsLink(entry.data.dwFileAttributes));
}

BOOL RemoveDirectoryTree(const char *directory, bool deleteFiles) {
  if (!directory) return FALSE;
  const ListedEntry listed = FindListedEntry(directory);
  if (listed.path.empty()) return RemoveDirectoryA(directory);
  if (!listed.found) return RemoveDirectoryA(listed.path.c_str());
  if (!listed.own) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (IsLink(listed.data.dwFileAttributes)) return RemoveLink(listed.path.c_str(), listed.data.dwFileAttributes);
  if (!(listed.data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return RemoveDirectoryA(listed.path.c_str());
  return RemoveOwnTree(listed.path, deleteFiles);
}

std::string PathFileName(const char *path) {
  if (!path) return std::string();
  const char *name = path;
  for (const char *p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

BOOL LocalFileExists(const char *name) {
  HANDLE file = CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return size != INVALID_FILE_SIZE;
}

void StripLineEndInPlace(char *text) {
  if (!text) return;
  size_t length = std::strlen(text);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n')) text[--length] = '\0';
}

void TrimString(std::string &text) {
  size_t first = 0;
  while (first < text.size() && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  size_t last = text.size();
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  text = text.substr(first, last - first);
}

int HeaderFieldNameLength(const char *line) { return line ? HeaderFieldNameLength(std::string_view(line)) : 0; }

int HeaderFieldNameLength(std::string_view line) {
  // One pass up to the colon: a code outside 34 to 125 (a NUL among them)
  // before it refuses the line.
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == ':') return i > 0 && std::isalnum(static_cast<unsigned char>(line[0])) ? static_cast<int>(i) : 0;
    if (c < 34 || c > 125) return 0;
  }
  return 0;
}

int CopyDateNow(char *buffer, int size, const char *format) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return GetDateFormatA(GetThreadLocale(), 0, &now, format, buffer, size);
}

std::string DateText(const char *format) {
  char buffer[50] = "";
  if (!CopyDateNow(buffer, sizeof buffer, format)) buffer[0] = '\0';
  return buffer;
}

int CopyTimeNow(char *buffer, int size, const char *format) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return GetTimeFormatA(GetThreadLocale(), 0, &now, format, buffer, size);
}

std::string TimeText(const char *format) {
  char buffer[50] = "";
  if (!CopyTimeNow(buffer, sizeof buffer, format)) buffer[0] = '\0';
  return buffer;
}

std::string DateTimeText(const char *dateFormat, const char *timeFormat) {
  return DateText(dateFormat) + " " + TimeText(timeFormat);
}
