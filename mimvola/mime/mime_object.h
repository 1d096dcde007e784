// The MIME object behind a caller's handle: the parts of one parsed message
// and the temporary files that hold their headers and contents.
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "out_file.h"
#include "own_file.h"
#include "part.h"

namespace mimvola {

// File names in the order added, kept in one block of text: a parse adds two
// a part, and a string each took memory of its own.
class FileNames {
 public:
  void add(const char *name) {
    entries_.push_back({text_.size(), std::strlen(name)});
    text_.append(name, entries_.back().length + 1);
  }
  // Drops every entry that is name.
  void remove(std::string_view name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return view(e) == name; }),
                   entries_.end());
  }
  size_t size() const { return entries_.size(); }
  const char *operator[](size_t i) const { return text_.data() + entries_[i].start; }
  std::string_view view(size_t i) const { return view(entries_[i]); }

 private:
  struct Entry {
    size_t start, length;
  };
  std::string_view view(const Entry &e) const { return std::string_view(text_.data() + e.start, e.length); }
  std::string text_;  // each name with its terminator
  std::vector<Entry> entries_;
};

// The numbers of an object's temporary names: 1 to 0xFFFF in turn, from a
// first one apart from those of the other objects that may share its
// directory.
class TempNumbers {
 public:
  TempNumbers() = default;
  TempNumbers(const TempNumbers &) = delete;
  TempNumbers &operator=(const TempNumbers &) = delete;
  ~TempNumbers();
  uint32_t next();

 private:
  uint32_t last_ = 0;  // 0: none chosen yet
  int turn_ = -1;      // natively, the turn it holds among the objects alive
};

struct MimeObject {
  // A deque: parts are added one at a time and never move, where a vector
  // grown part by part (each some 3 KB) copied them all at every step and
  // took fresh pages for them from the system in every parse.
  std::deque<tagContentPart> parts;
  int32_t hasHtml = 0;
  std::string workPath;
  char messageCopyPath[kPathWidth] = {};
  char bodyTextPath[kPathWidth] = {};
  // The file this object put at bodyTextPath: deleted with the object only
  // while it is still that file.
  FileIdentity bodyText;

  // Files the parse holds open and every temporary file it made: a fault
  // can abandon the parse between open and close, and some temporary files
  // (the raw file of a part that is not added) stand in no part.
  std::vector<OutFile> openStreams;
  FileNames tempFiles;
  // The directory the object's files are made in and deleted from, held
  // during a parse and a destroy (HoldWorkDirectory).
  NameDirectory workDirectory;
  // For each part (same index), the boundary lines of the multiparts it
  // stands in, outermost first; a multipart's own is not among them. The
  // part record holds only the innermost one, which for a multipart is its
  // own, so the writer needs this to know which sections are still open.
  std::vector<std::vector<std::string>> sections;
  // For a part kept whole past the nesting limit (same index), the boundary
  // lines of the multiparts inside it that were still open where it ended
  // and would take their closing line: read back after the part, such a
  // line would close that one and not end the part.
  std::vector<std::vector<std::string>> openInside;

  // Closes a file of the list.
  void closeStream(OutFile stream);
  // Creates a new file "<prefix><hex number>.tmp" in workPath, never one
  // that exists (another object's in a shared directory), opens it for
  // writing (on the list) and puts its name in out (kPathWidth bytes); no file
  // with the reason as last error, out as it was. Numbers come from the
  // object's TempNumbers, so the cost stays flat in the number of files.
  // The file has no buffer: write to it through a StreamWriter.
  OutFile createTempStream(const char *prefix, char *out);
  // The same for a temporary file of a given name; no file when it exists
  // (ERROR_FILE_EXISTS) or cannot be made.
  OutFile createStream(const char *path);
  // The content file of a part whose raw file is rawPath, as createStream
  // makes it: beside the raw file, named as it is with "cnt" for the "raw"
  // that begins its name, or under a new name (createTempStream) when the
  // raw file's name does not begin so or another object has taken that
  // name. Its name in out (kPathWidth bytes), "" when none is made.
  OutFile createContentStream(const char *rawPath, char *out);
  // A new empty temporary file as createTempStream makes it, closed.
  bool makeTempName(const char *prefix, char *out);
  // Puts a closed temporary file of the object under a name of its own
  // (ReplaceEntry), after which it is no temporary file; FALSE with the
  // reason when it cannot, and the temporary file is deleted.
  bool placeTempFile(const char *temp, const char *name);
  // Deletes a closed temporary file of the object and takes it off the
  // list; the last error stays as it was.
  void discardTempFile(const char *temp);

 private:
  TempNumbers tempNumbers_;
};

// Holds the object's work directory for the span of one call.
class HoldWorkDirectory {
 public:
  explicit HoldWorkDirectory(MimeObject &object) : directory_(object.workDirectory) { directory_.hold(); }
  HoldWorkDirectory(const HoldWorkDirectory &) = delete;
  HoldWorkDirectory &operator=(const HoldWorkDirectory &) = delete;
  ~HoldWorkDirectory() { directory_.release(); }

 private:
  NameDirectory &directory_;
};

// Closes what the parse left open, deletes the object's files (the parts'
// content and raw files, the message copy, the body text, then any other
// temporary file it made) and frees it. Failed deletes are ignored.
void DestroyMimeObject(MimeObject *object);

// A new object with its work path (cut to 259 characters).
MimeObject *NewMimeObject(const char *workPath);

// Number of parts whose type is not 0.
int CountTypedParts(const MimeObject &object);

// -1 when the part is an attachment, else 0.
int PartIsAttachment(const tagContentPart &part);
// The attachment name from the part's parameters.
std::string AttachmentName(const tagContentPart &part);
// Index in parts of the n-th attachment (1-based), or -1.
int FindAttachment(const MimeObject &object, int n);
// Index in parts of the first attachment named name (ignoring case), or -1.
int FindAttachmentByName(const MimeObject &object, const char *name);

}  // namespace mimvola
