#include "path_util.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Compares exactly n characters and does not stop at a terminator, so both texts must have that
// many. The casts are needed because toupper is undefined for the negative values that a plain
// char can hold.
bool equalNoCase(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The sizes are compared first, which keeps equalNoCase inside both strings.
bool sameNoCase(const std::string &a, const std::string &b) {
  return a.size() == b.size() && equalNoCase(a.c_str(), b.c_str(), a.size());
}

// snprintf cuts a text that is too long and still writes the terminator: a directory of 300
// characters is kept as its first 255.
void copyField(char *field, size_t size, const std::string &text) { std::snprintf(field, size, "%s", text.c_str()); }

// The buffer must hold MAX_PATH characters however short the text is; a longer text is cut to fit.
// Callers pass a newly built string, so the buffer may be the very memory that the path was read
// from.
char *copyOut(char *buffer, const std::string &text) {
  std::snprintf(buffer, MAX_PATH, "%s", text.c_str());
  return buffer;
}

// _makepath: drive + dir (with a separator added) + name + "." + extension.
std::string joinPath(const char *drive, const char *dir, const char *name, const char *extension) {
  std::string path = drive ? drive : "";
  if (dir && *dir) {
    path += dir;
    // dir is not empty here, so back() is valid. Either kind of separator counts as an ending, and
    // no second one is added.
    if (!isSeparator(path.back())) path += '\\';
  }
  if (name) path += name;
  // A null or empty extension adds nothing, not even the dot, which is how the extension changers
  // remove one. "txt" and ".txt" both end up as ".txt".
  if (extension && *extension) {
    if (*extension != '.') path += '.';
    path += extension;
  }
  return path;
}

std::string currentDirectory() {
  char buffer[MAX_PATH] = "";
  const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // When the buffer is too small the call returns the size it would need, so a length at or above
  // the buffer's size means that no usable path was written.
  if (length == 0 || length >= sizeof buffer) return std::string();
  return buffer;
}

// The full path, and in nameAt where its file-name part starts (its length
// when it has none); empty when it cannot be formed.
std::string fullPath(const char *path, size_t *nameAt) {
  char buffer[MAX_PATH];
  // Stays null for a path that ends in a separator, such as "C:\in\"; nameAt then becomes the
  // whole length and the file-name part is empty.
  char *part = nullptr;
  const DWORD length = GetFullPathNameA(path, sizeof buffer, buffer, &part);
  // nameAt is not written on this way out, so callers set it to 0 beforehand.
  if (length == 0 || length >= sizeof buffer) return std::string();
  *nameAt = part ? static_cast<size_t>(part - buffer) : length;
  return std::string(buffer, length);
}

}  // namespace

void AddBackslashString(std::string &path) {
  // An empty path stays empty, since a lone "\" would turn "here" into the root. "C:" also stays
  // as it is, because "C:name" is relative to that drive's current directory and "C:\name" is not.
  if (path.empty() || path.back() == '\\' || path.back() == ':') return;
  path += '\\';
}

// Takes the drive, the directory and the extension off in turn; what remains is the name.
// "C:\in\a.tar.gz" gives "C:", "\in\", "a.tar" and ".gz". The record is cleared before the null
// check, so a caller that ignores the result still reads empty fields.
BOOL SplitPath(const char *path, PathParts *parts) {
  std::memset(parts, 0, sizeof *parts);
  if (!path) return FALSE;
  std::string rest(path);
  // Only a colon at index 1 makes a drive. "zv:\a\b.txt" has it at index 2, so its drive is empty
  // and its directory is "zv:\a\".
  if (rest.size() >= 2 && rest[1] == ':') {
    copyField(parts->drive, sizeof parts->drive, rest.substr(0, 2));
    rest = rest.substr(2);
  }
  const size_t lastSeparator = rest.find_last_of("\\/");
  if (lastSeparator != std::string::npos) {
    copyField(parts->dir, sizeof parts->dir, rest.substr(0, lastSeparator + 1));
    rest = rest.substr(lastSeparator + 1);
  }
  // The directory is already gone, so a dot in a directory name cannot be taken for the
  // extension's. A name such as ".profile" is all extension and leaves an empty name.
  const size_t dot = rest.rfind('.');
  if (dot != std::string::npos) {
    copyField(parts->ext, sizeof parts->ext, rest.substr(dot));
    rest = rest.substr(0, dot);
  }
  copyField(parts->name, sizeof parts->name, rest);
  return TRUE;
}

