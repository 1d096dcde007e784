// The stand-in gateway's in-memory configuration: newsgroup subscriptions
// per host, high-message marks, taglines and the gateway's lists. The
// auto-responses are files "<name>.arf" in the server's "zv:\cfig" folder,
// where the server client library serves them as texts.
//
// Every operation sets the thread's last-error code: 0 on success, else the
// reason (87 bad argument or index, 1168 not found, 183 already there,
// 123 a name that is not a plain file name, 3 no server folder).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

namespace gate {

using RecordBytes = std::vector<uint8_t>;

class Store {
 public:
  bool isNewsgroupSubscribed(const std::string &host, const std::string &newsgroup);
  bool addNewsgroup(const std::string &host, const std::string &newsgroup);
  bool removeNewsgroup(const std::string &host, const std::string &newsgroup);

  int32_t autoResponseCount();
  std::optional<std::string> autoResponseName(int32_t index);
  bool setAutoResponse(const std::string &name, const std::string &text);
  bool removeAutoResponse(const std::string &name);

  int32_t qwkHighMessage(const std::string &host, int32_t conference);
  bool setQwkHighMessage(const std::string &host, int32_t conference, int32_t mark);
  bool unsetQwkConf(const std::string &host, int32_t conference);
  int32_t uucpHighMessage(int32_t host);
  bool setUucpHighMessage(int32_t host, int32_t mark);

  // Taglines are kept per (host, area) in the order they were set.
  bool setTagline(const std::string &host, const std::string &area, const std::string &tagline);
  bool hasTaglineList(const std::string &host, int32_t index);
  bool hasTagline(const std::string &host, const std::string &area, const std::string &tagline, int32_t index);

  // The gateway's record lists, each holding its records' bytes as they
  // came. Host translations are kept per host number (owner); the other
  // lists have the owner 0.
  enum class List { QwkHosts, UucpHosts, MailingLists, HostTranslates };
  int32_t count(List list, int32_t owner = 0);
  bool get(List list, int32_t owner, int32_t index, void *record, size_t size);
  // Appends the record and returns its index.
  int32_t add(List list, int32_t owner, const void *record, size_t size);
  bool update(List list, int32_t owner, int32_t index, const void *record, size_t size);
  bool remove(List list, int32_t owner, int32_t index);
  // The QWK host whose Name is `name`, compared without regard to case.
  bool findQwkHost(const std::string &name, records::QwkHost *host);

  // The QWK conference maps: (host name, conference) to a record.
  bool getQwkConf(const std::string &host, int32_t conference, records::QwkConf *conf);
  bool getQwkHubConf(const std::string &host, int32_t hubConference, records::QwkConf *conf);
  bool setQwkConf(const std::string &host, int32_t conference, const records::QwkConf &conf);

  // The UUCP configuration: all zero until it is first updated.
  bool getUucpConfig(records::UucpConfig *config);
  bool updateUucpConfig(const records::UucpConfig &config);

 private:
  std::vector<RecordBytes> *records(List list, int32_t owner, bool create);
  std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> newsgroups_;
  std::map<std::pair<std::string, int32_t>, int32_t> qwkHighMessages_;
  std::map<std::pair<std::string, int32_t>, records::QwkConf> qwkConfs_;
  std::map<int32_t, int32_t> uucpHighMessages_;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> taglines_;
  std::map<std::pair<List, int32_t>, std::vector<RecordBytes>> lists_;
  records::UucpConfig uucpConfig_{};
};

Store &store();

}  // namespace gate
