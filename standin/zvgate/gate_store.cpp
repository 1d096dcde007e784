/*
 * Keeps the gateway's data for the exported calls, which reach it through one process-wide Store.
 * Subscriptions, marks, taglines, conference records and byte-wise record lists live in memory,
 * and methods that touch them hold mutex_ for the whole operation. Auto-responses have no copy in
 * memory: the folder is read or written anew on each call, without that lock. Methods end in
 * succeed() or fail(), so the thread's last-error code matches the result. Records are addressed
 * by position, so an index holds only until an earlier record of its list is removed.
 */
#include "gate_store.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "server_root.h"
#include "zvwin.h"

namespace gate {
namespace {

namespace fs = std::filesystem;

// Clears the code explicitly, because a caller that tells a genuine 0 from a failure by the last
// error would otherwise see a stale one.
bool succeed() {
  SetLastError(ERROR_SUCCESS);
  return true;
}

// Returns false so that a caller can leave in one statement; where the result is not a bool, a
// comma expression sets the code first and then yields 0 or nullopt.
bool fail(DWORD code) {
  SetLastError(code);
  return false;
}

const char kAutoResponseExtension[] = ".arf";

std::optional<fs::path> autoResponseFolder() {
  const auto root = standin::serverRoot();
  if (!root) return std::nullopt;
  return *root / "cfig";
}

bool sameText(const std::string &a, const std::string &b) {
  // The casts matter: tolower is undefined for negative values other than EOF, which a plain char
  // above 127 can be. The size check comes first because std::equal reads as many characters from
  // b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The name is joined to a folder path, and a separator, a drive colon or ".." could lead out of
// that folder. The test is broad: "a..b" is refused as well.
bool isPlainFileName(const std::string &name) {
  return !name.empty() && name.find_first_of("\\/:") == std::string::npos && name.find("..") == std::string::npos;
}

std::vector<std::string> autoResponseNames(const fs::path &folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code passed in, a folder that cannot be opened gives an empty range instead of
  // an exception, so a missing folder counts as having no auto-responses.
  for (const auto &entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file() && entry.path().extension() == kAutoResponseExtension)
      names.push_back(entry.path().stem().string());
  }
  // Directory order is unspecified; sorting gives the indexes a stable meaning between calls as
  // long as the files do not change.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

Store &store() {
  static Store instance;
  return instance;
}

bool Store::isNewsgroupSubscribed(const std::string &host, const std::string &newsgroup) {
  std::lock_guard<std::mutex> lock(mutex_);
  return newsgroups_.count({host, newsgroup}) ? succeed() : fail(ERROR_NOT_FOUND);
}

bool Store::addNewsgroup(const std::string &host, const std::string &newsgroup) {
  if (host.empty() || newsgroup.empty()) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(mutex_);
  // insert leaves an existing pair alone and reports false in second, which is how a repeated
  // subscription is told from a new one.
  return newsgroups_.insert({host, newsgroup}).second ? succeed() : fail(ERROR_ALREADY_EXISTS);
}

bool Store::removeNewsgroup(const std::string &host, const std::string &newsgroup) {
  std::lock_guard<std::mutex> lock(mutex_);
  return newsgroups_.erase({host, newsgroup}) ? succeed() : fail(ERROR_NOT_FOUND);
}

int32_t Store::autoResponseCount() {
  const auto folder = autoResponseFolder();
  if (!folder) return fail(ERROR_PATH_NOT_FOUND), 0;
  const auto names = autoResponseNames(*folder);
  // Comes after the directory listing, since the file calls may themselves change the last-error
  // code.
  succeed();
  return static_cast<int32_t>(names.size());
}

std::optional<std::string> Store::autoResponseName(int32_t index) {
  const auto folder = autoResponseFolder();
  if (!folder) return fail(ERROR_PATH_NOT_FOUND), std::nullopt;
  const auto names = autoResponseNames(*folder);
  if (index < 0 || static_cast<size_t>(index) >= names.size()) return fail(ERROR_INVALID_PARAMETER), std::nullopt;
  succeed();
  return names[index];
}

bool Store::setAutoResponse(const std::string &name, const std::string &text) {
  if (!isPlainFileName(name)) return fail(ERROR_INVALID_NAME);
  const auto folder = autoResponseFolder();
  if (!folder) return fail(ERROR_PATH_NOT_FOUND);
  std::error_code error;
  // The error is not looked at here, because opening the file below fails if the folder could not
  // be made.
  fs::create_directories(*folder, error);
  // Binary mode keeps the text's line ends as given, and an existing response of the same name is
  // replaced.
  std::ofstream out(*folder / (name + kAutoResponseExtension), std::ios::binary | std::ios::trunc);
  out << text;
  return out ? succeed() : fail(ERROR_ACCESS_DENIED);
}

bool Store::removeAutoResponse(const std::string &name) {
  if (!isPlainFileName(name)) return fail(ERROR_INVALID_NAME);
  const auto folder = autoResponseFolder();
  if (!folder) return fail(ERROR_PATH_NOT_FOUND);
  std::error_code error;
  // remove yields false both for a missing file and for one that could not be deleted, so both are
  // reported as ERROR_FILE_NOT_FOUND.
  return fs::remove(*folder / (name + kAutoResponseExtension), error) ? succeed() : fail(ERROR_FILE_NOT_FOUND);
}

int32_t Store::qwkHighMessage(const std::string &host, int32_t conference) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = qwkHighMessages_.find({host, conference});
  if (found == qwkHighMessages_.end()) return fail(ERROR_NOT_FOUND), 0;
  succeed();
  return found->second;
}

bool Store::setQwkHighMessage(const std::string &host, int32_t conference, int32_t mark) {
  if (host.empty()) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(mutex_);
  qwkHighMessages_[{host, conference}] = mark;
  return succeed();
}

bool Store::unsetQwkConf(const std::string &host, int32_t conference) {
  std::lock_guard<std::mutex> lock(mutex_);
  return qwkConfs_.erase({host, conference}) ? succeed() : fail(ERROR_NOT_FOUND);
}

int32_t Store::uucpHighMessage(int32_t host) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = uucpHighMessages_.find(host);
  if (found == uucpHighMessages_.end()) return fail(ERROR_NOT_FOUND), 0;
  succeed();
  return found->second;
}

bool Store::setUucpHighMessage(int32_t host, int32_t mark) {
  if (host < 0) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(mutex_);
  uucpHighMessages_[host] = mark;
  return succeed();
}

bool Store::setTagline(const std::string &host, const std::string &area, const std::string &tagline) {
  if (host.empty() || area.empty()) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(mutex_);
  taglines_[{host, area}].push_back(tagline);
  return succeed();
}

bool Store::hasTaglineList(const std::string &host, int32_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  int32_t seen = 0;
  for (const auto &entry : taglines_) {
    // The counter moves only for entries of this host, because && stops at the first mismatch. The
    // map is sorted by area, so with areas "b" and then "a" set, index 0 means "a". A negative
    // index never matches.
    if (entry.first.first == host && seen++ == index) return succeed();
  }
  return fail(ERROR_NOT_FOUND);
}

bool Store::hasTagline(const std::string &host, const std::string &area, const std::string &tagline, int32_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = taglines_.find({host, area});
  if (found == taglines_.end() || index < 0 || static_cast<size_t>(index) >= found->second.size())
    return fail(ERROR_NOT_FOUND);
  return found->second[index] == tagline ? succeed() : fail(ERROR_NOT_FOUND);
}

// The caller must hold mutex_ and may use the pointer only while it does. Without create, null
// means that nothing was ever added for this list and owner; a list emptied by removals still
// exists.
std::vector<RecordBytes> *Store::records(List list, int32_t owner, bool create) {
  const auto key = std::make_pair(list, owner);
  const auto found = lists_.find(key);
  if (found != lists_.end()) return &found->second;
  return create ? &lists_[key] : nullptr;
}

int32_t Store::count(List list, int32_t owner) {
  std::lock_guard<std::mutex> lock(mutex_);
  succeed();
  const auto *list_ = records(list, owner, false);
  return list_ ? static_cast<int32_t>(list_->size()) : 0;
}

bool Store::get(List list, int32_t owner, int32_t index, void *record, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto *list_ = records(list, owner, false);
  if (!list_ || index < 0 || static_cast<size_t>(index) >= list_->size()) return fail(ERROR_INVALID_PARAMETER);
  const RecordBytes &stored = (*list_)[index];
  // Copies no more than either side holds; if the stored record is shorter, the rest of the
  // caller's buffer keeps its old contents.
  std::memcpy(record, stored.data(), std::min(size, stored.size()));
  return succeed();
}

int32_t Store::add(List list, int32_t owner, const void *record, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto *list_ = records(list, owner, true);
  const auto *bytes = static_cast<const uint8_t *>(record);
  list_->emplace_back(bytes, bytes + size);
  succeed();
  // With two records already present, the new one makes the size 3 and gets index 2.
  return static_cast<int32_t>(list_->size() - 1);
}

bool Store::update(List list, int32_t owner, int32_t index, const void *record, size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto *list_ = records(list, owner, false);
  if (!list_ || index < 0 || static_cast<size_t>(index) >= list_->size()) return fail(ERROR_INVALID_PARAMETER);
  const auto *bytes = static_cast<const uint8_t *>(record);
  (*list_)[index].assign(bytes, bytes + size);
  return succeed();
}

bool Store::remove(List list, int32_t owner, int32_t index) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto *list_ = records(list, owner, false);
  // A missing list under a nonzero owner means an unknown owner; for owner 0 it is treated like an
  // empty list, in which no index is valid.
  if (!list_) return fail(owner ? ERROR_NOT_FOUND : ERROR_INVALID_PARAMETER);
  if (index < 0 || static_cast<size_t>(index) >= list_->size()) return fail(ERROR_INVALID_PARAMETER);
  // Closes the gap: after removing index 0 of three records, the former 1 and 2 are 0 and 1.
  list_->erase(list_->begin() + index);
  return succeed();
}

