// The records that cross the MIME API: one part of a parsed message and the
// description of one attachment. Their layouts are fixed by the callers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Content-type codes.
enum MimeType : int32_t {
  kTypeUnknown = 0,
  kTypeApplication = 1,
  kTypeAudio = 2,
  kTypeImage = 3,
  kTypeMessage = 4,
  kTypeMultipart = 5,
  kTypeText = 6,
  kTypeVideo = 7,
};

// Transfer-encoding codes.
enum MimeEncoding : int32_t {
  kEncodingNone = 0,
  kEncoding7bit = 1,
  kEncodingQuotedPrintable = 2,
  kEncodingBase64 = 3,
  kEncoding8bit = 4,
  kEncodingBinary = 5,
};

constexpr size_t kPathWidth = 260;
constexpr size_t kParamsWidth = 1024;

struct tagContentPart {
  int32_t type;
  int32_t encoding;
  char typeName[kPathWidth];
  char subtype[kPathWidth];
  char params[kParamsWidth];
  char disposition[kPathWidth];
  char contentId[kPathWidth];
  // Boundary line ("--" and the boundary) of the enclosing multipart; a
  // multipart's own; empty at the top level.
  char boundary[kPathWidth];
  // Decoded content; for the header part, the header lines.
  char contentPath[kPathWidth];
  // The part's lines as they stood in the message (parts inside a multipart).
  char rawPath[kPathWidth];
  // -1 when contentPath holds a message's header lines, else 0.
  int32_t rfc822;
};

static_assert(offsetof(tagContentPart, type) == 0);
static_assert(offsetof(tagContentPart, encoding) == 4);
static_assert(offsetof(tagContentPart, typeName) == 8);
static_assert(offsetof(tagContentPart, subtype) == 268);
static_assert(offsetof(tagContentPart, params) == 528);
static_assert(offsetof(tagContentPart, disposition) == 1552);
static_assert(offsetof(tagContentPart, contentId) == 1812);
static_assert(offsetof(tagContentPart, boundary) == 2072);
static_assert(offsetof(tagContentPart, contentPath) == 2332);
static_assert(offsetof(tagContentPart, rawPath) == 2592);
static_assert(offsetof(tagContentPart, rfc822) == 2852);
static_assert(sizeof(tagContentPart) == 2856);

struct AttachmentInfo {
  char filePath[kPathWidth];
  char fileName[kPathWidth];
  uint32_t fileSize;
  uint8_t reserved[8];
};

static_assert(offsetof(AttachmentInfo, filePath) == 0);
static_assert(offsetof(AttachmentInfo, fileName) == 260);
static_assert(offsetof(AttachmentInfo, fileSize) == 520);
static_assert(offsetof(AttachmentInfo, reserved) == 524);
static_assert(sizeof(AttachmentInfo) == 532);

namespace mimvola {

// Copies at most width - 1 characters of text and terminates.
void CopyField(char *field, size_t width, const char *text);
template <size_t N>
void CopyField(char (&field)[N], const char *text) {
  CopyField(field, N, text);
}
// The same for text whose length is known (it holds no NUL).
template <size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  const size_t n = text.size() < N - 1 ? text.size() : N - 1;
  if (n) std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// The text of a field: up to its first NUL, or the whole width when a
// caller's record holds none.
template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  const void *end = std::memchr(field, '\0', N);
  return std::string_view(field, end ? static_cast<const char *>(end) - field : N);
}

}  // namespace mimvola
