// Every catalogue record through its named pair: random bytes to an array
// and back into a zeroed record. Fields that are read back must return
// unchanged; everything else must stay zero. A wrong offset, width or kind
// in any table shows up here.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "php_engine.h"

namespace {

using records::FieldDesc;
using records::FieldKind;
using records::RecordDesc;
using testing_php::Value;

struct Pair {
  const RecordDesc *desc;
  void (*toArray)(zval *, const void *);
  void (*bind)(zval *, void *, int);
};

const Pair kPairs[] = {
#define ZV_EACH_RECORD(R)                                                                                \
  {&records::describe<records::R>(),                                                                     \
   [](zval *value, const void *record) { R##ToArray(value, static_cast<const records::R *>(record)); }, \
   [](zval *value, void *record, int direction) { Bind##R(value, static_cast<records::R *>(record), direction); }},
#include "catalogue/each_record.inc"
};

// Random record contents; a text element gets 0 to width non-NUL bytes
// (a full-width one has no terminator) and NULs after them.
void Fill(const RecordDesc &desc, uint8_t *base, std::mt19937 &random) {
  for (const FieldDesc &field : desc) {
    uint8_t *at = base + field.offset;
    if (field.kind == FieldKind::Nested) {
      for (size_t i = 0; i < field.count; ++i) Fill(*field.nested, at + i * field.nested->size, random);
    } else if (field.kind == FieldKind::Text) {
      const size_t width = field.elementWidth();
      for (size_t i = 0; i < field.count; ++i) {
        uint8_t *text = at + i * width;
        const size_t length = random() % (width + 1);
        for (size_t j = 0; j < width; ++j) text[j] = j < length ? static_cast<uint8_t>(1 + random() % 255) : 0;
      }
    } else {
      for (size_t j = 0; j < field.width; ++j) at[j] = static_cast<uint8_t>(random());
    }
  }
}

// What a bind into a zeroed record must give: the fields the array side
// reads (single values, text lists, nested records), and zeros elsewhere.
void Expected(const RecordDesc &desc, const uint8_t *source, uint8_t *expected) {
  if (desc.flags & records::kRecordWriteOnly) return;
  for (const FieldDesc &field : desc) {
    if (!field.key || field.isReserved() || (field.flags & records::kFieldWriteOnly)) continue;
    const uint8_t *from = source + field.offset;
    uint8_t *to = expected + field.offset;
    switch (field.kind) {
      case FieldKind::Nested:
        if (field.count == 1) Expected(*field.nested, from, to);
        break;
      case FieldKind::Text:
        memcpy(to, from, field.width);
        break;
      case FieldKind::Bytes:
        break;
      default:
        if (field.count == 1) memcpy(to, from, field.width);
        break;
    }
  }
}

// The first differing field, by its key path, for the failure message.
std::string Difference(const RecordDesc &desc, const uint8_t *got, const uint8_t *want, const std::string &prefix) {
  for (const FieldDesc &field : desc) {
    const std::string name = prefix + (field.key ? field.key : "(reserved@" + std::to_string(field.offset) + ")");
    if (memcmp(got + field.offset, want + field.offset, field.width) == 0) continue;
    if (field.kind == FieldKind::Nested && field.count == 1)
      return Difference(*field.nested, got + field.offset, want + field.offset, name + ".");
    return name;
  }
  return "(no field)";
}

TEST(RoundTrip, EveryRecordThroughItsPair) {
  for (const Pair &pair : kPairs) {
    const RecordDesc &desc = *pair.desc;
    for (unsigned seed = 1; seed <= 16; ++seed) {
      std::mt19937 random(seed);
      std::vector<uint8_t> source(desc.size), bound(desc.size, 0), expected(desc.size, 0);
      Fill(desc, source.data(), random);
      Expected(desc, source.data(), expected.data());

      Value array;
      pair.toArray(array.get(), source.data());
      ASSERT_EQ(IS_ARRAY, Z_TYPE_P(array.get())) << desc.name;
      pair.bind(array.get(), bound.data(), 1);
      EXPECT_TRUE(bound == expected) << desc.name << " seed " << seed << ": field "
                                     << Difference(desc, bound.data(), expected.data(), "") << " differs";

      // Direction 0 is the record-to-array conversion.
      Value again;
      pair.bind(again.get(), source.data(), 0);
      EXPECT_TRUE(testing_php::Identical(array.get(), again.get())) << desc.name << ": Bind with direction 0 gave\n"
                                                                    << testing_php::Export(again.get());
    }
  }
}

// The array's keys are the keyed fields of the table that PHP shows, in
// table order, and nested records give sub-arrays of their own keys.
void ExpectKeys(const RecordDesc &desc, zval *array, const std::string &where) {
  ASSERT_EQ(IS_ARRAY, Z_TYPE_P(array)) << where;
  std::vector<std::string> want, got;
  for (const FieldDesc &field : desc) {
    if (field.key && !field.isReserved() && field.kind != FieldKind::Bytes) want.push_back(field.key);
  }
  zend_string *key;
  zval *element;
  size_t i = 0;
  ZEND_HASH_FOREACH_STR_KEY_VAL(Z_ARRVAL_P(array), key, element) {
    got.push_back(key ? std::string(ZSTR_VAL(key), ZSTR_LEN(key)) : "(index)");
    if (i < want.size()) {
      for (const FieldDesc &field : desc) {
        if (!field.key || want[i] != field.key) continue;
        if (field.kind == FieldKind::Nested && field.count == 1) ExpectKeys(*field.nested, element, where + "." + field.key);
        if (field.count > 1) {
          EXPECT_EQ(IS_ARRAY, Z_TYPE_P(element)) << where << "." << field.key;
          if (Z_TYPE_P(element) == IS_ARRAY) {
            EXPECT_EQ(field.count, zend_hash_num_elements(Z_ARRVAL_P(element))) << where << "." << field.key << ": elements";
          }
        }
      }
    }
    ++i;
  }
  ZEND_HASH_FOREACH_END();
  EXPECT_EQ(want, got) << where << ": keys";
}

TEST(RoundTrip, KeysFollowTheFieldTable) {
  for (const Pair &pair : kPairs) {
    std::vector<uint8_t> zeroed(pair.desc->size, 0);
    Value array;
    pair.toArray(array.get(), zeroed.data());
    ExpectKeys(*pair.desc, array.get(), pair.desc->name);
  }
}

}  // namespace
