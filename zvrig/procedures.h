// The procedures of the configuration interface: for each, the forms and
// directions of the parameters after the context handle, in wire order, and
// where each array's count is. The message codec walks this table, which is
// made from procedures.def like the exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "field_kind.h"

namespace zvrig {

enum class Form : uint8_t {
  InLong,          // 32-bit value
  InString,        // NUL-terminated string behind a reference pointer
  OutLong,         // 32-bit value written back
  InRecord,        // one record behind a reference pointer
  OutRecord,
  InOutRecord,     // the server's version written back over the caller's
  InLongArray,     // conformant arrays behind a reference pointer
  OutLongArray,
  InByteArray,
  OutByteArray,
  OutRecordArray,
  OutNames,        // char[count][width]
};

// A record that crosses the interface: one of the catalogue's, by its name
// (procedures.def says which records each procedure sends and receives).
enum class WireRecord : uint8_t {
  None,
#define ZV_EACH_RECORD(R) R,
#include "catalogue/each_record.inc"
  FindData = WIN32_FIND_DATAA,  // the platform's find data, as the catalogue keeps it
};

struct Param {
  Form form;
  WireRecord record = WireRecord::None;
  int8_t countParam = -1;  // index of the parameter that holds the count
  uint16_t nameWidth = 0;  // OutNames: characters per name
};

constexpr size_t kMaxParams = 4;

struct Procedure {
  const char *exportName;
  uint8_t paramCount;
  Param params[kMaxParams];
};

// The procedure numbers, named after the exports that call them.
namespace procedure {
enum : uint32_t {
#define ZV_PROCEDURE(number, name, ...) name = number,
#include "procedures.def"
};
}  // namespace procedure

constexpr uint32_t kProcedureCount = 0
#define ZV_PROCEDURE(...) +1
#include "procedures.def"
    ;

// Indexed by procedure number.
extern const Procedure kProcedures[kProcedureCount];

// Maps the interface's records to their catalogue descriptions.
using RecordResolver = const records::RecordDesc *(*)(WireRecord);

}  // namespace zvrig
