// The gateway library's calls over the in-memory store. Each call may be
// logged and scripted (ZVGATE_SCRIPT, ZVGATE_LOG; see standin_control.h).
#include <cstring>
#include <string>

#include "gate_store.h"
#include "standin_control.h"
#include "zvgate.h"

namespace {

// Built on the first call into the library and shared by all exports, so script and log state run
// on across calls.
standin::Control &control() {
  static standin::Control instance("ZVGATE");
  return instance;
}

// A std::string must not be built from a null pointer, so null becomes the empty string and the
// store's own checks decide. For example, GateAddNewsgroup(NULL, "x") returns 0 with
// ERROR_INVALID_PARAMETER, while a lookup with a null host searches for the empty host name.
std::string text(const char *value) { return value ? value : ""; }

using Args = std::vector<std::string>;

// Logs the call when a log is asked for (only then are its arguments put
// into words by args()); a scripted result replaces the work of body().
template <typename MakeArgs, typename Body>
int32_t answer(const char *call, MakeArgs args, Body body) {
  // A scripted call returns before body() runs, so the store and the caller's output buffers stay
  // as they were. Its error code is set even when the scripted result means success.
  if (const auto scripted = control().enterLazily(call, args)) {
    SetLastError(scripted->error);
    return scripted->result;
  }
  // The store has set the last-error code by now, so nothing may be added after body() that could
  // change it. A bool from the store becomes 1 or 0 here.
  return body();
}

using standin::logArg;

// A record as it reached the library: its bytes in hexadecimal.
template <typename R>
std::string logRecord(const R *record) {
  // The whole structure is dumped, padding and unused tail included. Arguments are logged before
  // the work is done, so for the reading calls this shows what the caller's buffer held on entry,
  // not the record returned.
  return record ? standin::logBytes(record, sizeof *record) : "NULL";
}

// Adds the record and writes its new index into the caller's cell, which
// the caller is free to ignore.
template <typename R>
int32_t addRecord(gate::Store::List list, int32_t owner, const R *record, int32_t *cell) {
  // The record type R fixes the stored length, so each list must be given a single record type.
  // The index goes out through the cell because it cannot be the return value: the first record of
  // a list has index 0, which would read as failure.
  const int32_t index = gate::store().add(list, owner, record, sizeof *record);
  if (cell) *cell = index;
  return 1;
}
using gate::store;
using List = gate::Store::List;

}  // namespace

extern "C" {

// __func__ has to be taken here, outside the lambdas, where it is the export's own name; inside a
// lambda it would name the lambda's call operator, and scripts and logs could not tell the calls
// apart.
int32_t WINAPI GateIsNewsgroupSubscribed(const char *host, const char *newsgroup) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(newsgroup)}; },
                [&] { return store().isNewsgroupSubscribed(text(host), text(newsgroup)); });
}

int32_t WINAPI GateAddNewsgroup(const char *host, const char *newsgroup) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(newsgroup)}; },
                [&] { return store().addNewsgroup(text(host), text(newsgroup)); });
}

int32_t WINAPI GateRemoveNewsgroup(const char *host, const char *newsgroup) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(newsgroup)}; },
                [&] { return store().removeNewsgroup(text(host), text(newsgroup)); });
}

// A result of 0 has two meanings: with last error 0 there are no auto-responses, with
// ERROR_PATH_NOT_FOUND the server folder is not known.
int32_t WINAPI GateGetAutoResponseCount(void) {
  return answer(__func__, [] { return Args{}; }, [&] { return store().autoResponseCount(); });
}

int32_t WINAPI GateGetAutoResponseName(int32_t index, char *name) {
  // Only the index is logged, since name is purely an output here.
  return answer(__func__, [&] { return Args{logArg(index)}; }, [&] {
    // When the index is out of range or the folder is unknown, name is left untouched and the
    // last-error code comes from the store.
    const auto found = store().autoResponseName(index);
    if (!found) return 0;
    std::strncpy(name, found->c_str(), ZVGATE_AUTO_RESPONSE_NAME_SIZE - 1);
    return 1;
  });
}

// The reserved cell is overwritten before the store is asked, so it changes even when the name is
// then refused. It stays unchanged only when the call is scripted or the pointer is null.
int32_t WINAPI GateSetAutoResponse(const char *name, const char *textValue, int32_t *reserved) {
  return answer(__func__, [&] { return Args{logArg(name), logArg(textValue), logArg(reserved)}; }, [&] {
    if (reserved) *reserved = 0x5A5A;  // the caller must not rely on what is left here
    return store().setAutoResponse(text(name), text(textValue));
  });
}

int32_t WINAPI GateRemoveAutoResponse(const char *name) {
  return answer(__func__, [&] { return Args{logArg(name)}; }, [&] { return store().removeAutoResponse(text(name)); });
}

