#include "record_forms.h"

#include "records.h"

namespace zvrig {

const records::RecordDesc *catalogueRecord(WireRecord record) {
  // In the order of WireRecord's names.
  static constexpr const records::RecordDesc *kRecords[] = {
      nullptr,
#define ZV_EACH_RECORD(R) &records::describe<records::R>(),
#include "catalogue/each_record.inc"
  };
  return kRecords[static_cast<size_t>(record)];
}

}  // namespace zvrig
