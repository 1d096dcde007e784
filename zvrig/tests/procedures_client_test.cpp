// Every export of zvrig through its real marshalling against the stand-in
// server: one table of calls, each with the requests the server must have
// received (procedure and the bytes after the context handle), the records
// it wrote ("config written") and what came back to the caller. The rows run
// in order on one connection; later rows see what earlier ones changed.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config_session.h"
#include "zvrig.h"
#include "zvsrv2.h"

namespace {

// The test opens its single ConfigSession with this name and the password below; every row then
// runs over that one session.
const char kEndpoint[] = "ZvrigProcedureTest";
const char kPassword[] = "procedure-password";

// The argument is evaluated before the body, so in outcome(fn(...)) the last error is read
// straight after the call under test, before another call can replace it. A refused index gives
// "FALSE 1413", for example; on success the error code is not looked at.
std::string outcome(BOOL ok) { return ok ? "TRUE" : "FALSE " + std::to_string(GetLastError()); }

// Rows are built by brace initialisation, so the order of the members matters: a reordered member
// would break or silently swap the entries in rows().
struct Row {
  std::string name;
  // Compared as a whole and in order. An export that first has to ask for a count lists two
  // entries, as RvGetGroupNames does with procedures 5 and 6.
  std::vector<std::string> requests;
  // Kind, index and the record in hex, separated by spaces, or the strings of a variable. The
  // leading "ok " of the server's answer is added by the test, not stored here.
  std::string wrote;     // the "config written" entry, "" for none
  std::string expected;  // what call() says came back
  // Runs when the test reaches the row, long after the function that built it has returned, so
  // whatever it needs must be captured by value.
  std::function<std::string()> call;
};

// Filled with a pattern of its procedure, so that no two rows send the same bytes.
template <typename R>
R patterned(int procedure) {
  R r;
  auto *p = reinterpret_cast<uint8_t *>(&r);
  // The sum is cut to eight bits: procedure 18 starts with 0 + 234 + 1 = 235, then 242, 249 and 0
  // (256 wrapped). Since 13 is odd, two procedure numbers less than 256 apart give a different
  // first byte. The loop covers the whole object, padding included, because records are compared
  // and printed as raw bytes.
  for (size_t i = 0; i < sizeof r; ++i) p[i] = uint8_t(i * 7 + procedure * 13 + 1);
  return r;
}

// What the server answers for the records it keeps: the first four bytes 42.
template <typename R>
R serverVersion(R r) {
  // A patterned record never starts with the bytes of 42, since neighbouring bytes in the pattern
  // differ by 7 and three zeros in a row cannot occur. A written-back record therefore can't be
  // mistaken for an untouched one.
  const int32_t id = 42;
  std::memcpy(&r, &id, 4);
  return r;
}

// How a record the call was given looks afterwards.
template <typename R>
std::string afterwards(const R &now, const R &sent) {
  // The untouched case is tested first, and both tests compare the whole record. If anything
  // beyond the first four bytes differs, or those hold something other than 42, the answer is
  // "changed otherwise".
  if (std::memcmp(&now, &sent, sizeof now) == 0) return "left alone";
  const R back = serverVersion(sent);
  return std::memcmp(&now, &back, sizeof now) == 0 ? "written back" : "changed otherwise";
}

// The offset is in bytes from the start of the record. Reading stops at the first zero or at the
// width, so a name that fills its field without a terminator is still read without running on.
std::string nameAt(const void *record, size_t at, size_t width) {
  const char *p = static_cast<const char *>(record) + at;
  return std::string(p, strnlen(p, width));
}

// Leaves the element after the ones asked for as it was, or says so.
std::string overrun(const void *next) {
  // Works only if the caller filled the buffer with 0x5A before the call and allocated one element
  // more than it asked for. It adds nothing on success, so the expected strings need not mention
  // it.
  return *static_cast<const uint8_t *>(next) == 0x5A ? "" : " (wrote past the count)";
}

// For exports that return the number itself rather than a BOOL, so neither "TRUE" nor an error
// code appears. The count is the one in force at that point of the table: groups read 5 after the
// clone and 4 after the removal.
Row countRow(const char *name, LONG(WINAPI *fn)(), int procedure, LONG count) {
  return {name, {ConfigRequest(procedure, {})}, "", std::to_string(count), [fn] { return std::to_string(fn()); }};
}

// W, the width of one name, is deduced from the export's own parameter type, so the buffer below
// always has the element size the export writes.
template <size_t W>
Row namesRow(const char *name, BOOL(WINAPI *fn)(LONG, LONG, char (*)[W]), int procedure, LONG first, LONG count,
             const std::string &names) {
  return {name, {ConfigRequest(procedure, RequestBody().u32(first).u32(count))}, "", "TRUE " + names, [=] {
            // Room for eight names, one of which must stay free for the overrun check, so a row
            // may ask for at most seven.
            char buffer[8][W];
            std::memset(buffer, 0x5A, sizeof buffer);
            std::string got = outcome(fn(first, count, buffer));
            // A space goes before the first name and a bar before each later one: "TRUE" becomes
            // "TRUE FRONTDESK|BACKROOM".
            for (LONG i = 0; i < count; ++i) got += (i ? "|" : " ") + nameAt(buffer[i], 0, W);
            return got + overrun(buffer[count]);
          }};
}

// R comes from the export's signature, while the offset and width say where in R the name lies.
// Indexes count from zero: RvGetDoors with first 1 and count 2 expects the second and third of the
// three doors. Only the names are compared, not the rest of each record.
template <typename R>
Row listRow(const char *name, BOOL(WINAPI *fn)(LONG, LONG, R *), int procedure, LONG first, LONG count, size_t nameOffset,
            size_t nameWidth, const std::string &names) {
  return {name, {ConfigRequest(procedure, RequestBody().u32(first).u32(count))}, "", "TRUE " + names, [=] {
            // The extra element at the end is the guard that overrun() inspects; without it that
            // check would read outside the vector.
            std::vector<R> buffer(size_t(count) + 1);
            // Must come before the call, since the vector starts zeroed and the guard would
            // otherwise always look overwritten.
            std::memset(buffer.data(), 0x5A, buffer.size() * sizeof(R));
            std::string got = outcome(fn(first, count, buffer.data()));
            for (LONG i = 0; i < count; ++i) got += (i ? "|" : " ") + nameAt(&buffer[i], nameOffset, nameWidth);
            return got + overrun(&buffer[count]);
          }};
}

// The index is the one the server should assign, which is the number of records already there:
// with two computers present the new one becomes 2. The kind is the server's word for the record
// in its "config written" answer, and the result is one of the phrases from afterwards().
template <typename R>
Row addRow(const char *name, BOOL(WINAPI *fn)(R *, LONG *), int procedure, const char *kind, LONG index,
           const char *result) {
  // The expected request, the expected hex and the record passed to the call all come from this
  // one value, so they cannot drift apart.
  const R sent = patterned<R>(procedure);
  return {name,
          {ConfigRequest(procedure, RequestBody().bytes(&sent, sizeof sent))},
          std::string(kind) + " " + std::to_string(index) + " " + HexOf(&sent, sizeof sent),
          "TRUE " + std::to_string(index) + " " + result,
          [=] {
            // The export gets a copy because it may write into the record; the original stays as
            // the reference for afterwards().
            R record = sent;
            // No row expects -1, so an index the export failed to store shows up in the
            // comparison.
            LONG value = -1;
            // A statement of its own, because the operands of + may be evaluated in either order:
            // in a single expression, value and record could be read before the call had filled
            // them.
            const std::string got = outcome(fn(&record, &value));
            return got + " " + std::to_string(value) + " " + afterwards(record, sent);
          }};
}

// Unlike adding, the index is chosen by the caller and travels ahead of the record, and nothing
// but the record can come back. The index must exist by then, so rows that raise a count stand
// before the update of the new last entry.
template <typename R>
Row updateRow(const char *name, BOOL(WINAPI *fn)(LONG, R *), int procedure, const char *kind, LONG index,
              const char *result) {
  const R sent = patterned<R>(procedure);
  return {name,
          {ConfigRequest(procedure, RequestBody().u32(index).bytes(&sent, sizeof sent))},
          std::string(kind) + " " + std::to_string(index) + " " + HexOf(&sent, sizeof sent),
          std::string("TRUE ") + result,
          [=] {
            R record = sent;
            const std::string got = outcome(fn(index, &record));
            return got + " " + afterwards(record, sent);
          }};
}

// The single number may be an index, a new count or a search handle. The expected text is the full
// outcome, so refusals fit too: removing computer 9 expects "FALSE 1413".
Row byValueRow(const char *name, BOOL(WINAPI *fn)(LONG), int procedure, LONG value, const std::string &expected) {
  return {name, {ConfigRequest(procedure, RequestBody().u32(value))}, "", expected, [=] { return outcome(fn(value)); }};
}

// Two hex digits for each flag byte, so five flags 1, 0, 1, 1, 0 read "0100010100".
std::string bitsOf(const BYTE *bits, size_t n) { return HexOf(bits, n); }

// The main configuration as the server has it, with one log period of 2 and
// a name of our own, to send back.
records::FullRigvane rigvaneToSend() {
  records::FullRigvane r;
  // Clears padding and unused text as well; the record is later compared and printed byte by byte,
  // and leftovers from the stack would make that unpredictable.
  std::memset(&r, 0, sizeof r);
  std::strcpy(r.Public.BBSName, "Renamed BBS");
  // Nonzero, so that the row reading the configuration back can tell it from a cleared field. An
  // enumeration is sent as 16 bits plus two zero alignment bytes, so a small value like 2 is 02 00
  // 00 00 in memory and on the wire alike.
  r.Public.TelnetConfig.LogOptions.LogPeriod = 2;
  return r;
}

// The whole table, expectations included, is built before the first call is made. Expected values
// are therefore worked out by hand from the server's starting records and the rows above;
// inserting, moving or removing a row that changes something means adjusting those after it.
std::vector<Row> rows() {
  using namespace records;
  const FullRigvane rigvane = rigvaneToSend();
  // The name sits in a record nested in the full one, so its offset is the sum of the two.
  const size_t confName = offsetof(FullConfDesc, Public) + offsetof(ConfDesc, Name);
  const size_t areaName = offsetof(FullFileArea, Public) + offsetof(FileArea, Name);
  // The same bytes updateRow() sends for procedure 30, built again so that the later read of
  // conference 3 can work out the name it should find.
  const FullConfDesc updatedConference = patterned<FullConfDesc>(30);
  return {
      {"RvCheckPath", {ConfigRequest(1, RequestBody().str("zv:\\file").u32(3))}, "", "TRUE",
       [] { return outcome(RvCheckPath("zv:\\file", 3)); }},
      {"RvCreateGroup", {ConfigRequest(2, RequestBody().str("Visitors"))}, "", "TRUE 3", [] {
         LONG v = -1;
         const std::string got = outcome(RvCreateGroup("Visitors", &v));
         return got + " " + std::to_string(v);
       }},
      {"RvCloneGroup", {ConfigRequest(4, RequestBody().u32(1).str("Copy"))}, "", "TRUE 4", [] {
         // "Visitors" took index 3 in the row before, so the copy becomes 4 and the count that
         // follows is 5.
         LONG v = -1;
         const std::string got = outcome(RvCloneGroup(1, "Copy", &v));
         return got + " " + std::to_string(v);
       }},
      countRow("RvGetGroupCount", RvGetGroupCount, 5, 5),
      {"RvGetGroupNames", {ConfigRequest(5, {}), ConfigRequest(6, RequestBody().u32(5))}, "", "TRUE Sysops|Members|Guests|Visitors|Copy",
       [] {
         // Five groups exist here, and the sixth element is the guard. The export takes no count
         // from its caller; it asks the server first, hence the two requests of this row.
         char names[6][24];
         std::memset(names, 0x5A, sizeof names);
         std::string got = outcome(RvGetGroupNames(names));
         for (int i = 0; i < 5; ++i) got += (i ? "|" : " ") + nameAt(names[i], 0, 24);
         return got + overrun(names[5]);
       }},
      {"RvRemoveGroup", {ConfigRequest(3, RequestBody().str("Copy"))}, "", "TRUE", [] { return outcome(RvRemoveGroup("Copy")); }},
      countRow("RvGetGroupCount after the removal", RvGetGroupCount, 5, 4),

      {"RvSetObjectFlags", {ConfigRequest(9, RequestBody().u32(1).u32(5).u32(77))}, "", "TRUE",
       [] { return outcome(RvSetObjectFlags(1, 5, 77)); }},
      {"RvGetObjectFlags", {ConfigRequest(7, RequestBody().u32(1).u32(5))}, "", "77",
       [] { return std::to_string(RvGetObjectFlags(1, 5)); }},
      {"RvSetMultipleObjectFlags", {ConfigRequest(10, RequestBody().u32(2).longs({5, 6}).longs({8, 9}).u32(2))}, "", "TRUE", [] {
         LONG objects[] = {5, 6}, flags[] = {8, 9};
         return outcome(RvSetMultipleObjectFlags(2, objects, flags, 2));
       }},
      {"RvGetMultipleObjectFlags", {ConfigRequest(8, RequestBody().u32(2).longs({5, 6}).u32(2))}, "", "TRUE 8 9", [] {
         // The starting -1 differs from the 8 and 9 stored by the row before, so flags that were
         // not delivered are noticed.
         LONG objects[] = {5, 6}, flags[] = {-1, -1};
         const std::string got = outcome(RvGetMultipleObjectFlags(2, objects, 2, flags));
         return got + " " + std::to_string(flags[0]) + " " + std::to_string(flags[1]);
       }},
      {"RvSetObjectFlagsInGroups", {ConfigRequest(5, {}), ConfigRequest(12, RequestBody().u32(7).longs({1, 2, 3, 4}).u32(4))}, "", "TRUE",
       [] {
         // Four values because four groups remain after "Copy" was removed. The export learns that
         // number through procedure 5 and sends it along, so the array must hold one flag for each
         // group.
         LONG flags[] = {1, 2, 3, 4};
         return outcome(RvSetObjectFlagsInGroups(7, flags));
       }},
      {"RvGetObjectFlagsInGroups", {ConfigRequest(5, {}), ConfigRequest(11, RequestBody().u32(7).u32(4))}, "", "TRUE 1 2 3 4", [] {
         // The fifth element is the guard, with 0x5A in each of its bytes.
         LONG flags[5] = {-1, -1, -1, -1, 0x5A5A5A5A};
         std::string got = outcome(RvGetObjectFlagsInGroups(7, flags));
         for (int i = 0; i < 4; ++i) got += " " + std::to_string(flags[i]);
         return got + overrun(&flags[4]);
       }},

      {"RvGetRigvane", {ConfigRequest(13, {})}, "", "TRUE Stand-in BBS", [] {
         FullRigvane r;
         const std::string got = outcome(RvGetRigvane(&r));
         return got + " " + nameAt(r.Public.BBSName, 0, sizeof r.Public.BBSName);
       }},
      {"RvUpdateRigvane", {ConfigRequest(14, RequestBody().bytes(&rigvane, sizeof rigvane))},
       "rigvane 0 " + HexOf(&rigvane, sizeof rigvane), "TRUE written back", [rigvane] {
         // Passed as a copy, so that the captured record remains to compare with; here the
         // server's version comes back into the caller's record.
         FullRigvane r = rigvane;
         const std::string got = outcome(RvUpdateRigvane(&r));
         return got + " " + afterwards(r, rigvane);
       }},
      {"RvGetRigvane after the update", {ConfigRequest(13, {})}, "", "TRUE Renamed BBS 2", [] {
         FullRigvane r;
         const std::string got = outcome(RvGetRigvane(&r));
         // Both changed members are read again, which shows that the update was kept and not
         // merely acknowledged.
         return got + " " + nameAt(r.Public.BBSName, 0, sizeof r.Public.BBSName) + " " +
                std::to_string(r.Public.TelnetConfig.LogOptions.LogPeriod);
       }},

      countRow("RvGetComputerConfigCount", RvGetComputerConfigCount, 15, 2),
      namesRow("RvGetComputerConfigNames", RvGetComputerConfigNames, 16, 0, 2, "FRONTDESK|BACKROOM"),
      listRow("RvGetComputerConfigs", RvGetComputerConfigs, 17, 1, 1, offsetof(ComputerConfig, Name), 16, "BACKROOM"),
      addRow("RvAddComputerConfig", RvAddComputerConfig, 18, "computer", 2, "left alone"),
      updateRow("RvUpdateComputerConfig", RvUpdateComputerConfig, 19, "computer", 0, "left alone"),
      byValueRow("RvRemoveComputerConfig", RvRemoveComputerConfig, 20, 2, "TRUE"),
      byValueRow("RvRemoveComputerConfig out of range", RvRemoveComputerConfig, 20, 9, "FALSE 1413"),
      countRow("RvGetComputerConfigCount after the removal", RvGetComputerConfigCount, 15, 2),

      countRow("RvGetSecurityProfileCount", RvGetSecurityProfileCount, 21, 3),
      namesRow("RvGetSecurityProfileNames", RvGetSecurityProfileNames, 22, 1, 2, "Regulars|Sysops"),
      listRow("RvGetSecurityProfiles", RvGetSecurityProfiles, 23, 0, 3, offsetof(SecurityProfile, Name), 24,
              "New users|Regulars|Sysops"),
      addRow("RvAddSecurityProfile", RvAddSecurityProfile, 24, "profile", 3, "left alone"),
      updateRow("RvUpdateSecurityProfile", RvUpdateSecurityProfile, 25, "profile", 1, "left alone"),
      byValueRow("RvRemoveSecurityProfile", RvRemoveSecurityProfile, 26, 3, "TRUE"),

      listRow("RvGetShortConfDescs", RvGetShortConfDescs, 27, 0, 3, offsetof(ShortConfDesc, Name), 60,
              "Main Board|Programming|Announcements"),
      listRow("RvGetConfDescs", RvGetConfDescs, 28, 1, 2, confName, 60, "Programming|Announcements"),
      byValueRow("RvSetConferenceCount", RvSetConferenceCount, 29, 4, "TRUE"),
      updateRow("RvUpdateConfDesc", RvUpdateConfDesc, 30, "conference", 3, "written back"),
      listRow("RvGetShortConfDescs after the update", RvGetShortConfDescs, 27, 3, 1, offsetof(ShortConfDesc, Name), 60,
              nameAt(&updatedConference, confName, 60)),

      listRow("RvGetConferenceGroups", RvGetConferenceGroups, 31, 0, 2, offsetof(ConferenceGroup, Name), 32,
              "General|Technical"),
      byValueRow("RvSetConferenceGroupCount", RvSetConferenceGroupCount, 32, 3, "TRUE"),
      updateRow("RvUpdateConferenceGroup", RvUpdateConferenceGroup, 33, "confgroup", 2, "written back"),
      {"RvGetConferenceGroupBits", {ConfigRequest(34, RequestBody().u32(0).u32(5))}, "", "TRUE 0100010100", [] {
         // Flags are 0 or 1, so a 9 left in the result marks a byte that was not written; the last
         // byte is the guard.
         BYTE bits[6] = {9, 9, 9, 9, 9, 0x5A};
         const std::string got = outcome(RvGetConferenceGroupBits(0, 5, bits));
         return got + " " + bitsOf(bits, 5) + overrun(&bits[5]);
       }},
      {"RvSetConferenceGroupBits", {ConfigRequest(35, RequestBody().u32(1).u32(2).u32(2).bytes("\x01\x01", 2))}, "", "TRUE", [] {
         // The count passed once appears twice in the request, the second time directly ahead of
         // the bytes. Starting at 1, this turns on flags 1 and 2, so the 01 00 01 at the front
         // becomes the 01 01 01 of the next row.
         BYTE bits[] = {1, 1};
         return outcome(RvSetConferenceGroupBits(1, 2, bits));
       }},
      {"RvGetConferenceGroupBits after setting", {ConfigRequest(34, RequestBody().u32(0).u32(3))}, "", "TRUE 010101", [] {
         BYTE bits[3] = {};
         const std::string got = outcome(RvGetConferenceGroupBits(0, 3, bits));
         return got + " " + bitsOf(bits, 3);
       }},

      listRow("RvGetShortFileAreas", RvGetShortFileAreas, 36, 0, 2, offsetof(ShortFileArea, Name), 32,
              "Uploads|Utilities"),
      listRow("RvGetFileAreas", RvGetFileAreas, 37, 0, 2, areaName, 32, "Uploads|Utilities"),
      byValueRow("RvSetFileAreaCount", RvSetFileAreaCount, 38, 3, "TRUE"),
      updateRow("RvUpdateFileArea", RvUpdateFileArea, 39, "area", 2, "written back"),

      countRow("RvGetFileVolumeCount", RvGetFileVolumeCount, 40, 2),
      namesRow("RvGetFileVolumeNames", RvGetFileVolumeNames, 41, 0, 2, "SYSTEM|ARCHIVE"),
      listRow("RvGetFileVolumes", RvGetFileVolumes, 42, 1, 1, offsetof(FileVolume, Name), 16, "ARCHIVE"),
      addRow("RvAddFileVolume", RvAddFileVolume, 43, "volume", 2, "written back"),
      updateRow("RvUpdateFileVolume", RvUpdateFileVolume, 44, "volume", 2, "written back"),
      byValueRow("RvRemoveFileVolume", RvRemoveFileVolume, 45, 2, "TRUE"),
      countRow("RvGetFileVolumeCount after the removal", RvGetFileVolumeCount, 40, 2),

      listRow("RvGetFileGroups", RvGetFileGroups, 46, 0, 2, offsetof(FileGroup, Name), 32, "Everything|Members only"),
      byValueRow("RvSetFileGroupCount", RvSetFileGroupCount, 47, 1, "TRUE"),
      updateRow("RvUpdateFileGroup", RvUpdateFileGroup, 48, "filegroup", 0, "written back"),
      {"RvSetFileGroupBits", {ConfigRequest(50, RequestBody().u32(0).u32(3).u32(3).bytes("\x01\x00\x01", 3))}, "", "TRUE", [] {
         // Set before it is read, although its procedure number is the higher one, because the
         // next row expects exactly these three values.
         BYTE bits[] = {1, 0, 1};
         return outcome(RvSetFileGroupBits(0, 3, bits));
       }},
      {"RvGetFileGroupBits", {ConfigRequest(49, RequestBody().u32(0).u32(3))}, "", "TRUE 010001", [] {
         BYTE bits[4] = {9, 9, 9, 0x5A};
         const std::string got = outcome(RvGetFileGroupBits(0, 3, bits));
         return got + " " + bitsOf(bits, 3) + overrun(&bits[3]);
       }},

      namesRow("RvGetDoorNames", RvGetDoorNames, 51, 0, 3, "Tradewars|Legend of the Red Dragon|Usurper"),
      listRow("RvGetDoors", RvGetDoors, 52, 1, 2, offsetof(Door, Name), 40, "Legend of the Red Dragon|Usurper"),
      addRow("RvAddDoor", RvAddDoor, 53, "door", 3, "written back"),
      updateRow("RvUpdateDoor", RvUpdateDoor, 54, "door", 3, "left alone"),
      byValueRow("RvRemoveDoor", RvRemoveDoor, 55, 3, "TRUE"),

      listRow("RvGetLanguages", RvGetLanguages, 56, 0, 2, offsetof(Language, Name), 12, "English|Deutsch"),
      addRow("RvAddLanguage", RvAddLanguage, 57, "language", 2, "left alone"),
      updateRow("RvUpdateLanguage", RvUpdateLanguage, 58, "language", 2, "left alone"),
      byValueRow("RvRemoveLanguage", RvRemoveLanguage, 59, 2, "TRUE"),

      countRow("RvGetModemCount", RvGetModemCount, 60, 2),
      listRow("RvGetShortModemProfiles", RvGetShortModemProfiles, 61, 0, 2, offsetof(ShortModemProfile, Name), 32,
              "Generic 56k|ISDN"),
      {"RvGetModemProfile", {ConfigRequest(62, RequestBody().u32(1))}, "", "TRUE ISDN", [] {
         ModemProfile m;
         const std::string got = outcome(RvGetModemProfile(1, &m));
         return got + " " + nameAt(m.Name, 0, sizeof m.Name);
       }},
      addRow("RvAddModemProfile", RvAddModemProfile, 63, "modem", 2, "left alone"),
      updateRow("RvUpdateModemProfile", RvUpdateModemProfile, 64, "modem", 0, "left alone"),
      byValueRow("RvRemoveModemProfile", RvRemoveModemProfile, 65, 2, "TRUE"),

      listRow("RvGetNodeConfigs", RvGetNodeConfigs, 66, 0, 2, offsetof(NodeConfig, ModemName), 32, "Node one|Node two"),
      updateRow("RvUpdateNodeConfig", RvUpdateNodeConfig, 67, "node", 1, "left alone"),
      countRow("RvGetNodeConfigCount", RvGetNodeConfigCount, 68, 2),

      {"RvSetDomainConfigVar", {ConfigRequest(69, RequestBody().str("dom").str("Section").str("Key").str(""))},
       "domainvar dom Section Key ", "TRUE", [] { return outcome(RvSetDomainConfigVar("dom", "Section", "Key", "")); }},
      {"RvSetConfigFileVar", {ConfigRequest(70, RequestBody().str("zv.ini").str("Main").str("Name").str("Value"))},
       "filevar zv.ini Main Name Value", "TRUE",
       [] { return outcome(RvSetConfigFileVar("zv.ini", "Main", "Name", "Value")); }},
      {"RvReloadDomainConfig", {ConfigRequest(71, {})}, "", "TRUE", [] { return outcome(RvReloadDomainConfig()); }},

      {"RvFindFirstFile", {ConfigRequest(72, RequestBody().str("zv:\\file\\*"))}, "", "100 first.txt", [] {
         ::WIN32_FIND_DATAA find;
         // 0x33 is the character 3, so a file name that was not filled in or not terminated shows
         // up as a run of threes, which nameAt() still ends at MAX_PATH.
         std::memset(&find, 0x33, sizeof find);
         // Returns the search handle instead of a BOOL. The 100 expected here is written out as a
         // literal in the next rows, which continue and close the same search.
         const LONG handle = RvFindFirstFile("zv:\\file\\*", &find);
         return std::to_string(handle) + " " + nameAt(find.cFileName, 0, MAX_PATH);
       }},
      {"RvFindNextFile", {ConfigRequest(73, RequestBody().u32(100))}, "", "TRUE second.txt", [] {
         ::WIN32_FIND_DATAA find;
         const std::string got = outcome(RvFindNextFile(100, &find));
         return got + " " + nameAt(find.cFileName, 0, MAX_PATH);
       }},
      byValueRow("RvFindClose", RvFindClose, 74, 100, "TRUE"),
      byValueRow("RvFindClose of no search", RvFindClose, 74, 7, "FALSE 6"),
  };
}

// One test for all rows, since they share the server's state and could not run alone or in another
// order.
TEST(ZvrigProcedures, EveryExportThroughItsProcedure) {
  ConfigSession session(kEndpoint, kPassword);
  // Without a connection every row would fail for the same reason, so the test ends here.
  ASSERT_EQ(session.error(), "");
  StandinServerProcess &server = session.server();
  // The result is dropped on purpose: requests received while the session was opened must not be
  // counted as those of the first row.
  server.Calls();
  for (const Row &row : rows()) {
    // Clears the list of written records, so that the check at the end of the loop sees only what
    // this row caused. A failure here ends the test, as the later comparisons would mean nothing.
    ASSERT_EQ(server.Command("config forget"), "ok") << row.name;
    // Keeps an error left by an earlier row from passing as this one's; a call that fails without
    // setting an error reads "FALSE 0".
    SetLastError(0);
    const std::string got = row.call();
    // These checks do not stop the loop, so one run reports all rows that differ. After a failed
    // row that changes the server's state, later failures may only be consequences of it.
    EXPECT_EQ(got, row.expected) << row.name << ": what came back";
    EXPECT_EQ(server.Calls(), row.requests) << row.name << ": what the server received";
    // A row that writes nothing expects the bare "ok", which also catches a read that writes a
    // record by mistake.
    EXPECT_EQ(server.Command("config written"), row.wrote.empty() ? "ok" : "ok " + row.wrote)
        << row.name << ": what the server wrote";
  }
  EXPECT_TRUE(server.Stop()) << "the server did not stop cleanly";
}

}  // namespace