int32_t WINAPI GateGetMailingListCount(void) {
  return answer(__func__, [] { return Args{}; }, [&] { return store().count(List::MailingLists); });
}

// Later lists move down by one, so a caller that removes several by index should go from the
// highest to the lowest.
int32_t WINAPI GateRemoveMailingList(int32_t index) {
  return answer(__func__, [&] { return Args{logArg(index)}; }, [&] { return store().remove(List::MailingLists, 0, index); });
}

// The host number selects the list. A host that never had a translation gives 0 with last error 0,
// not an error.
int32_t WINAPI GateGetHostTranslateCount(int32_t host) {
  return answer(__func__, [&] { return Args{logArg(host)}; }, [&] { return store().count(List::HostTranslates, host); });
}

// If no translation was ever added for the host, the code is ERROR_NOT_FOUND for a nonzero host
// number and ERROR_INVALID_PARAMETER for host 0; a bad index in an existing list gives
// ERROR_INVALID_PARAMETER.
int32_t WINAPI GateRemoveHostTranslate(int32_t host, int32_t index) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(index)}; }, [&] { return store().remove(List::HostTranslates, host, index); });
}

int32_t WINAPI GateGetQwkHostCount(void) {
  return answer(__func__, [] { return Args{}; }, [&] { return store().count(List::QwkHosts); });
}

int32_t WINAPI GateRemoveQwkHost(int32_t index) {
  return answer(__func__, [&] { return Args{logArg(index)}; }, [&] { return store().remove(List::QwkHosts, 0, index); });
}

// Only the conference record goes; a high-message mark set for the same host and conference stays.
int32_t WINAPI GateUnsetQwkConf(const char *host, int32_t conference) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(conference)}; },
                [&] { return store().unsetQwkConf(text(host), conference); });
}

// The mark itself is the return value, so a stored 0 and a missing mark look alike until the
// last-error code is read: 0 for the first, ERROR_NOT_FOUND for the second.
int32_t WINAPI GateGetQwkHighMessage(const char *host, int32_t conference) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(conference)}; },
                [&] { return store().qwkHighMessage(text(host), conference); });
}

int32_t WINAPI GateSetQwkHighMessage(const char *host, int32_t conference, int32_t mark) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(conference), logArg(mark)}; },
                [&] { return store().setQwkHighMessage(text(host), conference, mark); });
}

// Answers only whether the host has an index-th area with taglines; no text is handed back.
int32_t WINAPI GateGetTaglineList(const char *host, int32_t index) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(index)}; }, [&] { return store().hasTaglineList(text(host), index); });
}

// The tagline is an input: the call returns 1 only if the text at this index equals it exactly.
int32_t WINAPI GateGetTagline(const char *host, const char *area, const char *tagline, int32_t index) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(area), logArg(tagline), logArg(index)}; },
                [&] { return store().hasTagline(text(host), text(area), text(tagline), index); });
}

// Each call appends, so setting the same text twice gives two entries, at successive indexes.
int32_t WINAPI GateSetTagline(const char *host, const char *area, const char *tagline) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(area), logArg(tagline)}; },
                [&] { return store().setTagline(text(host), text(area), text(tagline)); });
}

int32_t WINAPI GateGetUucpHostCount(void) {
  return answer(__func__, [] { return Args{}; }, [&] { return store().count(List::UucpHosts); });
}

int32_t WINAPI GateRemoveUucpHost(int32_t index) {
  return answer(__func__, [&] { return Args{logArg(index)}; }, [&] { return store().remove(List::UucpHosts, 0, index); });
}

// UUCP marks are kept by host number, whereas the QWK marks are kept by host name and conference.
int32_t WINAPI GateGetUucpHighMessage(int32_t host) {
  return answer(__func__, [&] { return Args{logArg(host)}; }, [&] { return store().uucpHighMessage(host); });
}

int32_t WINAPI GateSetUucpHighMessage(int32_t host, int32_t mark) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(mark)}; }, [&] { return store().setUucpHighMessage(host, mark); });
}

// The record calls.

int32_t WINAPI GateGetMailingList(int32_t index, records::MailingList *list) {
  // The size is taken from the record type without reading the record. A bad index returns 0 and
  // leaves the caller's record as it was.
  return answer(__func__, [&] { return Args{logArg(index), logRecord(list)}; },
                [&] { return store().get(List::MailingLists, 0, index, list, sizeof *list); });
}

int32_t WINAPI GateAddMailingList(records::MailingList *list, int32_t *cell) {
  return answer(__func__, [&] { return Args{logRecord(list), logArg(cell)}; }, [&] { return addRecord(List::MailingLists, 0, list, cell); });
}

