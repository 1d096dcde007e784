#include "text_fields.h"

namespace zvvb {
namespace {

// isspace in the default locale, for the byte taken as a signed char: no
// byte of 0x80 and above counts.
bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool readable(const char *field, int32_t width) {
#ifdef _WIN32
  return !IsBadStringPtrA(field, static_cast<UINT_PTR>(width));
#else
  (void)width;
  return field != nullptr;
#endif
}

int32_t textLength(const char *field, int32_t width) {
  int32_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  return n;
}

void convertText(char *field, int32_t width, int32_t toServer) {
  if (toServer)
    FieldToServer(field, width);
  else
    FieldToVb(field, width);
}

}  // namespace

// A guard's unwinding runs no destructors: the last-error code is kept
// with plain calls, so a fault in the middle leaves nothing half done.
void FieldToServer(char *field, int32_t width) {
  if (width <= 0) return;
  const DWORD kept = GetLastError();
  int32_t n = textLength(field, width);
  while (n > 0 && isBlank(field[n - 1])) --n;
  const int32_t end = n < width ? n : width - 1;
  for (int32_t i = end; i < width; ++i) field[i] = '\0';
  SetLastError(kept);
}

void FieldToVb(char *field, int32_t width) {
  const DWORD kept = GetLastError();
  if (width > 0 && readable(field, width)) {
    const int32_t n = textLength(field, width);
    for (int32_t i = n; i < width; ++i) field[i] = ' ';
  }
  SetLastError(kept);
}

void ConvertRecord(const records::RecordDesc &desc, void *record, int32_t toServer) {
  char *base = static_cast<char *>(record);
  for (const auto &field : desc) {
    if (field.flags & records::kFieldVbSkip) continue;
    char *at = base + field.offset;
    switch (field.kind) {
      case records::FieldKind::Text:
      case records::FieldKind::ReservedText: {
        // A reserved text run is one text; a keyed list is K texts.
        const uint32_t count = field.kind == records::FieldKind::Text ? field.count : 1;
        const uint32_t width = field.width / count;
        for (uint32_t i = 0; i < count; ++i) convertText(at + i * width, static_cast<int32_t>(width), toServer);
        break;
      }
      case records::FieldKind::Nested:
        for (uint32_t i = 0; i < field.count; ++i) ConvertRecord(*field.nested, at + i * field.nested->size, toServer);
        break;
      default:
        break;
    }
  }
}

}  // namespace zvvb
