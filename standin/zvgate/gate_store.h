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

  // The gateway's record lists. Each holds the records' bytes as added.
  enum class List { QwkHosts, UucpHosts, MailingLists };
  int32_t count(List list);
  bool remove(List list, int32_t index);
  void append(List list, RecordBytes record);
  int32_t hostTranslateCount(int32_t host);
  bool removeHostTranslate(int32_t host, int32_t index);
  void appendHostTranslate(int32_t host, RecordBytes record);

  // The QWK conference maps: (host name, conference) to a record.
  void setQwkConf(const std::string &host, int32_t conference, RecordBytes record);

 private:
  std::vector<RecordBytes> &records(List list);
  static bool removeAt(std::vector<RecordBytes> &records, int32_t index);

  std::mutex mutex_;
  std::set<std::pair<std::string, std::string>> newsgroups_;
  std::map<std::pair<std::string, int32_t>, int32_t> qwkHighMessages_;
  std::map<std::pair<std::string, int32_t>, RecordBytes> qwkConfs_;
  std::map<int32_t, int32_t> uucpHighMessages_;
  std::map<std::pair<std::string, std::string>, std::vector<std::string>> taglines_;
  std::vector<RecordBytes> qwkHosts_, uucpHosts_, mailingLists_;
  std::map<int32_t, std::vector<RecordBytes>> hostTranslates_;
};

Store &store();

}  // namespace gate
