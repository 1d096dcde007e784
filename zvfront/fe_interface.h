// The front-end status interface as the library uses it: the widl-generated
// declarations (client stubs named StubFeSetStatus / StubFeConnect, the
// implicit binding hFeBinding; the server names get a prefix of their own,
// as the exports take the plain names) and the layout of the connect record, which
// travels as its memory image.
#pragma once

#include <windows.h>

#include <cstddef>

#include "fe_status.h"

static_assert(sizeof(FeConnectBlockA) == 360, "FeConnectBlockA size");
static_assert(alignof(FeConnectBlockA) == 1, "FeConnectBlockA is byte-aligned");
static_assert(offsetof(FeConnectBlockA, Text1) == 0, "FeConnectBlockA.Text1");
static_assert(offsetof(FeConnectBlockA, Text2) == 80, "FeConnectBlockA.Text2");
static_assert(offsetof(FeConnectBlockA, Data) == 160, "FeConnectBlockA.Data");

static_assert(sizeof(FeConnectBlockB) == 1108, "FeConnectBlockB size");
static_assert(alignof(FeConnectBlockB) == 4, "FeConnectBlockB is 4-byte aligned");
static_assert(offsetof(FeConnectBlockB, Value) == 0, "FeConnectBlockB.Value");
static_assert(offsetof(FeConnectBlockB, Text1) == 4, "FeConnectBlockB.Text1");
static_assert(offsetof(FeConnectBlockB, Text2) == 260, "FeConnectBlockB.Text2");
static_assert(offsetof(FeConnectBlockB, Text3) == 516, "FeConnectBlockB.Text3");
static_assert(offsetof(FeConnectBlockB, Text4) == 772, "FeConnectBlockB.Text4");
static_assert(offsetof(FeConnectBlockB, Text5) == 1028, "FeConnectBlockB.Text5");

static_assert(sizeof(FeConnectRecord) == 1764, "FeConnectRecord size");
static_assert(alignof(FeConnectRecord) == 4, "FeConnectRecord is 4-byte aligned");
static_assert(offsetof(FeConnectRecord, Value1) == 0, "FeConnectRecord.Value1");
static_assert(offsetof(FeConnectRecord, Value2) == 4, "FeConnectRecord.Value2");
static_assert(offsetof(FeConnectRecord, Value3) == 8, "FeConnectRecord.Value3");
static_assert(offsetof(FeConnectRecord, Value4) == 12, "FeConnectRecord.Value4");
static_assert(offsetof(FeConnectRecord, Value5) == 16, "FeConnectRecord.Value5");
static_assert(offsetof(FeConnectRecord, Value6) == 20, "FeConnectRecord.Value6");
static_assert(offsetof(FeConnectRecord, BlockA) == 24, "FeConnectRecord.BlockA");
static_assert(offsetof(FeConnectRecord, BlockB) == 384, "FeConnectRecord.BlockB");
static_assert(offsetof(FeConnectRecord, Text) == 1492, "FeConnectRecord.Text");
static_assert(offsetof(FeConnectRecord, Data) == 1564, "FeConnectRecord.Data");
