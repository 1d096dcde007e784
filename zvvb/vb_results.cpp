/*
 * Builds return values for a Visual Basic caller: texts packed bytewise into BSTRs, and lists as
 * safe arrays reached through a variant. The two array builders share one global array pointer: an
 * allocation step replaces it, a loop fills the elements, and the variant receives the pointer's
 * address. The text helpers call a fill callback and, when it reports a buffer too small, retry
 * with a larger one. Memory failures are reported through the thread's last-error code.
 */
#include "vb_results.h"

#include <cstdlib>
#include <cstring>

namespace zvvb {

SAFEARRAY *ResultArray = nullptr;

char *AllocateBuffer(uint64_t bytes) {
  // The size is checked before the cast because a 32-bit size_t would cut it: 4294967297 bytes
  // would become a request for 1.
  char *buffer = bytes <= SIZE_MAX ? static_cast<char *>(malloc(static_cast<size_t>(bytes))) : nullptr;
  if (!buffer) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return buffer;
}

char *ListBuffer(uint64_t bytes) {
  char *buffer = nullptr;
  if (bytes <= kLargestListBuffer)
    buffer = AllocateBuffer(bytes);
  else
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (!buffer) ResultArray = nullptr;
  return buffer;
}

BSTR ByteStringBstr(const char *text, uint32_t n) {
  // The length counts two-byte characters, so 5 text bytes make 3 characters: 6 bytes are copied,
  // the sixth being the one after the text.
  BSTR bytes = SysAllocStringLen(reinterpret_cast<const OLECHAR *>(text), (n + 1) / 2);
  if (!bytes) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return bytes;
}

BSTR ByteStringBstrOf(const char *text, uint32_t size) {
  return ByteStringBstr(text, static_cast<uint32_t>(strnlen(text, size)));
}

namespace {

bool allocate(uint32_t elementSize, USHORT features, uint32_t count) {
  if (FAILED(SafeArrayAllocDescriptor(1, &ResultArray))) {
    ResultArray = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  // SafeArrayAllocData computes the size of the data from the element size and the bound, so both
  // must be set before it runs. A count of 0 gives the bounds 1 to 0, an empty array.
  ResultArray->cbElements = elementSize;
  ResultArray->fFeatures = features;
  ResultArray->rgsabound[0].cElements = count;
  ResultArray->rgsabound[0].lLbound = 1;
  if (FAILED(SafeArrayAllocData(ResultArray))) {
    SafeArrayDestroyDescriptor(ResultArray);
    ResultArray = nullptr;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

BSTR widen(const char *name, uint32_t stride) {
  // A name that fills its stride without a NUL ends at the stride.
  const int n = static_cast<int>(strnlen(name, stride));
  // MultiByteToWideChar fails on a length of 0, so an empty name skips both calls and becomes a
  // zero-length BSTR.
  const int wide = n ? MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, n, nullptr, 0) : 0;
  BSTR text = SysAllocStringLen(nullptr, wide);
  if (text && wide) MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, name, n, text, wide);
  return text;
}

}  // namespace

void BuildNameArray(VARIANT *result, const char *names, uint32_t stride, int32_t count) {
  const uint32_t elements = count > 0 ? static_cast<uint32_t>(count) : 0;
  if (!allocate(sizeof(BSTR), FADF_BSTR, elements)) return;
  for (uint32_t i = 0; i < elements; ++i) {
    BSTR name = widen(names + static_cast<size_t>(i) * stride, stride);
    LONG index = static_cast<LONG>(i) + 1;
    // Without FADF_BSTR the array keeps the pointer itself, not a copy: the
    // name belongs to the array from here on.
    ResultArray->fFeatures &= ~FADF_BSTR;
    if (FAILED(SafeArrayPutElement(ResultArray, &index, &name))) SysFreeString(name);
    // The flag must be back before the array is handed out: it tells the SafeArray functions that
    // the elements are strings to be freed with the array.
    ResultArray->fFeatures |= FADF_BSTR;
  }
  V_VT(result) = VT_BYREF | VT_ARRAY | VT_BSTR;
  // The variant holds the address of ResultArray, not the array itself, so a later array export
  // also changes what an earlier result refers to.
  V_ARRAYREF(result) = &ResultArray;
}

bool BuildItemArray(VARIANT *result, const uint64_t *items, uint32_t count) {
  if (!allocate(sizeof(VARIANT), FADF_VARIANT, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    VARIANT item;
    VariantInit(&item);
    V_VT(&item) = VT_I4;
    // Only the low 32 bits survive, read as signed: 0x1FFFFFFFF is stored as -1.
    V_I4(&item) = static_cast<LONG>(static_cast<uint32_t>(items[i]));
    LONG index = static_cast<LONG>(i) + 1;
    SafeArrayPutElement(ResultArray, &index, &item);
  }
  V_VT(result) = VT_BYREF | VT_ARRAY | VT_VARIANT;
  V_ARRAYREF(result) = &ResultArray;
  return true;
}

// size must be at least 1, because size - 1 is unsigned and keeps the last byte for the NUL.
BSTR LengthText(uint32_t size, LengthTextFn fill, void *context) {
  char *buffer = AllocateBuffer(size);
  if (!buffer) return nullptr;
  DWORD length = 0;
  BSTR text = nullptr;
  if (fill(context, buffer, size - 1, &length)) {
    // The library stores at most the size it was given.
    if (length > size - 1) length = size - 1;
    buffer[length] = '\0';
    text = ByteStringBstrOf(buffer, length);
  } else if (GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
    // After a too-small answer, length is taken as the byte count the text needs, without the NUL
    // that the second buffer adds.
    const DWORD needed = length;
    char *larger = nullptr;
    if (needed > kLargestGrownText)
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
    else
      larger = AllocateBuffer(static_cast<uint64_t>(needed) + 1);
    DWORD stored = needed;
    if (larger && fill(context, larger, needed, &stored)) {
      if (stored > needed) stored = needed;
      larger[stored] = '\0';
      text = ByteStringBstr(larger, stored);
    }
    free(larger);
  }
  free(buffer);
  return text;
}

BSTR GrowingText(GrowingTextFn fill, void *context) {
  uint32_t size = 1024;
  for (;;) {
    // One byte more than the library is told of, so that a text filling the
    // whole buffer still ends in a NUL here.
    char *buffer = AllocateBuffer(static_cast<uint64_t>(size) + 1);
    if (!buffer) return nullptr;
    buffer[size] = '\0';
    DWORD asked = size;
    if (fill(context, buffer, &asked)) {
      BSTR text = ByteStringBstrOf(buffer, size);
      free(buffer);
      return text;
    }
    free(buffer);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return nullptr;
    // With size 1024, an answer of 3000 gives 4024 and an answer of 1024 or less gives 2048. The
    // size therefore rises each round and the loop ends at the limit; the 64-bit sum cannot wrap
    // on a huge answer.
    const uint64_t next = static_cast<uint64_t>(asked > size ? asked : size) + 1024;
    if (next > kLargestGrownText) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return nullptr;
    }
    size = static_cast<uint32_t>(next);
  }
}

int32_t IsNonGuiHost() {
  // A null name yields the image of the process's executable, even when this code runs inside a
  // DLL.
  const auto *image = reinterpret_cast<const uint8_t *>(GetModuleHandleA(nullptr));
  if (!image) return -1;
  uint16_t mz;
  std::memcpy(&mz, image, 2);
  if (mz != 0x5A4D) return -1;
  uint32_t peOffset;
  std::memcpy(&peOffset, image + 60, 4);
  uint32_t pe;
  std::memcpy(&pe, image + peOffset, 4);
  if (pe != 0x4550) return -1;
  uint16_t subsystem;
  // 92 is the 4-byte signature, the 20-byte file header and offset 68 in the optional header,
  // where Subsystem lies in both 32-bit and 64-bit images.
  std::memcpy(&subsystem, image + peOffset + 92, 2);
  return subsystem == IMAGE_SUBSYSTEM_WINDOWS_GUI ? 0 : -1;
}

}  // namespace zvvb
