/*
 * Translates the codec's record identifiers into catalogue descriptions; the RPC call passes this
 * function to the codec as its resolver.
 */
#include "record_forms.h"

#include "records.h"

namespace zvrig {

const records::RecordDesc *catalogueRecord(WireRecord record) {
  using namespace records;
  switch (record) {
    case WireRecord::FullRigvane: return &describe<FullRigvane>();
    case WireRecord::ComputerConfig: return &describe<ComputerConfig>();
    case WireRecord::SecurityProfile: return &describe<SecurityProfile>();
    case WireRecord::ShortConfDesc: return &describe<ShortConfDesc>();
    case WireRecord::FullConfDesc: return &describe<FullConfDesc>();
    case WireRecord::ConferenceGroup: return &describe<ConferenceGroup>();
    case WireRecord::ShortFileArea: return &describe<ShortFileArea>();
    case WireRecord::FullFileArea: return &describe<FullFileArea>();
    case WireRecord::FileVolume: return &describe<FileVolume>();
    case WireRecord::Door: return &describe<Door>();
    case WireRecord::Language: return &describe<Language>();
    case WireRecord::ModemProfile: return &describe<ModemProfile>();
    case WireRecord::NodeConfig: return &describe<NodeConfig>();
    case WireRecord::FindData: return &describe<records::WIN32_FIND_DATAA>();
    // Listed by name instead of through a default, so compilers that warn about unhandled
    // enumerators can point to a newly added record. The null that results is not tested by the
    // codec, so a parameter with a record form must name a real record.
    case WireRecord::None: break;
  }
  return nullptr;
}

}  // namespace zvrig
