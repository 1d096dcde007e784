// The server connection: ZelvaneServerConnect binds to the stand-in server
// (ncalrpc, endpoint named by the argument or by ZV_STANDIN_ENDPOINT), asks
// its connection interface for a context handle, keeps it in the calling
// thread's slot and hands the slot to every registered library through its
// ZelvaneDllInitialize, as the real library does for its hosts.
#ifdef _WIN32
#include <windows.h>

#include <rpc.h>
#include <rpcndr.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "zvsrv2.h"
#include "zvsrv2_control.h"
#include "zvsrv2_state.h"

namespace {

// Interface id and version come first, then those of the transfer syntax; they have to agree with
// what the server registered. The null tables are enough for a client that receives no calls.
const RPC_CLIENT_INTERFACE kConnectionInterface = {
    sizeof(RPC_CLIENT_INTERFACE),
    {{0x9c1e5a70, 0x2f4b, 0x4d1a, {0x9e, 0x1b, 0x5a, 0x0c, 0x3d, 0x7e, 0x6f, 0x21}}, {1, 0}},
    {{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, {2, 0}},
    nullptr, 0, nullptr, 0, nullptr, 0,
};

// One index serves the whole process, but the value stored under it belongs to each thread.
DWORD contextSlot = TLS_OUT_OF_INDEXES;

DWORD slot() {
  if (contextSlot == TLS_OUT_OF_INDEXES) {
    // An index 0 is not freed, so the second request is bound to give another one. If allocation
    // fails, the variable keeps its "none" value and the next call tries again.
    DWORD s = TlsAlloc();
    if (s == 0) s = TlsAlloc();  // 0 would read as "not initialised" to the libraries
    contextSlot = s;
  }
  return contextSlot;
}

// One exchange; the reply stays in message until I_RpcFreeBuffer.
RPC_STATUS exchange(RPC_MESSAGE &message, RPC_BINDING_HANDLE binding, unsigned procedure, const void *request,
                    unsigned length) {
  // The message comes in uninitialised, and fields not set below must be zero.
  std::memset(&message, 0, sizeof message);
  message.Handle = binding;
  message.RpcInterfaceInformation = const_cast<RPC_CLIENT_INTERFACE *>(&kConnectionInterface);
  message.ProcNum = procedure;
  message.BufferLength = length;
  RPC_STATUS s = I_RpcGetBuffer(&message);
  if (s != RPC_S_OK) return s;
  if (length) std::memcpy(message.Buffer, request, length);
  s = I_RpcSendReceive(&message);
  // Freed here on failure, so callers free the buffer only after RPC_S_OK.
  if (s != RPC_S_OK) I_RpcFreeBuffer(&message);
  return s;
}

}  // namespace

extern "C" BOOL WINAPI ZelvaneServerConnect(LPCSTR server) {
  zvsrv2::control().enter("ZelvaneServerConnect", {standin::logArg(server)});
  std::string endpoint = server && *server ? server : "";
  if (endpoint.empty()) {
    const char *fromEnvironment = std::getenv("ZV_STANDIN_ENDPOINT");
    endpoint = fromEnvironment ? fromEnvironment : "ZelvaneConfig";
  }
  const std::string stringBinding = "ncalrpc:[" + endpoint + "]";
  RPC_BINDING_HANDLE binding = nullptr;
  RPC_STATUS s = RpcBindingFromStringBindingA(reinterpret_cast<RPC_CSTR>(const_cast<char *>(stringBinding.c_str())),
                                              &binding);
  if (s != RPC_S_OK) {
    SetLastError(s);
    return FALSE;
  }
  RPC_MESSAGE message;
  s = exchange(message, binding, 0, nullptr, 0);
  NDR_CCONTEXT context = nullptr;
  if (s == RPC_S_OK) {
    // The reply is a 20-byte context handle followed by a 4-byte status, 24 bytes in all; a
    // shorter one must not be read.
    if (message.BufferLength < 24) {
      s = RPC_X_BAD_STUB_DATA;
    } else {
      uint32_t status;
      std::memcpy(&status, static_cast<char *>(message.Buffer) + 20, 4);
      if (status == 0) NDRCContextUnmarshall(&context, binding, message.Buffer, message.DataRepresentation);
      // The server's own status takes the same failure path below as a transport error.
      s = status;
    }
    I_RpcFreeBuffer(&message);
  }
  RpcBindingFree(&binding);  // the context handle keeps its own
  if (s != RPC_S_OK) {
    SetLastError(s);
    return FALSE;
  }
  // Only the connecting thread gets the handle. It is stored before the loop so that a library
  // finds it in the slot while it initialises.
  TlsSetValue(slot(), context);
  for (HMODULE module : zvsrv2::registeredModules()) {
    typedef int(__cdecl * Initialize)(const char *, DWORD);
    auto initialize = reinterpret_cast<Initialize>(reinterpret_cast<void *>(GetProcAddress(module, "ZelvaneDllInitialize")));
    // Libraries without the export are skipped, and the result of the others does not affect the
    // connection.
    if (initialize) initialize(stringBinding.c_str(), slot());
  }
  return TRUE;
}

extern "C" DWORD WINAPI ZvStandinConnectionSlot(void) { return slot(); }

extern "C" BOOL WINAPI GetChallengeString(LPSTR buffer, DWORD size) {
  zvsrv2::control().enter("GetChallengeString", {standin::logArg(static_cast<uint32_t>(size))});
  // Reads the variable directly, so that asking without a connection does not allocate a slot.
  void *context = contextSlot == TLS_OUT_OF_INDEXES ? nullptr : TlsGetValue(contextSlot);
  if (context == nullptr || buffer == nullptr || size == 0) {
    SetLastError(context == nullptr ? 0x20000002u : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  unsigned char request[20];
  NDRCContextMarshall(context, request);
  RPC_MESSAGE message;
  // The binding comes from the context handle, as the one used for connecting has been freed.
  RPC_STATUS s = exchange(message, NDRCContextBinding(context), 1, request, sizeof request);
  if (s != RPC_S_OK) {
    SetLastError(s);
    return FALSE;
  }
  // One byte more than the 80 received, so the text is terminated even if the server fills the
  // field.
  char challenge[81] = {};
  // Stands as the error if the reply is shorter than 84 bytes, the 80 of text plus 4 of status.
  uint32_t status = RPC_X_BAD_STUB_DATA;
  if (message.BufferLength >= 84) {
    std::memcpy(challenge, message.Buffer, 80);
    std::memcpy(&status, static_cast<char *>(message.Buffer) + 80, 4);
  }
  I_RpcFreeBuffer(&message);
  if (status != 0) {
    SetLastError(status);
    return FALSE;
  }
  const size_t length = std::strlen(challenge);
  // The terminator counts: a 16-character challenge needs a size of 17, and with 16 the buffer
  // stays untouched.
  if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, challenge, length + 1);
  return TRUE;
}
#endif
