// The catalogue records behind the interface's wire records.
#pragma once

#include "procedures.h"

namespace zvrig {

const records::RecordDesc *catalogueRecord(WireRecord record);

}  // namespace zvrig
