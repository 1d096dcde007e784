// The front-end status interface, served from a hand-built interface record
// with a raw dispatch table: each procedure reads the NDR request bytes
// itself, reports them to the test and answers with the status the test
// chose (or raises the fault it chose).
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channel.h"
#include "served_interface.h"

namespace standin_server {

namespace {

constexpr const char kName[] = "frontend";
constexpr uint32_t kConnectRecordSize = 1764;

volatile LONG status_to_return = 0;
volatile LONG fault_to_raise = 0;

uint32_t ReadUint32(const unsigned char *p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

void BadRequest(const char *procedure, const RPC_MESSAGE *message) {
  ReportCall(kName, procedure, {"bad-request", std::to_string(message->BufferLength)});
  RpcRaiseException(RPC_X_BAD_STUB_DATA);
}

// Ends the call with the chosen fault, or replies with the chosen status.
void Answer(PRPC_MESSAGE message) {
  LONG fault = fault_to_raise;
  if (fault != 0) RpcRaiseException(static_cast<RPC_STATUS>(fault));
  message->BufferLength = 4;
  RPC_STATUS s = I_RpcGetBuffer(message);
  if (s != RPC_S_OK) RpcRaiseException(s);
  int32_t status = status_to_return;
  memcpy(message->Buffer, &status, 4);
}

// Procedure 0: [in] long, [in, string] char *, [in] long.
void __RPC_STUB SetStatus(PRPC_MESSAGE message) {
  const auto *p = static_cast<const unsigned char *>(message->Buffer);
  uint32_t size = message->BufferLength;
  if (size < 16) BadRequest("FeSetStatus", message);
  int32_t first = static_cast<int32_t>(ReadUint32(p));
  uint32_t max_count = ReadUint32(p + 4), offset = ReadUint32(p + 8), count = ReadUint32(p + 12);
  if (offset != 0 || count > max_count || count > size - 16) BadRequest("FeSetStatus", message);
  uint32_t after_text = (16 + count + 3) & ~3u;
  if (after_text > size || size - after_text < 4) BadRequest("FeSetStatus", message);
  int32_t last = static_cast<int32_t>(ReadUint32(p + after_text));
  ReportCall(kName, "FeSetStatus", {std::to_string(first), Hex(p + 16, count), std::to_string(last)});
  Answer(message);
}

// Procedure 1: [in] long, [in] FeConnectRecord * (a simple structure).
void __RPC_STUB Connect(PRPC_MESSAGE message) {
  const auto *p = static_cast<const unsigned char *>(message->Buffer);
  if (message->BufferLength < 4 + kConnectRecordSize) BadRequest("FeConnect", message);
  int32_t first = static_cast<int32_t>(ReadUint32(p));
  ReportCall(kName, "FeConnect", {std::to_string(first), Hex(p + 4, kConnectRecordSize)});
  Answer(message);
}

RPC_DISPATCH_FUNCTION dispatch_functions[] = {SetStatus, Connect};
RPC_DISPATCH_TABLE dispatch_table = {2, dispatch_functions, 0};

RPC_SERVER_INTERFACE server_interface = {
    sizeof(RPC_SERVER_INTERFACE),
    {{0xb2e07520, 0x11b3, 0x11cf, {0x8a, 0xcd, 0x00, 0x80, 0x29, 0xeb, 0x64, 0x42}}, {1, 0}},
    {{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, {2, 0}},
    &dispatch_table,
    0,
    nullptr,
    nullptr,
    nullptr,
    0,
};

RPC_STATUS Start() { return RpcServerRegisterIf(&server_interface, nullptr, nullptr); }

void Stop() { RpcServerUnregisterIf(&server_interface, nullptr, FALSE); }

bool ParseLong(const std::string &text, LONG &value) {
  char *end = nullptr;
  long long v = strtoll(text.c_str(), &end, 0);
  if (text.empty() || *end != '\0' || v < INT32_MIN || v > UINT32_MAX) return false;
  value = static_cast<LONG>(static_cast<uint32_t>(v));
  return true;
}

// "status N": both procedures return N from now on.
// "fault N": both procedures raise N as a server fault (0: answer again).
bool Command(const std::vector<std::string> &words, std::string &reply) {
  LONG value = 0;
  if (words.size() == 2 && (words[0] == "status" || words[0] == "fault") && ParseLong(words[1], value)) {
    InterlockedExchange(words[0] == "status" ? &status_to_return : &fault_to_raise, value);
    return true;
  }
  reply = "frontend commands: status N, fault N";
  return false;
}

}  // namespace

const ServedInterface kFrontendInterface = {kName, Start, Stop, Command};

}  // namespace standin_server
