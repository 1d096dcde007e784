// MIME parse plus decode of every part. Ours: the native core's MIME object
// (parse, each part's raw form and decoded content in files of the work
// directory, then the object and its files deleted). Beside it, on every
// row:
// - the anchor, what a user of a MIME library would pick: GMime 3 parsing
//   the same file and decoding every leaf into memory;
// - GMime doing the same file work as ours: each leaf's raw form (its
//   header block and encoded body) and its decoded content gathered in
//   memory, each written once to a new file of the work directory, all
//   deleted at the end;
// - the floor: a plain loop doing only the file work our layout needs, the
//   files of one parse of the message (create new, write their byte counts
//   in one write, close; delete them all at the end), in one directory.
#include <fcntl.h>
#include <gmime/gmime.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "benches.h"
#include "mime_api.h"
#include "mime_object.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// One message of a workload and the files one parse of it makes.
struct Message {
  std::string path;
  std::vector<size_t> fileSizes;  // in the order the parse makes them
  size_t contentFiles = 0;
};

struct Batch {
  std::vector<Message> messages;
  std::string work;  // with its separator at the end
};
Batch gBatch;

bool ParseOurs(const std::string &path, Message *learn = nullptr) {
  mimvola::MimeObject *object = mimvola::NewMimeObject(gBatch.work.c_str());
  const bool ok =
      mimvola::OpenLocalMessage(*object, path.c_str(), gBatch.work.c_str()) && !object->parts.empty();
  if (ok && learn) {
    for (size_t i = 0; i < object->tempFiles.size(); ++i) {
      const char *name = object->tempFiles[i];
      struct stat st {};
      if (stat(name, &st) == 0) learn->fileSizes.push_back(static_cast<size_t>(st.st_size));
      if (fs::path(name).filename().string().compare(0, 3, "cnt") == 0) ++learn->contentFiles;
    }
  }
  mimvola::DestroyMimeObject(object);
  return ok;
}

bool OursAll() {
  for (const auto &m : gBatch.messages)
    if (!ParseOurs(m.path)) return false;
  return true;
}

// What the floor writes, as long as the largest file: made in each round's
// process before it is timed, so that no run pays for it and no other
// side's peak memory holds it.
size_t gLargestFile = 0;
std::vector<char> gFloorBytes;

// The files a parse would make, by number: create new, one write, close;
// all deleted at the end.
bool FloorOne(const Message &m) {
  const std::vector<char> &bytes = gFloorBytes;
  bool ok = true;
  std::string name;
  for (size_t i = 0; i < m.fileSizes.size(); ++i) {
    name = gBatch.work + "floor" + std::to_string(i) + ".tmp";
    const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) return false;
    if (m.fileSizes[i] && write(out, bytes.data(), m.fileSizes[i]) != static_cast<ssize_t>(m.fileSizes[i]))
      ok = false;
    close(out);
  }
  for (size_t i = 0; i < m.fileSizes.size(); ++i)
    if (unlink((gBatch.work + "floor" + std::to_string(i) + ".tmp").c_str()) != 0) ok = false;
  return ok;
}

bool FloorAll() {
  for (const auto &m : gBatch.messages)
    if (!FloorOne(m)) return false;
  return true;
}

// What the GMime sides do with each leaf.
enum class Leaves { kIntoMemory, kSameFileWork };

GByteArray *Decoded(GMimeDataWrapper *content) {
  GMimeStream *memory = g_mime_stream_mem_new();
  if (g_mime_data_wrapper_write_to_stream(content, memory) < 0) {
    g_object_unref(memory);
    return nullptr;
  }
  GByteArray *bytes = g_byte_array_ref(g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory)));
  g_object_unref(memory);
  return bytes;
}

// The leaf as it stood: its header block and its encoded body.
bool RawForm(GMimePart *part, GMimeDataWrapper *content, std::string &raw) {
  char *headers = g_mime_object_get_headers(GMIME_OBJECT(part), nullptr);
  if (!headers) return false;
  raw.assign(headers);
  raw += '\n';
  g_free(headers);
  GMimeStream *encoded = g_mime_data_wrapper_get_stream(content);
  if (g_mime_stream_reset(encoded) < 0) return false;
  char buffer[1 << 16];
  // A bounded stream reads -1, not 0, at its end: ask for the end first.
  while (!g_mime_stream_eos(encoded)) {
    const ssize_t got = g_mime_stream_read(encoded, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) return false;
    raw.append(buffer, static_cast<size_t>(got));
  }
  return true;
}

