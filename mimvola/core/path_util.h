// Local path names: building and splitting, extensions, relative paths,
// deleting by mask, "$(NAME)" environment references, and queries about
// local files. "zv:" names belong to the file layer (MakePath alone keeps a
// bare "zv:" directory). Buffer forms write into a caller's buffer of at
// least MAX_PATH (260) characters and return it; a null path leaves the
// buffer untouched. Paths compare without regard to case.
#pragma once

#include <string>
#include <vector>

#include "core_util.h"
#include "zvwin.h"

struct PathParts {
  char drive[3];  // "C:"
  char dir[256];  // "\dir\sub\", with its separators
  char name[256];
  char ext[256];  // ".txt", with its dot
};

void AddBackslashString(std::string &path);
// FALSE for a null path (the record stays zeroed).
BOOL SplitPath(const char *path, PathParts *parts);
std::string PathDrive(const char *path);
std::string GetPathFileName(const char *path, BOOL dropExtension);
char *CopyPathFileName(const char *path, char *buffer);
std::string PathFileTitle(const char *path);
char *CopyPathFileTitle(const char *path, char *buffer);
// Drive and directory with the trailing separator ("C:\in\"), or without
// the drive ("\in\").
std::string GetPathDirectory(const char *path, BOOL dropDrive);
std::string PathDirectory(const char *path);
char *CopyPathDirectory(const char *path, char *buffer);
std::string PathDirectoryNoDrive(const char *path);
char *CopyPathDirectoryNoDrive(const char *path, char *buffer);
// Without the dot; empty when there is none.
std::string PathExtension(const char *path);
char *CopyPathExtension(const char *path, char *buffer);
// The last "." after the last separator; FALSE and -1 when there is none.
BOOL FindExtensionDot(const char *path, int *index);
// Drive, directory and name of path with the extension given (a dot is
// added when it lacks one).
char *ChangeExtension(char *output, const char *path, const char *extension);
char *ChangeExtensionInPlace(char *path, const char *extension);
void ChangeExtensionString(std::string &path, const char *extension);
// directory + name (one leading separator dropped; its own extension dropped
// when extension is given) + extension.
char *MakePath(char *output, const char *directory, const char *name, const char *extension);
std::string MakePathString(const char *directory, const char *name, const char *extension);
// ".\..\c\y.txt": from the base's directory to the target (the target
// unchanged on another drive). An empty base is the current directory.
std::string RelativePath(const std::string &base, const std::string &target);
// The path below base ("sub\f.txt" for C:\a\ and C:\a\sub\f.txt), or the
// path unchanged when it is not below.
char *PathBelow(const char *base, const char *path, char *output);
// Cuts the path at every separator; positions get the text after each one.
// count: separators - 1 (\a\b\ gives a and b), -1 for a path without any.
void SplitPathComponents(char *path, std::vector<char *> &positions, int *count);
// Copies at most maximum - 1 characters (and a terminator), cuts the copy at
// every "\" and returns its second component (the copy without a "\").
char *CutAtBackslashes(char *destination, const char *source, size_t maximum);
char *ToForwardSlashes(char *text);
char *ToBackslashes(char *text);

// Deletes the files (not directories) that match the mask; no result. A
// mask whose directory is a link (IsLinkEntry) deletes nothing, with last
// error ERROR_ACCESS_DENIED.
void DeleteFilesByMask(const char *mask);
BOOL FindEntry(const char *path, WIN32_FIND_DATAA *data);
// Nonzero when the path names an existing directory; null or empty: TRUE.
DWORD IsDirectoryPath(const char *path);
BOOL IsExistingFile(const char *path);
BOOL IsExistingFileIn(const char *directory, const char *name);
// The low 32 bits of the size; FALSE (size 0) when the file cannot be opened.
BOOL LocalFileSize(const char *name, DWORD *size);
// Parts of the full path (GetFullPathNameA); empty when it has none.
std::string FullPathFileName(const char *path);
std::string FullPathDirectory(const char *path);
std::string FullPathExtension(const char *path);
// Replaces "$(NAME)" by the environment's NAME, then makes the text a full
// path; empty for an unset name, a "$(" without ")", or references that
// keep producing references.
std::string ExpandPathVariables(const char *text);
BOOL ExpandPathVariablesTo(const char *text, std::string &out);
std::string ComputerName();
// The command line after its first blank; empty without a blank.
std::string CommandLineArguments();