bool Store::findQwkHost(const std::string &name, records::QwkHost *host) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (const auto *hosts = records(List::QwkHosts, 0, false)) {
    for (const RecordBytes &stored : *hosts) {
      // The stored bytes are read as a complete QwkHost, so entries of this list must never be
      // shorter than that structure.
      const auto &candidate = *reinterpret_cast<const records::QwkHost *>(stored.data());
      // strnlen stops at the end of the field, so a name that fills it without a terminator is
      // still read correctly.
      const std::string storedName(candidate.Name, strnlen(candidate.Name, sizeof candidate.Name));
      if (sameText(storedName, name)) {
        *host = candidate;
        return succeed();
      }
    }
  }
  return fail(ERROR_NOT_FOUND);
}

bool Store::getQwkConf(const std::string &host, int32_t conference, records::QwkConf *conf) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = qwkConfs_.find({host, conference});
  if (found == qwkConfs_.end()) return fail(ERROR_NOT_FOUND);
  *conf = found->second;
  return succeed();
}

bool Store::getQwkHubConf(const std::string &host, int32_t hubConference, records::QwkConf *conf) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The map is ordered by host and conference, so if several conferences share a hub number the
  // lowest one is returned.
  for (const auto &[key, stored] : qwkConfs_) {
    if (key.first == host && stored.HubConference == hubConference) {
      *conf = stored;
      return succeed();
    }
  }
  return fail(ERROR_NOT_FOUND);
}

bool Store::setQwkConf(const std::string &host, int32_t conference, const records::QwkConf &conf) {
  if (host.empty()) return fail(ERROR_INVALID_PARAMETER);
  std::lock_guard<std::mutex> lock(mutex_);
  qwkConfs_[{host, conference}] = conf;
  return succeed();
}

bool Store::getUucpConfig(records::UucpConfig *config) {
  std::lock_guard<std::mutex> lock(mutex_);
  *config = uucpConfig_;
  return succeed();
}

bool Store::updateUucpConfig(const records::UucpConfig &config) {
  std::lock_guard<std::mutex> lock(mutex_);
  uucpConfig_ = config;
  return succeed();
}

}  // namespace gate
