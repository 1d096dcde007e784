// GetText: texts by key from <root>/texts/<key>, "zv:" paths from the root.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "server_root.h"
#include "standin_control.h"
#include "zvsrv2.h"
#include "zvsrv2_state.h"

namespace {

// Turns a key into a path, reads that file whole and hands it over by a two-step size protocol. A
// null buffer with size 0 asks for the size, which comes back with ERROR_INSUFFICIENT_BUFFER; a
// second call with that much room gets the bytes. A key without a path and a file that will not
// open are told apart by their error codes.
std::optional<std::filesystem::path> textFile(const char *key) {
  if (standin::isServerPath(key)) return standin::resolveServerPath(key);
  const auto root = standin::serverRoot();
  if (!root || !*key || std::strpbrk(key, "\\/:") || std::strcmp(key, "..") == 0) return std::nullopt;
  return *root / "texts" / key;
}

std::optional<std::string> readWhole(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" BOOL WINAPI GetText(LPCSTR key, LPSTR buffer, DWORD size, DWORD *length) {
  if (auto scripted = zvsrv2::control().enter("GetText", {standin::logArg(key), standin::logArg(uint32_t(size))})) {
    SetLastError(scripted->error);
    return scripted->result;
  }
  if (!key) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto path = textFile(key);
  const auto text = path ? readWhole(*path) : std::nullopt;
  if (!text) {
    SetLastError(path ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  DWORD needed = static_cast<DWORD>(text->size());
  const char *claimed = std::getenv("ZVSRV2_REPORTED_TEXT_SIZE");
  // The override touches only the size query. If it claims 5 for an 11-byte text, the caller's
  // 5-byte buffer then fails with 11.
  if (claimed && !buffer && size == 0) needed = static_cast<DWORD>(std::strtoul(claimed, nullptr, 0));
  if (needed == 0 && !buffer && size == 0) {
    if (length) *length = 0;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  if (!buffer || size < needed) {
    if (length) *length = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text->data(), text->size());
  // The terminator is a courtesy outside the reported length: 11 bytes get one in a 12-byte buffer
  // and none in an 11-byte one.
  if (size > text->size()) buffer[text->size()] = '\0';
  if (length) *length = static_cast<DWORD>(text->size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}
