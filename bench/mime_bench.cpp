// MIME parse plus decode of every part: the native core's MIME object
// (parse, each part's content decoded into a file of the work directory,
// then the object and its files deleted) against GMime 3 parsing the same
// file and decoding each leaf part into a file of its own in the same kind
// of directory.
#include <fcntl.h>
#include <gmime/gmime.h>
#include <unistd.h>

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

struct Paths {
  std::string message;
  std::string work;  // with its separator at the end
};
Paths gPaths;

bool ParseOurs() {
  mimvola::MimeObject *object = mimvola::NewMimeObject(gPaths.work.c_str());
  const bool ok = mimvola::OpenLocalMessage(*object, gPaths.message.c_str(), gPaths.work.c_str()) &&
                  !object->parts.empty();
  mimvola::DestroyMimeObject(object);
  return ok;
}

// With keepRaw, the anchor also writes each leaf part as it stood (its
// header block and its encoded body, copied in large writes) into a file of
// its own, as our parse keeps a raw file beside each content file: what
// that rule costs.
bool gKeepRaw = false;

bool WriteDecoded(GMimeDataWrapper *content, const std::string &name) {
  GMimeStream *out = g_mime_stream_fs_open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644, nullptr);
  if (!out) return false;
  const bool ok = g_mime_data_wrapper_write_to_stream(content, out) >= 0;
  g_object_unref(out);
  unlink(name.c_str());
  return ok;
}

bool WriteRaw(GMimePart *part, GMimeDataWrapper *content, const std::string &name) {
  const int out = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return false;
  char *headers = g_mime_object_get_headers(GMIME_OBJECT(part), nullptr);
  bool ok = headers && write(out, headers, std::strlen(headers)) >= 0 && write(out, "\n", 1) == 1;
  g_free(headers);
  GMimeStream *encoded = g_mime_data_wrapper_get_stream(content);
  static char buffer[1 << 16];
  if (g_mime_stream_reset(encoded) < 0) ok = false;
  // A bounded stream reads -1, not 0, at its end: ask for the end first.
  while (ok && !g_mime_stream_eos(encoded)) {
    const ssize_t got = g_mime_stream_read(encoded, buffer, sizeof buffer);
    if (got == 0) break;
    ok = got > 0 && write(out, buffer, got) == got;
  }
  close(out);
  unlink(name.c_str());
  return ok;
}

bool DecodeLeaf(GMimePart *part, int index) {
  GMimeDataWrapper *content = g_mime_part_get_content(part);
  if (!content) return true;
  const std::string name = gPaths.work + "leaf" + std::to_string(index);
  bool ok = WriteDecoded(content, name + ".bin");
  if (gKeepRaw) ok = WriteRaw(part, content, name + ".raw") && ok;
  return ok;
}

bool ParseGMime() {
  GMimeStream *stream = g_mime_stream_fs_open(gPaths.message.c_str(), O_RDONLY, 0, nullptr);
  if (!stream) return false;
  GMimeParser *parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage *message = g_mime_parser_construct_message(parser, nullptr);
  bool ok = message != nullptr;
  if (message) {
    GMimePartIter *iter = g_mime_part_iter_new(GMIME_OBJECT(message));
    int index = 0;
    if (g_mime_part_iter_is_valid(iter)) {
      do {
        GMimeObject *current = g_mime_part_iter_get_current(iter);
        if (GMIME_IS_PART(current)) ok = DecodeLeaf(GMIME_PART(current), index++) && ok;
      } while (g_mime_part_iter_next(iter));
    }
    g_mime_part_iter_free(iter);
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return ok;
}

// The messages make_workloads.py writes, by file name.
// goal: the ratio to reach with the work directory on tmpfs (0: none); on
// disk every workload with a goal is to reach kDiskGoal.
const struct {
  const char *file;
  const char *name;
  double goal;
} kMessages[] = {
    {"text_images.eml", "177 KB, text and base64 images", 1.0},
    {"base64_attachment.eml", "68 MB, 50 MB base64 attachment", 1.0},
    {"qp_part.eml", "58 MB, 50 MB quoted-printable", 1.0},
    {"parts_10.eml", "10 small parts", 0},
    {"parts_1000.eml", "1,000 small parts", 0.5},
    {"parts_8000.eml", "8,000 small parts", 0},
    {"nested_10.eml", "10 nested multiparts", 0},
    {"nested_200.eml", "200 nested multiparts", 1.0},
};
const double kDiskGoal = 0.7;
// 8,000 parts may cost at most this many times 1,000.
const double kLargestScaling = 10;

void RunIn(const Settings &settings, const std::string &dir, const std::string &where, bool onDisk) {
  PrintHeader("MIME parse + decode of every part, work directory on " + where + " (MB/s of message)");
  const std::string work = (fs::path(dir) / "work").string();
  fs::create_directories(work);
  double perRun1000 = 0, perRun8000 = 0;
  for (const auto &m : kMessages) {
    const fs::path message = fs::path(dir) / m.file;
    if (!settings.filter.empty() && std::string(m.name).find(settings.filter) == std::string::npos) continue;
    if (!fs::exists(message)) {
      std::printf("%-48s missing: run make_workloads.py\n", m.name);
      continue;
    }
    gPaths = {message.string(), work + "/"};
    const double size = static_cast<double>(fs::file_size(message));
    const double goal = onDisk && m.goal > 0 ? kDiskGoal : m.goal;
    const Result result = Measure({m.name, size, {"ours", ParseOurs}, {"GMime", ParseGMime}, goal}, settings);
    // The cost of one parse at 1,000 and at 8,000 parts, for the check that
    // the parse stays linear in the part count.
    const std::string file = m.file;
    if (result.ok && file == "parts_1000.eml") perRun1000 = result.oursMedianSeconds;
    if (result.ok && file == "parts_8000.eml") perRun8000 = result.oursMedianSeconds;
    // A goal not met: what the anchor gives when it too keeps each part's
    // raw form in a file, as our parse must.
    if (result.ok && goal > 0 && result.ratio < goal) {
      gKeepRaw = true;
      Measure({std::string(m.name) + ", GMime + raw files", size, {"ours", ParseOurs}, {"GMime", ParseGMime}, 0},
              settings);
      gKeepRaw = false;
    }
  }
  if (perRun1000 > 0 && perRun8000 > 0) {
    const double scaling = perRun8000 / perRun1000;
    std::printf("%-48s ours: 8,000 parts cost %.1fx of 1,000 (linear: 8x; goal <= %.0fx %s)\n", "part count scaling",
                scaling, kLargestScaling, scaling <= kLargestScaling ? "met" : "NOT MET");
  }
  fs::remove_all(work);
}

}  // namespace

void RunMimeBenches(const Settings &settings, const std::string &tmpfsDir, const std::string &diskDir) {
  g_mime_init();
  RunIn(settings, tmpfsDir, "tmpfs", false);
  RunIn(settings, diskDir, "disk", true);
}

}  // namespace bench
