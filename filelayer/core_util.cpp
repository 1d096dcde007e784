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

// A reparse point (symbolic link or junction), from a find entry's or
// GetFileAttributesA's attributes.
bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Removes the link itself, as a directory when it shows as one: what it
// points to stays.
BOOL RemoveLink(const char *path, DWORD attributes) {
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? RemoveDirectoryA(path) : DeleteFileA(path);
}

#ifdef _WIN32
// The path that the system resolves the name to, links included; empty
// when it cannot be had.
std::string FinalPath(const std::string &path, DWORD flags) {
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::string();
  char buffer[2 * MAX_PATH];
  const DWORD length = GetFinalPathNameByHandleA(handle, buffer, sizeof buffer, 0);
  CloseHandle(handle);
  return length > 0 && length < sizeof buffer ? std::string(buffer, length) : std::string();
}
#endif

// Deletes a directory's own files by name. A link to a file can show as a
// plain file (Wine shows a link made on Linux so, and deleting it there
// deletes what it points to): a name is deleted only when it resolves to
// the directory and that name, else FALSE (5) and both stay.
class OwnFiles {
 public:
  explicit OwnFiles(const std::string &directory) : directory_(directory) {
#ifdef _WIN32
    resolved_ = FinalPath(directory, FILE_FLAG_BACKUP_SEMANTICS);
#endif
  }

  BOOL remove(const char *name) const {
    const std::string path = directory_ + "\\" + name;
#ifdef _WIN32
    const std::string file = FinalPath(path, 0);
    if (!file.empty() && !resolved_.empty() && _stricmp(file.c_str(), (resolved_ + "\\" + name).c_str()) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
#endif
    return DeleteFileA(path.c_str());
  }

 private:
  std::string directory_, resolved_;
};

}  // namespace

BOOL RemoveDirectoryTree(const char *directory, bool deleteFiles) {
  if (!directory) return FALSE;
  const DWORD attributes = GetFileAttributesA(directory);
  if (IsLink(attributes)) return RemoveLink(directory, attributes);
  const std::string base(directory);
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA((base + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return RemoveDirectoryA(directory);
  const OwnFiles files(base);
  do {
    if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..")) continue;
    const std::string path = base + "\\" + entry.cFileName;
    if (IsLink(entry.dwFileAttributes)) {
      RemoveLink(path.c_str(), entry.dwFileAttributes);
    } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveDirectoryTree(path.c_str(), true);
    } else if (deleteFiles) {
      files.remove(entry.cFileName);
    } else {
      FindClose(find);
      return FALSE;
    }
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return RemoveDirectoryA(directory);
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

int HeaderFieldNameLength(const char *line) {
  if (!line || !*line) return 0;
  const char *colon = std::strchr(line, ':');
  if (!colon || colon == line) return 0;
  if (!std::isalnum(static_cast<unsigned char>(line[0]))) return 0;
  for (const char *p = line; p < colon; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 34 || c > 125) return 0;
  }
  return static_cast<int>(colon - line);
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