std::string PathDrive(const char *path) {
  PathParts parts;
  if (!SplitPath(path, &parts)) return std::string();
  return parts.drive;
}

std::string GetPathFileName(const char *path, BOOL dropExtension) {
  PathParts parts;
  if (!SplitPath(path, &parts)) return std::string();
  return dropExtension ? std::string(parts.name) : std::string(parts.name) + parts.ext;
}

char *CopyPathFileName(const char *path, char *buffer) {
  return path ? copyOut(buffer, GetPathFileName(path, FALSE)) : buffer;
}

std::string PathFileTitle(const char *path) { return GetPathFileName(path, TRUE); }

char *CopyPathFileTitle(const char *path, char *buffer) {
  return path ? copyOut(buffer, GetPathFileName(path, TRUE)) : buffer;
}

std::string GetPathDirectory(const char *path, BOOL dropDrive) {
  PathParts parts;
  if (!SplitPath(path, &parts)) return std::string();
  return dropDrive ? std::string(parts.dir) : std::string(parts.drive) + parts.dir;
}

std::string PathDirectory(const char *path) { return GetPathDirectory(path, FALSE); }

char *CopyPathDirectory(const char *path, char *buffer) {
  return path ? copyOut(buffer, GetPathDirectory(path, FALSE)) : buffer;
}

std::string PathDirectoryNoDrive(const char *path) { return GetPathDirectory(path, TRUE); }

char *CopyPathDirectoryNoDrive(const char *path, char *buffer) {
  return path ? copyOut(buffer, GetPathDirectory(path, TRUE)) : buffer;
}

std::string PathExtension(const char *path) {
  PathParts parts;
  // ext begins with its dot, so the text proper starts at index 1; an empty ext has nothing to
  // step over and is handled first.
  if (!SplitPath(path, &parts) || !parts.ext[0]) return std::string();
  return parts.ext + 1;
}

char *CopyPathExtension(const char *path, char *buffer) { return path ? copyOut(buffer, PathExtension(path)) : buffer; }

BOOL FindExtensionDot(const char *path, int *index) {
  *index = -1;
  if (!path) return FALSE;
  // Walks back from the end and gives up at the first separator: "a.b\c" has no extension dot,
  // while "a.b\c.d" gives index 5.
  for (int i = static_cast<int>(std::strlen(path)) - 1; i >= 0; --i) {
    if (isSeparator(path[i])) return FALSE;
    if (path[i] == '.') {
      *index = i;
      return TRUE;
    }
  }
  return FALSE;
}

// A null path leaves output as it was. A null or empty extension removes the one that path has.
char *ChangeExtension(char *output, const char *path, const char *extension) {
  PathParts parts;
  if (!SplitPath(path, &parts)) return output;
  return copyOut(output, joinPath(parts.drive, parts.dir, parts.name, extension));
}

char *ChangeExtensionInPlace(char *path, const char *extension) {
  // path is both source and target, so the new name is built here first. The caller's buffer needs
  // room for MAX_PATH characters, as the name may grow.
  char result[MAX_PATH];
  ChangeExtension(result, path, extension);
  std::strcpy(path, result);
  return path;
}

void ChangeExtensionString(std::string &path, const char *extension) {
  PathParts parts;
  SplitPath(path.c_str(), &parts);
  path = joinPath(parts.drive, parts.dir, parts.name, extension);
}

std::string MakePathString(const char *directory, const char *name, const char *extension) {
  char withBackslash[MAX_PATH] = "";
  CopyWithBackslash(withBackslash, directory);
  PathParts parts;
  // Only the drive and directory of this split are used below; the file name comes from the name
  // argument.
  SplitPath(withBackslash, &parts);
  std::string file(name ? name : "");
  if (!file.empty() && isSeparator(file[0])) file.erase(0, 1);
  // Null keeps the name's own extension, while an empty text drops it: "a.txt" with "bak" gives
  // "a.bak", with "" it gives "a".
  if (extension) {
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos) file.erase(dot);
  }
  std::string path = joinPath(parts.drive, parts.dir, file.c_str(), extension);
  // "zv:" is neither a drive nor a directory to the splitter.
  if (directory && std::strlen(directory) == 3 && equalNoCase(directory, "zv:", 3)) path = directory + path;
  return path;
}

char *MakePath(char *output, const char *directory, const char *name, const char *extension) {
  return copyOut(output, MakePathString(directory, name, extension));
}

