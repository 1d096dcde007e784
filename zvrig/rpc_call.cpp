/*
 * Takes one procedure call from argument check to result: it sizes the request, obtains a run-time
 * buffer, fills and sends it, and decodes the reply directly into the caller's memory. The
 * exchange and the release of the buffer run under separate guards, and the Call structure carries
 * what the second needs to know from the first, even when an exception cuts the exchange short.
 */
#include "rpc_call.h"

#include <rpc.h>
#include <rpcndr.h>

#include <cstring>

#include "record_forms.h"
#include "zvguard.h"

namespace zvrig {

namespace {

// The first identifier and version name the interface, the second pair the transfer syntax.
const RPC_CLIENT_INTERFACE kConfigInterface = {
    sizeof(RPC_CLIENT_INTERFACE),
    {{0x69548f10, 0x54dd, 0x11ce, {0x96, 0xca, 0x00, 0x80, 0x13, 0x87, 0x25, 0x3e}}, {1, 0}},
    {{0x8a885d04, 0x1ceb, 0x11c9, {0x9f, 0xe8, 0x08, 0x00, 0x2b, 0x10, 0x48, 0x60}}, {2, 0}},
    nullptr, 0, nullptr, 0, nullptr, 0,
};

struct Call {
  const Procedure *procedure;
  uint32_t number;
  NDR_CCONTEXT context;
  const Arg *args;
  RPC_MESSAGE message;
  bool haveBuffer;
};

// Runs under the guard: no destructors, nothing allocated.
intptr_t exchange(void *p) {
  Call &call = *static_cast<Call *>(p);
  uint32_t length = 0;
  uint32_t status = requestLength(*call.procedure, call.args, catalogueRecord, &length);
  if (status != kStatusOk) return status;

  RPC_MESSAGE &message = call.message;
  message.Handle = NDRCContextBinding(call.context);
  message.RpcInterfaceInformation = const_cast<RPC_CLIENT_INTERFACE *>(&kConfigInterface);
  message.ProcNum = call.number;
  message.BufferLength = length;
  status = I_RpcGetBuffer(&message);
  if (status != RPC_S_OK) return status;
  // Set only once the buffer exists, so every later exit, including an exception, leaves the
  // release to callProcedure.
  call.haveBuffer = true;

  uint8_t *buffer = static_cast<uint8_t *>(message.Buffer);
  // The marshalled handle fills the first 20 bytes, and the writer starts right behind it.
  NDRCContextMarshall(call.context, buffer);
  Writer writer(buffer, message.BufferLength, kContextHandleSize);
  status = encodeRequest(*call.procedure, call.args, catalogueRecord, writer);
  if (status != kStatusOk) return status;

  status = I_RpcSendReceive(&message);
  if (status != RPC_S_OK) return status;

  // Format label: integers in the high half of the first byte (1 little-endian).
  // Wine's run time leaves the field 0 for every reply; a label of 0 is
  // therefore taken for our own representation.
  const unsigned long label = message.DataRepresentation;
  // A label of 0x10 means little-endian and 0 is accepted as such; 0x100 has a zero high half and
  // selects big-endian.
  const bool bigEndian = label != 0 && (label & 0xF0) == 0;
  // Buffer and length are read from the message again, because after the send they describe the
  // reply.
  Reader reader(static_cast<const uint8_t *>(message.Buffer), message.BufferLength, bigEndian);
  return decodeReply(*call.procedure, call.args, catalogueRecord, reader);
}

intptr_t releaseBuffer(void *p) { return I_RpcFreeBuffer(static_cast<RPC_MESSAGE *>(p)); }

}  // namespace

uint32_t callProcedure(uint32_t number, void *contextHandle, const Arg *args) {
  const Procedure &procedure = kProcedures[number];
  uint32_t status = checkArguments(procedure, args);
  if (status != kStatusOk) return status;
  if (contextHandle == nullptr) return kStatusNullContext;

  Call call;
  std::memset(&call, 0, sizeof call);
  call.procedure = &procedure;
  call.number = number;
  call.context = static_cast<NDR_CCONTEXT>(contextHandle);
  call.args = args;
  const ZvGuardResult result = ZvGuardCall(exchange, &call);
  status = result.caught ? result.code : static_cast<uint32_t>(result.value);
  // The status is already fixed at this point, so a failing release cannot replace it.
  if (call.haveBuffer) ZvGuardCall(releaseBuffer, &call.message);
  return status;
}

}  // namespace zvrig