bool WriteNewFile(const std::string &name, const char *bytes, size_t size) {
  const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const bool ok = size == 0 || write(out, bytes, size) == static_cast<ssize_t>(size);
  close(out);
  return ok;
}

bool ParseGMime(const std::string &path, Leaves leaves, size_t *leafCount = nullptr) {
  GMimeStream *stream = g_mime_stream_fs_open(path.c_str(), O_RDONLY, 0, nullptr);
  if (!stream) return false;
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
  bool ok = message != nullptr;
  std::vector<std::string> made;
  std::string raw;
  if (message) {
    GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    if (g_mime_part_iter_is_valid(iter)) {
      do {
        GMimeObject *current = g_mime_part_iter_get_current(iter);
        if (!GMIME_IS_PART(current)) continue;
        GMimeDataWrapper *content = g_mime_part_get_content(GMIME_PART(current));
        if (!content) continue;
        GByteArray *decoded = Decoded(content);
        ok = decoded && ok;
        if (decoded && leaves == Leaves::kSameFileWork) {
          const std::string name = gBatch.work + "leaf" + std::to_string(made.size() / 2);
          ok = RawForm(GMIME_PART(current), content, raw) && ok;
          made.push_back(name + ".raw");
          ok = WriteNewFile(made.back(), raw.data(), raw.size()) && ok;
          made.push_back(name + ".bin");
          ok = WriteNewFile(made.back(), reinterpret_cast<const char *>(decoded->data), decoded->len) && ok;
        }
        if (decoded) g_byte_array_unref(decoded);
        if (leafCount) ++*leafCount;
      } while (g_mime_part_iter_next(iter));
    }
    g_mime_part_iter_free(iter);
    g_object_unref(message);
  }
  for (const auto &name : made) ok = unlink(name.c_str()) == 0 && ok;
  g_object_unref(parser);
  g_object_unref(stream);
  return ok;
}

// A first parse of each side in a child process (so that what they held
// counts in no round's peak memory: each round's process starts as a copy
// of this one): the sizes of the files ours makes, the leaves GMime decodes.
bool LearnInChild(Message &message, size_t &theirLeaves) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  std::fflush(stdout);
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    close(ends[0]);
    size_t leaves = 0;
    const bool ok = ParseOurs(message.path, &message) && ParseGMime(message.path, Leaves::kIntoMemory, &leaves);
    const size_t head[3] = {ok, leaves, message.contentFiles};
    bool sent = write(ends[1], head, sizeof head) == static_cast<ssize_t>(sizeof head);
    for (size_t size : message.fileSizes) sent = sent && write(ends[1], &size, sizeof size) == sizeof size;
    _exit(sent ? 0 : 1);
  }
  close(ends[1]);
  size_t head[3] = {0, 0, 0}, size = 0;
  bool ok = read(ends[0], head, sizeof head) == static_cast<ssize_t>(sizeof head) && head[0];
  while (ok && read(ends[0], &size, sizeof size) == sizeof size) message.fileSizes.push_back(size);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  theirLeaves += head[1];
  message.contentFiles = head[2];
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0 && !message.fileSizes.empty();
}

bool GMimeIntoMemory() {
  for (const auto &m : gBatch.messages)
    if (!ParseGMime(m.path, Leaves::kIntoMemory)) return false;
  return true;
}

bool GMimeSameFileWork() {
  for (const auto &m : gBatch.messages)
    if (!ParseGMime(m.path, Leaves::kSameFileWork)) return false;
  return true;
}

// Goals, as speed ratios ours / reference (0: none).
struct Goals {
  double anchor, sameWork, floor;
};
// At most 1.2x the floor's time on small parts, 1.5x on mail-shaped
// messages; at least 1.3x GMime doing the same file work on small parts,
// mail-shaped mail and nesting; at least 2x GMime decoding into memory on
// large attachments.
const Goals kSmallParts{0, 1.3, AtMostTimesFloor(1.2)};
const Goals kMailShaped{0, 1.3, AtMostTimesFloor(1.5)};
const Goals kNested{0, 1.3, 0};
const Goals kLarge{2.0, 0, 0};