// Replaces the whole record at an existing index; it never appends, so an index equal to the count
// is refused.
int32_t WINAPI GateUpdateMailingList(int32_t index, records::MailingList *list) {
  return answer(__func__, [&] { return Args{logArg(index), logRecord(list)}; },
                [&] { return store().update(List::MailingLists, 0, index, list, sizeof *list); });
}

int32_t WINAPI GateGetQwkConf(const char *host, int32_t conference, records::QwkConf *conf) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(conference), logRecord(conf)}; },
                [&] { return store().getQwkConf(text(host), conference, conf); });
}

// Searches by the HubConference field inside the records, while GateGetQwkConf looks up the
// conference number the record was stored under.
int32_t WINAPI GateGetQwkHubConf(const char *host, int32_t hubConference, records::QwkConf *conf) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(hubConference), logRecord(conf)}; },
                [&] { return store().getQwkHubConf(text(host), hubConference, conf); });
}

// The log copes with a null record, but the store call dereferences conf, so it must point to a
// record unless the call is scripted. An existing record for the same key is overwritten.
int32_t WINAPI GateSetQwkConf(const char *host, int32_t conference, records::QwkConf *conf) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(conference), logRecord(conf)}; },
                [&] { return store().setQwkConf(text(host), conference, *conf); });
}

int32_t WINAPI GateGetQwkHostByIndex(int32_t index, records::QwkHost *host) {
  return answer(__func__, [&] { return Args{logArg(index), logRecord(host)}; },
                [&] { return store().get(List::QwkHosts, 0, index, host, sizeof *host); });
}

// Unlike the conference calls, which need the host name in its exact spelling, this lookup ignores
// case.
int32_t WINAPI GateGetQwkHostByName(const char *name, records::QwkHost *host) {
  return answer(__func__, [&] { return Args{logArg(name), logRecord(host)}; }, [&] { return store().findQwkHost(text(name), host); });
}

// Names are not checked for duplicates. Of two hosts with the same name, the lookup by name finds
// the one with the lower index.
int32_t WINAPI GateAddQwkHost(records::QwkHost *host, int32_t *cell) {
  return answer(__func__, [&] { return Args{logRecord(host), logArg(cell)}; }, [&] { return addRecord(List::QwkHosts, 0, host, cell); });
}

int32_t WINAPI GateUpdateQwkHost(int32_t index, records::QwkHost *host) {
  return answer(__func__, [&] { return Args{logArg(index), logRecord(host)}; },
                [&] { return store().update(List::QwkHosts, 0, index, host, sizeof *host); });
}

int32_t WINAPI GateGetHostTranslate(int32_t host, int32_t index, records::HostTranslate *translate) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(index), logRecord(translate)}; },
                [&] { return store().get(List::HostTranslates, host, index, translate, sizeof *translate); });
}

// The host's list comes into being with its first translation; the number is not checked against
// any list of hosts.
int32_t WINAPI GateAddHostTranslate(int32_t host, records::HostTranslate *translate, int32_t *cell) {
  return answer(__func__, [&] { return Args{logArg(host), logRecord(translate), logArg(cell)}; },
                [&] { return addRecord(List::HostTranslates, host, translate, cell); });
}

int32_t WINAPI GateUpdateHostTranslate(int32_t host, int32_t index, records::HostTranslate *translate) {
  return answer(__func__, [&] { return Args{logArg(host), logArg(index), logRecord(translate)}; },
                [&] { return store().update(List::HostTranslates, host, index, translate, sizeof *translate); });
}

int32_t WINAPI GateGetUucpConfig(records::UucpConfig *config) {
  return answer(__func__, [&] { return Args{logRecord(config)}; }, [&] { return store().getUucpConfig(config); });
}

// The single configuration record is replaced as a whole, so to change one field a caller should
// read the record first and write it back complete.
int32_t WINAPI GateUpdateUucpConfig(records::UucpConfig *config) {
  return answer(__func__, [&] { return Args{logRecord(config)}; }, [&] { return store().updateUucpConfig(*config); });
}

int32_t WINAPI GateGetUucpHost(int32_t index, records::UucpHost *host) {
  return answer(__func__, [&] { return Args{logArg(index), logRecord(host)}; },
                [&] { return store().get(List::UucpHosts, 0, index, host, sizeof *host); });
}

int32_t WINAPI GateAddUucpHost(records::UucpHost *host, int32_t *cell) {
  return answer(__func__, [&] { return Args{logRecord(host), logArg(cell)}; }, [&] { return addRecord(List::UucpHosts, 0, host, cell); });
}

// The index keeps its place in the list, so indexes of other hosts remain valid after an update,
// which is not so after a removal.
int32_t WINAPI GateUpdateUucpHost(int32_t index, records::UucpHost *host) {
  return answer(__func__, [&] { return Args{logArg(index), logRecord(host)}; },
                [&] { return store().update(List::UucpHosts, 0, index, host, sizeof *host); });
}

}  // extern "C"
