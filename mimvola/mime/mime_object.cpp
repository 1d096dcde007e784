#include "mime_object.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unordered_set>

#include "string_util.h"
#include "text.h"
#include "zvwin.h"

namespace mimvola {

void CopyField(char *field, size_t width, const char *text) {
  if (!width) return;
  size_t n = 0;
  if (text)
    while (n + 1 < width && text[n]) ++n;
  std::memcpy(field, text, n);
  field[n] = '\0';
}

FILE *MimeObject::openStream(const char *path) { return open(path, "wb"); }

FILE *MimeObject::openCreatedStream(const char *path) { return open(path, "r+b"); }

FILE *MimeObject::open(const char *path, const char *mode) {
  FILE *stream = std::fopen(path, mode);
  if (!stream) {
#ifndef _WIN32
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
#endif
    return nullptr;
  }
  openStreams.push_back(stream);
  return stream;
}

void MimeObject::closeStream(FILE *stream) {
  auto it = std::find(openStreams.begin(), openStreams.end(), stream);
  if (it != openStreams.end()) openStreams.erase(it);
  std::fclose(stream);
}

void MimeObject::addPart(const tagContentPart &part) {
  parts.push_back(part);
  sections.push_back(boundaries);
}

namespace {

// 1 made, 0 taken, -1 failed.
int CreateNewFile(const char *name) {
  HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return 1;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? 0 : -1;
}

// A first number for an object's names: apart from those of the objects made
// before it in this process and, through the clock, in other processes.
uint32_t FirstTempNumber() {
  static std::atomic<uint32_t> objects{0};
  const uint32_t n = objects.fetch_add(1);
  return (GetTickCount() * 40503u + n * 7919u) & 0xFFFF;
}

}  // namespace

bool MimeObject::createTempFile(const char *path) {
  if (CreateNewFile(path) <= 0) return false;
  tempFiles.push_back(path);
  return true;
}

bool MimeObject::makeTempName(const char *prefix, char *out) {
  constexpr uint32_t kNumbers = 0xFFFF;  // the names hold 16 bits; 0 is not one
  if (!nextTempNumber_) nextTempNumber_ = FirstTempNumber();
  char name[MAX_PATH + 1] = {};
  for (uint32_t tries = 0; tries < kNumbers; ++tries) {
    const uint32_t number = nextTempNumber_ % kNumbers + 1;
    nextTempNumber_ = number;
    if (GetTempFileNameA(workPath.c_str(), prefix, number, name) == 0) return false;
    const int made = CreateNewFile(name);
    if (made < 0) return false;
    if (made == 0) continue;
    CopyField(out, kPathWidth, name);
    tempFiles.push_back(name);
    return true;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return false;
}

MimeObject *NewMimeObject(const char *workPath) {
  auto *object = new MimeObject;
  object->workPath = std::string(workPath ? workPath : "").substr(0, kPathWidth - 1);
  return object;
}

void DestroyMimeObject(MimeObject *object) {
  if (!object) return;
  for (FILE *stream : object->openStreams) std::fclose(stream);
  object->openStreams.clear();
  std::unordered_set<std::string> deleted;
  auto remove = [&](const char *path) {
    if (!path || !*path || !deleted.insert(path).second) return;
    DeleteFileA(path);
  };
  for (const auto &part : object->parts) {
    remove(part.contentPath);
    remove(part.rawPath);
  }
  remove(object->messageCopyPath);
  remove(object->bodyTextPath);
  for (const auto &name : object->tempFiles) remove(name.c_str());
  delete object;
}

int CountTypedParts(const MimeObject &object) {
  return static_cast<int>(
      std::count_if(object.parts.begin(), object.parts.end(), [](const tagContentPart &p) { return p.type != 0; }));
}

namespace {
std::string Lowered(const char *text) {
  std::string s = text;
  for (char &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

int PartIsAttachment(const tagContentPart &part) {
  if (Lowered(part.params).find("name=") == std::string::npos) return 0;
  const std::string disposition = Lowered(part.disposition);
  if (disposition.find("attachment;") != std::string::npos || disposition.find("inline;") != std::string::npos)
    return -1;
  return part.type == kTypeImage ? -1 : 0;
}

std::string AttachmentName(const tagContentPart &part) {
  const char *at = SearchNoCase(part.params, "NAME=");
  if (!at) return std::string();
  std::string name = std::string(at + 5).substr(0, kPathWidth - 1);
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