// Works in place: the separators become terminators and positions point into path, so the buffer
// must outlive them and must not be reallocated. "\a\b\" has three separators, giving the
// positions "a", "b" and "" and a count of 2; the text after the last separator is not counted.
void SplitPathComponents(char *path, std::vector<char *> &positions, int *count) {
  positions.clear();
  int separators = 0;
  for (char *p = path; *p; ++p) {
    if (!isSeparator(*p)) continue;
    *p = '\0';
    positions.push_back(p + 1);
    ++separators;
  }
  *count = separators - 1;
}

// Drops the leading directories that both paths share, climbs once for each one left in the base
// and then goes down into the target's. From C:\a\b\x.txt to C:\a\c\y.txt one directory is shared,
// one is climbed and "c" is entered, which gives ".\..\c\y.txt".
std::string RelativePath(const std::string &base, const std::string &target) {
  const std::string from = base.empty() ? currentDirectory() : base;
  if (!sameNoCase(PathDrive(from.c_str()), PathDrive(target.c_str()))) return target;
  // These strings are cut in place and the part pointers refer to them, so they must stay alive
  // and unchanged until the result is built.
  std::string baseDir = PathDirectoryNoDrive(from.c_str()), targetDir = PathDirectoryNoDrive(target.c_str());
  std::vector<char *> baseParts, targetParts;
  int baseCount = 0, targetCount = 0;
  SplitPathComponents(&baseDir[0], baseParts, &baseCount);
  SplitPathComponents(&targetDir[0], targetParts, &targetCount);
  // Components are counted from the first separator on: a leading one makes
  // no component of its own.
  const size_t baseN = baseCount > 0 ? static_cast<size_t>(baseCount) : 0;
  // A path without separators has a count of -1, which would become a huge number if it were
  // converted to size_t directly.
  const size_t targetN = targetCount > 0 ? static_cast<size_t>(targetCount) : 0;
  size_t common = 0;
  while (common < baseN && common < targetN && sameNoCase(baseParts[common], targetParts[common])) ++common;
  std::string result = ".\\";
  for (size_t i = common; i < baseN; ++i) result += "..\\";
  for (size_t i = common; i < targetN; ++i) result += std::string(targetParts[i]) + "\\";
  return result + PathFileName(target.c_str());
}

char *PathBelow(const char *base, const char *path, char *output) {
  std::string from = base && *base ? base : currentDirectory();
  // With the separator at its end, base C:\a is split into the directory "\a\", so C:\ab\f.txt
  // does not pass as lying below it.
  AddBackslashString(from);
  PathParts baseParts, pathParts;
  SplitPath(from.c_str(), &baseParts);
  SplitPath(path, &pathParts);
  // The length test in the condition must come before equalNoCase, which would otherwise read past
  // a shorter directory.
  const size_t length = std::strlen(baseParts.dir);
  if (!sameNoCase(baseParts.drive, pathParts.drive) || std::strlen(pathParts.dir) < length ||
      !equalNoCase(pathParts.dir, baseParts.dir, length))
    return copyOut(output, path ? path : "");
  // Skips the shared directory: with base "\a\" of length 3, "\a\sub\" leaves "sub\", and name and
  // extension follow.
  return copyOut(output, std::string(pathParts.dir + length) + pathParts.name + pathParts.ext);
}

char *CutAtBackslashes(char *destination, const char *source, size_t maximum) {
  // Without room for even a terminator nothing may be written.
  if (maximum == 0) return destination;
  std::snprintf(destination, maximum, "%s", source);
  char *second = nullptr;
  for (char *p = destination; *p; ++p) {
    if (*p != '\\') continue;
    *p = '\0';
    // Remembers the start of the text after the first "\": "a\b\c" returns "b", and "\a" returns
    // "a". The later components stay in destination behind their terminators.
    if (!second) second = p + 1;
  }
  return second ? second : destination;
}

char *ToForwardSlashes(char *text) {
  // Changes the text in place without altering its length; a null text skips the loop and is
  // returned as null.
  for (char *p = text; p && *p; ++p)
    if (*p == '\\') *p = '/';
  return text;
}

char *ToBackslashes(char *text) {
  for (char *p = text; p && *p; ++p)
    if (*p == '/') *p = '\\';
  return text;
}

