// The field tables agree with the structs they describe: fields in offset
// order, without overlaps or gaps, ending at the record's size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records.h"

namespace {

using records::RecordDesc;

// Every record of the catalogue, in catalogue order.
const RecordDesc *const kAllRecords[] = {
#define ZV_EACH_RECORD(R) &records::describe<records::R>(),
#include "catalogue/each_record.inc"
};

// Each list file stands alone: included by itself with one macro defined, it
// names its records, and the lists one after another name the whole catalogue.
TEST(Catalogue, EachListIncludedAloneNamesItsPartOfTheCatalogue) {
  const std::vector<std::string> parts = {
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/gateway.def"
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/users.def"
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/files.def"
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/state.def"
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/config_items.def"
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/main_config.def"
#define ZV_RECORD_BEGIN(R, size, flags) #R,
#include "catalogue/geoip.def"
  };
  std::vector<std::string> whole;
  for (const RecordDesc *record : kAllRecords) whole.push_back(record->name);
  EXPECT_EQ(whole, parts);
}

TEST(Catalogue, FieldsTileEachRecordInOrder) {
  for (const RecordDesc *record : kAllRecords) {
    uint32_t end = 0;
    for (const auto &field : *record) {
      const char *name = field.key ? field.key : "(reserved)";
      EXPECT_EQ(end, field.offset) << record->name << "." << name << ": gap or overlap before it";
      EXPECT_EQ(0u, field.width % field.count) << record->name << "." << name;
      if (field.kind == records::FieldKind::Nested) {
        ASSERT_NE(nullptr, field.nested) << record->name << "." << name;
        EXPECT_EQ(field.nested->size * field.count, field.width) << record->name << "." << name;
      }
      end = field.offset + field.width;
    }
    if (!(record->flags & records::kRecordAtLeast)) {
      EXPECT_EQ(record->size, end) << record->name << ": last field";
    }
  }
}

}  // namespace
