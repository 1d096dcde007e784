#include "procedures.h"

namespace zvrig {

namespace {

constexpr Param inLong{Form::InLong};
constexpr Param inString{Form::InString};
constexpr Param outLong{Form::OutLong};
constexpr Param in(WireRecord r) { return {Form::InRecord, r}; }
constexpr Param out(WireRecord r) { return {Form::OutRecord, r}; }
constexpr Param inOut(WireRecord r) { return {Form::InOutRecord, r}; }
constexpr Param outRecords(WireRecord r, int8_t count) { return {Form::OutRecordArray, r, count}; }
constexpr Param inLongs(int8_t count) { return {Form::InLongArray, WireRecord::None, count}; }
constexpr Param outLongs(int8_t count) { return {Form::OutLongArray, WireRecord::None, count}; }
constexpr Param inBytes(int8_t count) { return {Form::InByteArray, WireRecord::None, count}; }
constexpr Param outBytes(int8_t count) { return {Form::OutByteArray, WireRecord::None, count}; }
constexpr Param names(int8_t count, uint16_t width) { return {Form::OutNames, WireRecord::None, count, width}; }

using W = WireRecord;

}  // namespace

// Indexed by procedure number. In the list procedures first is parameter 0
// and count parameter 1.
const Procedure kProcedures[kProcedureCount] = {
    {"RvLogin", 1, {inString}},
    {"RvCheckPath", 2, {inString, inLong}},
    {"RvCreateGroup", 2, {inString, outLong}},
    {"RvRemoveGroup", 1, {inString}},
    {"RvCloneGroup", 3, {inLong, inString, outLong}},
    {"RvGetGroupCount", 1, {outLong}},
    {"RvGetGroupNames", 2, {inLong, names(0, 24)}},
    {"RvGetObjectFlags", 2, {inLong, inLong}},
    {"RvGetMultipleObjectFlags", 4, {inLong, inLongs(2), inLong, outLongs(2)}},
    {"RvSetObjectFlags", 3, {inLong, inLong, inLong}},
    {"RvSetMultipleObjectFlags", 4, {inLong, inLongs(3), inLongs(3), inLong}},
    {"RvGetObjectFlagsInGroups", 3, {inLong, outLongs(2), inLong}},
    {"RvSetObjectFlagsInGroups", 3, {inLong, inLongs(2), inLong}},
    {"RvGetRigvane", 1, {out(W::FullRigvane)}},
    {"RvUpdateRigvane", 1, {inOut(W::FullRigvane)}},
    {"RvGetComputerConfigCount", 1, {outLong}},
    {"RvGetComputerConfigNames", 3, {inLong, inLong, names(1, 16)}},
    {"RvGetComputerConfigs", 3, {inLong, inLong, outRecords(W::ComputerConfig, 1)}},
    {"RvAddComputerConfig", 2, {in(W::ComputerConfig), outLong}},
    {"RvUpdateComputerConfig", 2, {inLong, in(W::ComputerConfig)}},
    {"RvRemoveComputerConfig", 1, {inLong}},
    {"RvGetSecurityProfileCount", 1, {outLong}},
    {"RvGetSecurityProfileNames", 3, {inLong, inLong, names(1, 24)}},
    {"RvGetSecurityProfiles", 3, {inLong, inLong, outRecords(W::SecurityProfile, 1)}},
    {"RvAddSecurityProfile", 2, {in(W::SecurityProfile), outLong}},
    {"RvUpdateSecurityProfile", 2, {inLong, in(W::SecurityProfile)}},
    {"RvRemoveSecurityProfile", 1, {inLong}},
    {"RvGetShortConfDescs", 3, {inLong, inLong, outRecords(W::ShortConfDesc, 1)}},
    {"RvGetConfDescs", 3, {inLong, inLong, outRecords(W::FullConfDesc, 1)}},
    {"RvSetConferenceCount", 1, {inLong}},
    {"RvUpdateConfDesc", 2, {inLong, inOut(W::FullConfDesc)}},
    {"RvGetConferenceGroups", 3, {inLong, inLong, outRecords(W::ConferenceGroup, 1)}},
    {"RvSetConferenceGroupCount", 1, {inLong}},
    {"RvUpdateConferenceGroup", 2, {inLong, inOut(W::ConferenceGroup)}},
    {"RvGetConferenceGroupBits", 3, {inLong, inLong, outBytes(1)}},
    {"RvSetConferenceGroupBits", 3, {inLong, inLong, inBytes(1)}},
    {"RvGetShortFileAreas", 3, {inLong, inLong, outRecords(W::ShortFileArea, 1)}},
    {"RvGetFileAreas", 3, {inLong, inLong, outRecords(W::FullFileArea, 1)}},
    {"RvSetFileAreaCount", 1, {inLong}},
    {"RvUpdateFileArea", 2, {inLong, inOut(W::FullFileArea)}},
    {"RvGetFileVolumeCount", 1, {outLong}},
    {"RvGetFileVolumeNames", 3, {inLong, inLong, names(1, 16)}},
    {"RvGetFileVolumes", 3, {inLong, inLong, outRecords(W::FileVolume, 1)}},
    {"RvAddFileVolume", 2, {inOut(W::FileVolume), outLong}},
    {"RvUpdateFileVolume", 2, {inLong, inOut(W::FileVolume)}},
    {"RvRemoveFileVolume", 1, {inLong}},
    {"RvGetFileGroups", 3, {inLong, inLong, outRecords(W::ConferenceGroup, 1)}},
    {"RvSetFileGroupCount", 1, {inLong}},
    {"RvUpdateFileGroup", 2, {inLong, inOut(W::ConferenceGroup)}},
    {"RvGetFileGroupBits", 3, {inLong, inLong, outBytes(1)}},
    {"RvSetFileGroupBits", 3, {inLong, inLong, inBytes(1)}},
    {"RvGetDoorNames", 3, {inLong, inLong, names(1, 40)}},
    {"RvGetDoors", 3, {inLong, inLong, outRecords(W::Door, 1)}},
    {"RvAddDoor", 2, {inOut(W::Door), outLong}},
    {"RvUpdateDoor", 2, {inLong, in(W::Door)}},
    {"RvRemoveDoor", 1, {inLong}},
    {"RvGetLanguages", 3, {inLong, inLong, outRecords(W::Language, 1)}},
    {"RvAddLanguage", 2, {in(W::Language), outLong}},
    {"RvUpdateLanguage", 2, {inLong, in(W::Language)}},
    {"RvRemoveLanguage", 1, {inLong}},
    {"RvGetModemCount", 1, {outLong}},
    {"RvGetShortModemProfiles", 3, {inLong, inLong, outRecords(W::ShortFileArea, 1)}},
    {"RvGetModemProfile", 2, {inLong, out(W::ModemProfile)}},
    {"RvAddModemProfile", 2, {in(W::ModemProfile), outLong}},
    {"RvUpdateModemProfile", 2, {inLong, in(W::ModemProfile)}},
    {"RvRemoveModemProfile", 1, {inLong}},
    {"RvGetNodeConfigs", 3, {inLong, inLong, outRecords(W::NodeConfig, 1)}},
    {"RvUpdateNodeConfig", 2, {inLong, in(W::NodeConfig)}},
    {"RvGetNodeConfigCount", 1, {outLong}},
    {"RvSetDomainConfigVar", 4, {inString, inString, inString, inString}},
    {"RvSetConfigFileVar", 4, {inString, inString, inString, inString}},
    {"RvReloadDomainConfig", 0, {}},
    {"RvFindFirstFile", 3, {inString, out(W::FindData), outLong}},
    {"RvFindNextFile", 2, {inLong, out(W::FindData)}},
    {"RvFindClose", 1, {inLong}},
};

}  // namespace zvrig