void DeleteFilesByMask(const char *mask) {
  if (!mask) return;
  std::string prefix = PathDirectory(mask);
  AddBackslashString(prefix);
  const std::string directory = prefix.empty() ? std::string(".") : prefix;
  // Through a directory that is a link every name is another directory's.
  if (IsLinkEntry(FindListedEntry(directory.c_str()))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return;
  }
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA(mask, &entry);
  if (find == INVALID_HANDLE_VALUE) return;
  // A link that shows as a plain file is not deleted: that would delete
  // what it points to.
  const OwnEntries own(directory);
  do {
    if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, "..")) continue;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (!own.owns(entry.cFileName)) continue;
    DeleteFileA((prefix + entry.cFileName).c_str());
  } while (FindNextFileA(find, &entry));
  FindClose(find);
}

// Reports the first match only, so a path with wildcards succeeds when at least one entry fits.
// The search handle is closed at once; data keeps the entry found.
BOOL FindEntry(const char *path, WIN32_FIND_DATAA *data) {
  if (!path) return FALSE;
  HANDLE find = FindFirstFileA(path, data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  return TRUE;
}

DWORD IsDirectoryPath(const char *path) {
  if (!path || !*path) return TRUE;
  std::string probe(path);
  // "C:\in" is looked up as "C:\in\.", an entry that only a directory has. FindFirstFileA does not
  // accept a name that ends in a backslash, hence the added dot.
  AddBackslashString(probe);
  probe += '.';
  WIN32_FIND_DATAA data;
  if (!FindEntry(probe.c_str(), &data)) return 0;
  // This is the attribute bit itself and not 1, so test it for nonzero and do not compare it with
  // TRUE.
  return data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
}

BOOL IsExistingFile(const char *path) {
  WIN32_FIND_DATAA data;
  if (!path || !FindEntry(path, &data)) return FALSE;
  // FindEntry also succeeds for directories, so those are ruled out by a second lookup.
  return !IsDirectoryPath(path);
}

BOOL IsExistingFileIn(const char *directory, const char *name) {
  return IsExistingFile(MakePathString(directory, name, nullptr).c_str());
}

BOOL LocalFileSize(const char *name, DWORD *size) {
  *size = 0;
  // An access of 0 asks for no right to read or write, which is enough to query the size.
  HANDLE file = CreateFileA(name, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  *size = GetFileSize(file, nullptr);
  CloseHandle(file);
  return TRUE;
}

std::string FullPathFileName(const char *path) {
  size_t nameAt = 0;
  const std::string full = fullPath(path, &nameAt);
  // substr throws for a start beyond the end, so the position is limited to the size.
  return full.substr(std::min(nameAt, full.size()));
}

std::string FullPathDirectory(const char *path) {
  size_t nameAt = 0;
  const std::string full = fullPath(path, &nameAt);
  // No file-name part was found, or no full path could be formed; both give an empty directory.
  if (nameAt >= full.size()) return std::string();
  return full.substr(0, nameAt);
}

std::string FullPathExtension(const char *path) {
  const std::string name = FullPathFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string ExpandPathVariables(const char *text) {
  std::string result(text ? text : "");
  // Each round replaces one name everywhere; values that bring references of
  // their own could go on for ever, so the rounds are bounded.
  for (int round = 0;; ++round) {
    const size_t open = result.find("$(");
    if (open == std::string::npos) break;
    // Checked only when a reference is still left, so a text that is fully resolved by 64
    // replacements is accepted.
    if (round == 64) return std::string();
    const size_t close = result.find(')', open + 2);
    if (close == std::string::npos) return std::string();
    const std::string reference = result.substr(open, close + 1 - open);
    // The name lies between the two marks: for "$(TMP)" at 0 the closing mark is at 5, so 3
    // characters are taken from index 2.
    const char *value = std::getenv(result.substr(open + 2, close - open - 2).c_str());
    if (!value) return std::string();
    // The search goes on behind the inserted value. A value that contains its own reference would
    // otherwise be replaced within this loop without end; so it waits for the next round, where
    // the limit applies.
    for (size_t at = result.find(reference); at != std::string::npos; at = result.find(reference, at + std::strlen(value)))
      result.replace(at, reference.size(), value);
  }
  if (result.empty()) return std::string();
  size_t nameAt = 0;
  return fullPath(result.c_str(), &nameAt);
}

BOOL ExpandPathVariablesTo(const char *text, std::string &out) {
  out = ExpandPathVariables(text);
  return !out.empty();
}

std::string ComputerName() {
  char buffer[256] = {};
  DWORD size = sizeof buffer;
  if (!GetComputerNameA(buffer, &size)) buffer[0] = '\0';
  return buffer;
}

std::string CommandLineArguments() {
  const char *line = GetCommandLineA();
  const char *blank = line ? std::strchr(line, ' ') : nullptr;
  return blank ? blank + 1 : "";
}
