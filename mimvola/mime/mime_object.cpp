#include "mime_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "core_util.h"
#include "text.h"
#include "zvwin.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace mimvola {

void CopyField(char *field, size_t width, const char *text) {
  if (!width) return;
  const size_t n = text ? strnlen(text, width - 1) : 0;
  if (n) std::memcpy(field, text, n);
  field[n] = '\0';
}

void MimeObject::closeStream(OutFile stream) {
  auto it = std::find(openStreams.begin(), openStreams.end(), stream);
  if (it != openStreams.end()) openStreams.erase(it);
  stream.close();
}

namespace {

constexpr uint32_t kTempNumbers = 0xFFFF;  // the names hold 16 bits; 0 is not one
// How far apart the first numbers of two objects lie.
constexpr uint32_t kObjectStride = 7919;

#ifdef _WIN32
// On Windows the name of a deleted file stays taken while another program (a
// virus scanner, an indexer) still holds the file open, and no file can be
// made under it then (access denied, not "exists"): each object starts at
// numbers of its own, apart from those of the objects made before it in this
// process and, through the clock, in other processes.
uint32_t FirstTempNumber(int &) {
  static std::atomic<uint32_t> objects{0};
  return (GetTickCount() * 40503u + objects.fetch_add(1) * kObjectStride) & 0xFFFF;
}

void GiveBackTurn(int) {}
#else
// Natively the name of a deleted file is free at once. An object takes the
// first of 64 turns that no object alive holds and starts at that turn's
// numbers, counted from a start of the process's own (through the clock apart
// from other processes'): objects made one after another name their files
// alike, and the file system finds such a name where it last looked it up
// instead of searching the directory for a new one (on disk some 5% of a
// small-parts parse). With every turn held, numbers past them.
std::atomic<uint64_t> turnsHeld{0};

uint32_t FirstTempNumber(int &turn) {
  static const uint32_t start = GetTickCount() * 40503u;
  static std::atomic<uint32_t> pastTurns{64};
  uint64_t held = turnsHeld.load();
  do {
    if (~held == 0) {
      turn = -1;
      return (start + pastTurns.fetch_add(1) * kObjectStride) & 0xFFFF;
    }
    turn = __builtin_ctzll(~held);
  } while (!turnsHeld.compare_exchange_weak(held, held | uint64_t{1} << turn));
  return (start + static_cast<uint32_t>(turn) * kObjectStride) & 0xFFFF;
}

void GiveBackTurn(int turn) {
  if (turn >= 0) turnsHeld.fetch_and(~(uint64_t{1} << turn));
}
#endif

}  // namespace

TempNumbers::~TempNumbers() { GiveBackTurn(turn_); }

uint32_t TempNumbers::next() {
  if (!last_) last_ = FirstTempNumber(turn_);
  last_ = last_ % kTempNumbers + 1;
  return last_;
}

OutFile MimeObject::createStream(const char *path) {
  OutFile stream = OutFile::CreateNew(path, workDirectory);
  if (!stream) return stream;
  tempFiles.add(path);
  openStreams.push_back(stream);
  return stream;
}

