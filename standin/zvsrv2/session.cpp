// The session calls the MIME library makes: the node number, the login kind
// with the logged-in user's record, adding a message and marking its flags,
// and the page channel. Steered by the environment:
//   ZVSRV2_NODE           node number (default 1)
//   ZVSRV2_LOGIN_KIND     what ZelvaneLoggedIn returns (default 0, the server)
//   ZVSRV2_USER_NAME      the user's name when the kind is 1
//   ZVSRV2_USER_HEADERS   the user's ShowEmailHeaders when the kind is 1 (default 1)
// Added messages get ids from 1 up; each call is logged with what it got.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "records.h"
#include "server_root.h"
#include "standin_control.h"
#include "zvsrv2.h"
#include "zvsrv2_state.h"

namespace {

int envNumber(const char *name, int fallback) {
  const char *text = std::getenv(name);
  return text && *text ? static_cast<int>(std::strtol(text, nullptr, 0)) : fallback;
}

std::atomic<int> nextMessageId{1};

}  // namespace

extern "C" int WINAPI GetNode(void) {
  if (auto scripted = zvsrv2::control().enter("GetNode", {})) return scripted->result;
  return envNumber("ZVSRV2_NODE", 1);
}

extern "C" int WINAPI ZelvaneLoggedIn(records::User *record) {
  if (auto scripted = zvsrv2::control().enter("ZelvaneLoggedIn", {})) return scripted->result;
  const int kind = envNumber("ZVSRV2_LOGIN_KIND", 0);
  if (kind == 1 && record) {
    std::memset(record, 0, sizeof *record);
    const char *name = std::getenv("ZVSRV2_USER_NAME");
    std::strncpy(record->Info.Name, name ? name : "", sizeof record->Info.Name - 1);
    record->ShowEmailHeaders = envNumber("ZVSRV2_USER_HEADERS", 1);
  }
  return kind;
}

extern "C" BOOL WINAPI AddMessage(records::MessageHeader *message, LPCSTR body) {
  if (auto scripted = zvsrv2::control().enter(
          "AddMessage", {standin::logArg(message ? message->Conference : 0),
                         standin::logArg(message ? message->From.Name : ""),
                         standin::logArg(message ? message->To.Name : ""),
                         standin::logArg(message ? message->Subject : ""), standin::logArg(body)})) {
    SetLastError(scripted->error);
    return scripted->result;
  }
  if (!message || !body) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  message->Id = nextMessageId++;
  if (auto root = standin::serverRoot()) {
    const auto dir = *root / ("conf(" + std::to_string(message->Conference) + ")") /
                     ("message(" + std::to_string(message->Id) + ")");
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);
    std::ofstream(dir / "fulltext", std::ios::binary) << body;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

extern "C" BOOL WINAPI UpdateMessageFlags(records::MessageHeader *message) {
  if (auto scripted = zvsrv2::control().enter(
          "UpdateMessageFlags", {standin::logArg(message ? message->Id : 0),
                                 standin::logArg(static_cast<uint32_t>(message ? message->MailFlags : 0))})) {
    SetLastError(scripted->error);
    return scripted->result;
  }
  return message != nullptr;
}

extern "C" DWORD WINAPI OpenChannel(LPCSTR name) {
  if (auto scripted = zvsrv2::control().enter("OpenChannel", {standin::logArg(name)}))
    return static_cast<DWORD>(scripted->result);
  return 7;
}

extern "C" BOOL WINAPI WriteChannel(DWORD channel, DWORD recipient, DWORD type, const void *data, DWORD size) {
  if (auto scripted = zvsrv2::control().enter(
          "WriteChannel", {standin::logArg(uint32_t(channel)), standin::logArg(uint32_t(recipient)),
                           standin::logArg(uint32_t(type)), standin::logBytes(data, data ? size : 0)})) {
    SetLastError(scripted->error);
    return scripted->result;
  }
  return data != nullptr;
}
