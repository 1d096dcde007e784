// The configuration client's reply decoder: any reply bytes, for any of the
// procedures and any counts the caller sent, give a status, and the decoder
// writes only inside the caller's buffers, each exactly as large as the
// counts it was given make it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "message.h"
#include "record_forms.h"
#include "records.h"

namespace {

using zvrig::Arg;
using zvrig::Form;
using zvrig::Param;
using zvrig::Procedure;

// Bytes the caller provides behind an [out] parameter.
size_t OutputSize(const Param &param, const Arg *args) {
  const auto count = [&] { return size_t(uint32_t(args[param.countParam].value)); };
  const auto record = [&] { return size_t(zvrig::catalogueRecord(param.record)->size); };
  switch (param.form) {
    case Form::OutLong:
      return 4;
    case Form::InRecord:
    case Form::OutRecord:
    case Form::InOutRecord:
      return record();
    case Form::OutLongArray:
      return 4 * count();
    case Form::OutByteArray:
      return count();
    case Form::OutRecordArray:
      return count() * record();
    case Form::OutNames:
      return count() * param.nameWidth;
    default:
      return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Procedure &procedure = zvrig::kProcedures[input.ConsumeIntegralInRange<uint32_t>(0, zvrig::kProcedureCount - 1)];
  const bool swap = input.ConsumeBool();

  // Every argument's value may serve as a count: small ones, as callers
  // pass them, and now and then anything.
  Arg args[zvrig::kMaxParams] = {};
  for (auto &arg : args)
    arg.value = input.ConsumeBool() ? input.ConsumeIntegral<int32_t>() : input.ConsumeIntegralInRange<int32_t>(0, 40);
  std::vector<std::unique_ptr<uint8_t[]>> buffers;
  const char text[] = "name";
  for (uint8_t i = 0; i < procedure.paramCount; ++i) {
    const Param &param = procedure.params[i];
    if (param.form == Form::InLong) continue;
    if (param.form == Form::InString) {
      args[i].pointer = const_cast<char *>(text);
      continue;
    }
    const size_t bytes = OutputSize(param, args);
    // Counts that would need more memory than a caller could have make the
    // call pointless; a count the size of a real reply still goes through.
    if (bytes > (64u << 20)) return -1;
    buffers.emplace_back(new uint8_t[bytes]);
    std::memset(buffers.back().get(), 0xA5, bytes);
    args[i].pointer = buffers.back().get();
  }

  const std::vector<uint8_t> reply = input.ConsumeRemainingBytes<uint8_t>();
  // A heap copy of the reply's exact length, so that a read past it is caught.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[reply.size()]);
  if (!reply.empty()) std::memcpy(bytes.get(), reply.data(), reply.size());
  zvrig::Reader reader(bytes.get(), reply.size(), swap);
  const uint32_t status = zvrig::decodeReply(procedure, args, zvrig::catalogueRecord, reader);
  ZV_FUZZ_CHECK(reader.position() <= reply.size(), "%s: the reader stands at %zu of %zu bytes", procedure.exportName,
                reader.position(), reply.size());
  // A reply too short for what the procedure returns is bad stub data.
  if (reply.size() < 4) ZV_FUZZ_CHECK(status == zvrig::kStatusBadStubData, "%s: %u from a %zu-byte reply",
                                      procedure.exportName, status, reply.size());
  return 0;
}