// The messages make_workloads.py writes, by file name (a directory: every
// message in it, parsed one after the other in one run).
const struct {
  const char *file;
  const char *name;
  Goals goals;
} kMessages[] = {
    {"parts_10.eml", "10 small parts", kSmallParts},
    {"parts_100.eml", "100 small parts", kSmallParts},
    {"parts_1000.eml", "1,000 small parts", kSmallParts},
    {"parts_8000.eml", "8,000 small parts", kSmallParts},
    {"real_mail_shaped.eml", "24 KB mail-shaped (generated)", kMailShaped},
    {"batch", "100 mail-shaped, 2-200 KB (generated)", kMailShaped},
    {"text_images.eml", "177 KB synthetic: 2 texts, 4 random images", {0, 0, AtMostTimesFloor(1.5)}},
    {"nested_10.eml", "10 nested multiparts", kNested},
    {"nested_32.eml", "32 nested (the parser's limit)", kNested},
    {"base64_attachment.eml", "68 MB, 50 MB base64 attachment", kLarge},
    {"qp_part.eml", "58 MB, 50 MB quoted-printable", kLarge},
};
// 8,000 parts may cost at most this many times 1,000.
const double kLargestScaling = 10;

std::vector<std::string> MessageFiles(const fs::path &at) {
  std::vector<std::string> files;
  if (fs::is_directory(at)) {
    for (const auto &entry : fs::directory_iterator(at))
      if (entry.path().extension() == ".eml") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
  } else if (fs::exists(at)) {
    files.push_back(at.string());
  }
  return files;
}

void RunIn(const Settings &settings, const std::string &dir, const std::string &where) {
  PrintHeader("MIME parse + decode of every part, work directory on " + where + " (MB/s of message)");
  const std::string work = (fs::path(dir) / "work").string();
  fs::create_directories(work);
  double perRun1000 = 0, perRun8000 = 0;
  for (const auto &m : kMessages) {
    const std::string name = std::string(m.name) + ", " + where;
    if (!settings.filter.empty() && name.find(settings.filter) == std::string::npos) continue;
    const std::vector<std::string> files = MessageFiles(fs::path(dir) / m.file);
    if (files.empty()) {
      std::printf("%-44s missing: run make_workloads.py\n", name.c_str());
      continue;
    }
    gBatch = {{}, work + "/"};
    gLargestFile = 0;
    double size = 0;
    size_t ourContentFiles = 0, theirLeaves = 0;
    bool learned = true;
    for (const auto &file : files) {
      Message message{file, {}, 0};
      learned = LearnInChild(message, theirLeaves) && learned;
      ourContentFiles += message.contentFiles;
      size += static_cast<double>(fs::file_size(file));
      for (const size_t bytes : message.fileSizes) gLargestFile = std::max(gLargestFile, bytes);
      gBatch.messages.push_back(std::move(message));
    }
    if (!learned) {
      std::printf("%-44s a first parse failed\n", name.c_str());
      continue;
    }
    const Result result = Measure({name,
                                   size,
                                   {"ours", OursAll},
                                   {{{"GMime, leaves into memory (anchor)", GMimeIntoMemory}, m.goals.anchor},
                                    {{"GMime, same file work", GMimeSameFileWork}, m.goals.sameWork},
                                    {{"floor: the layout's file work", FloorAll, [] { gFloorBytes.assign(gLargestFile, 'x'); }},
                                     m.goals.floor}},
                                   2},
                                  settings);
    // The same work on both sides: as many leaves decoded.
    if (result.ok && ourContentFiles != theirLeaves)
      std::printf("%-44s %-36s NOT the same work: ours decodes %zu leaves, GMime %zu\n", "", "", ourContentFiles,
                  theirLeaves);
    // The cost of one parse at 1,000 and at 8,000 parts, for the check that
    // the parse stays linear in the part count.
    const std::string file = m.file;
    if (result.ok && file == "parts_1000.eml") perRun1000 = result.oursMedianSeconds;
    if (result.ok && file == "parts_8000.eml") perRun8000 = result.oursMedianSeconds;
  }
  if (perRun1000 > 0 && perRun8000 > 0) {
    const double scaling = perRun8000 / perRun1000;
    std::printf("%-44s ours: 8,000 parts cost %.1fx of 1,000 (linear: 8x; goal <= %.0fx %s)\n", "part count scaling",
                scaling, kLargestScaling, scaling <= kLargestScaling ? "met" : "NOT MET");
  }
  fs::remove_all(work);
}

}  // namespace

void RunMimeBenches(const Settings &settings, const std::string &tmpfsDir, const std::string &diskDir) {
  g_mime_init();
  RunIn(settings, tmpfsDir, "tmpfs");
  RunIn(settings, diskDir, "disk");
}

}  // namespace bench