OutFile MimeObject::createTempStream(const char *prefix, char *out) {
  char name[MAX_PATH + 1];
  for (uint32_t tries = 0; tries < kTempNumbers; ++tries) {
    if (GetTempFileNameA(workPath.c_str(), prefix, tempNumbers_.next(), name) == 0) return OutFile();
    if (OutFile stream = createStream(name)) {
      CopyField(out, kPathWidth, name);
      return stream;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return OutFile();
  }
  SetLastError(ERROR_FILE_EXISTS);
  return OutFile();
}

namespace {

// The name beside a raw file: the same with "cnt" for the "raw" that begins
// its file name; false when it does not begin so.
bool ContentNameBesideRaw(const char *rawPath, char *name) {
  const size_t length = strnlen(rawPath, kPathWidth - 1);
  size_t at = length;
  while (at && !IsPathSeparator(rawPath[at - 1])) --at;
  if (length - at < 3 || std::memcmp(rawPath + at, "raw", 3) != 0) return false;
  std::memcpy(name, rawPath, length);
  std::memcpy(name + at, "cnt", 3);
  name[length] = '\0';
  return true;
}

}  // namespace

OutFile MimeObject::createContentStream(const char *rawPath, char *out) {
  char beside[kPathWidth];
  if (ContentNameBesideRaw(rawPath, beside))
    if (OutFile stream = createStream(beside)) {
      CopyField(out, kPathWidth, beside);
      return stream;
    }
  *out = '\0';
  return createTempStream("cnt", out);
}

bool MimeObject::makeTempName(const char *prefix, char *out) {
  OutFile stream = createTempStream(prefix, out);
  if (!stream) return false;
  closeStream(stream);
  return true;
}

bool MimeObject::placeTempFile(const char *temp, const char *name) {
  const bool placed = ReplaceEntry(temp, name) != FALSE;
  if (placed)
    tempFiles.remove(temp);
  else
    discardTempFile(temp);
  return placed;
}

void MimeObject::discardTempFile(const char *temp) {
  const DWORD error = GetLastError();
  DeleteFileA(temp);
  tempFiles.remove(temp);
  SetLastError(error);
}

MimeObject *NewMimeObject(const char *workPath) {
  auto *object = new MimeObject;
  object->workPath = std::string(workPath ? workPath : "").substr(0, kPathWidth - 1);
  return object;
}

namespace {

// Deletes a file the object created new. Natively a plain unlink: the
// object's own file is a plain writable file, so the probe DeleteFileA makes
// to refuse a directory or a read-only file as Windows does (a system call
// more for every file) finds nothing; unlink never follows a link.
void DeleteOwnFile(const char *path, NameDirectory &directory) {
#ifdef _WIN32
  (void)directory;
  DeleteFileA(path);
#else
  const NameDirectory::Place place = directory.placeOf(path);
  unlinkat(place.directory, place.name, 0);
#endif
}

// The object's own file names, each to be taken once: an open-addressed
// table of their indexes, so that the lookups copy no name and take no
// memory name by name.
class OwnNames {
 public:
  explicit OwnNames(const FileNames &names) : names_(names) {
    size_t size = 16;
    while (size < 2 * names.size()) size *= 2;
    slots_.assign(size, kEmpty);
    taken_.assign(names.size(), false);
    for (uint32_t i = 0; i < names.size(); ++i) {
      uint32_t &slot = slots_[find(names.view(i))];
      if (slot == kEmpty) slot = i;
    }
  }
  // True when name is one of them and was not taken yet.
  bool take(std::string_view name) {
    const uint32_t index = slots_[find(name)];
    if (index == kEmpty || taken_[index]) return false;
    taken_[index] = true;
    return true;
  }

 private:
  static constexpr uint32_t kEmpty = UINT32_MAX;
  // The names lie in one directory and differ in their last characters
  // (prefix and number): those are hash enough.
  static uint32_t HashOf(std::string_view name) {
    uint32_t hash = 2166136261u;
    for (size_t i = name.size() > 12 ? name.size() - 12 : 0; i < name.size(); ++i)
      hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
    return hash;
  }
  // The slot that holds name, or the empty one where it would go.
  size_t find(std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    size_t at = HashOf(name) & mask;
    while (slots_[at] != kEmpty && names_.view(slots_[at]) != name) at = (at + 1) & mask;
    return at;
  }
  const FileNames &names_;
  std::vector<uint32_t> slots_;
  std::vector<bool> taken_;
};

}  // namespace

void DestroyMimeObject(MimeObject *object) {
  if (!object) return;
  for (OutFile &stream : object->openStreams) stream.close();
  object->openStreams.clear();
  {
    // Each name once: the object's own files, and any other a part names.
    OwnNames own(object->tempFiles);
    const HoldWorkDirectory hold(*object);
    NameDirectory &directory = object->workDirectory;
    std::unordered_set<std::string> others;
    auto remove = [&](const char *path) {
      if (!path || !*path) return;
      if (own.take(path))
        DeleteOwnFile(path, directory);
      else if (others.insert(path).second)
        DeleteFileA(path);
    };
    for (const auto &part : object->parts) {
      remove(part.contentPath);
      remove(part.rawPath);
    }
    remove(object->messageCopyPath);
    if (*object->bodyTextPath) DeleteIfSameFile(object->bodyTextPath, object->bodyText);
    const FileNames &names = object->tempFiles;
    for (size_t i = 0; i < names.size(); ++i)
      if (own.take(names.view(i))) DeleteOwnFile(names[i], directory);
  }
  delete object;
}

int CountTypedParts(const MimeObject &object) {
  return static_cast<int>(
      std::count_if(object.parts.begin(), object.parts.end(), [](const tagContentPart &p) { return p.type != 0; }));
}

namespace {
std::string Lowered(std::string_view text) {
  std::string s(text);
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// The part may be a caller's record: each field is read within its width.
int PartIsAttachment(const tagContentPart &part) {
  if (Lowered(FieldText(part.params)).find("name=") == std::string::npos) return 0;
  const std::string disposition = Lowered(FieldText(part.disposition));
  if (disposition.find("attachment;") != std::string::npos || disposition.find("inline;") != std::string::npos)
    return -1;
  return part.type == kTypeImage ? -1 : 0;
}

std::string AttachmentName(const tagContentPart &part) {
  const std::string_view params = FieldText(part.params);
  const size_t at = Lowered(params).find("name=");
  if (at == std::string::npos) return std::string();
  std::string name(params.substr(at + 5, kPathWidth - 1));
  const size_t semicolon = name.find(';');
  if (semicolon != std::string::npos) name.resize(semicolon);
  UnquoteBuffer(name);
  return name;
}

int FindAttachment(const MimeObject &object, int n) {
  if (n <= 0) return -1;
  int seen = 0;
  for (size_t i = 0; i < object.parts.size(); ++i)
    if (PartIsAttachment(object.parts[i]) && ++seen == n) return static_cast<int>(i);
  return -1;
}

int FindAttachmentByName(const MimeObject &object, const char *name) {
  if (!name || !*name) return -1;
  for (size_t i = 0; i < object.parts.size(); ++i)
    if (PartIsAttachment(object.parts[i]) && EqualsNoCase(AttachmentName(object.parts[i]).c_str(), name))
      return static_cast<int>(i);
  return -1;
}

}  // namespace mimvola
