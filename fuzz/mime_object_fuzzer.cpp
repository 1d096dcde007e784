// The MIME object from a message file: create it, ask every query, write the
// body text in each form the options name and the message again with each
// writer flag, then delete it. After each input the work directory is
// empty, no file is left open and nothing was made outside the scratch
// directory's own places; a rewritten message parses into the same parts
// and payloads, less the parts its flag leaves out.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "file_contents.h"
#include "fuzz_check.h"
#include "fuzz_scratch.h"
#include "mime_api.h"
#include "mime_object.h"
#include "parser.h"
#include "server_file.h"
#include "text.h"

namespace {

using mimvola::MimeObject;

const char *const kBodyTextOptions[] = {"", "plain", "html", "plain;rfc", "plain;norfc", "HTML;RFC", "html;norfc",
                                        "enriched", ";rfc"};

// The files and work directories of this process, in its scratch directory.
struct Places {
  std::string root, message, work, rewrittenWork, out;
};

Places places;

void MakePlaces(int argc, char **argv) {
  fuzzing::EnterScratchDirectory("mime", argc, argv);
  Places &p = places;
  p.root = fuzzing::ScratchDirectory();
  p.message = p.root + "/message.eml";
  p.work = p.root + "/work/";
  p.rewrittenWork = p.root + "/rewritten/";
  p.out = p.root + "/out.eml";
  fuzzing::MakeDirectory(p.work);
  fuzzing::MakeDirectory(p.rewrittenWork);
}

MimeObject *Parse(const std::string &file, const std::string &work) {
  MimeObject *object = mimvola::NewMimeObject(work.c_str());
  if (!mimvola::OpenLocalMessage(*object, file.c_str(), object->workPath.c_str())) {
    mimvola::DestroyMimeObject(object);
    return nullptr;
  }
  return object;
}

// The queries the exports answer from a parsed object.
void AskEveryQuery(const MimeObject &object) {
  const int typed = mimvola::CountTypedParts(object);
  ZV_FUZZ_CHECK(typed >= 0 && size_t(typed) <= object.parts.size(), "%d typed parts of %zu", typed,
                object.parts.size());
  int attachments = 0;
  for (const tagContentPart &part : object.parts) {
    ZV_FUZZ_CHECK(std::memchr(part.contentPath, 0, sizeof part.contentPath) &&
                      std::memchr(part.rawPath, 0, sizeof part.rawPath) &&
                      std::memchr(part.params, 0, sizeof part.params) &&
                      std::memchr(part.boundary, 0, sizeof part.boundary),
                  "a part field without its terminator");
    if (!mimvola::PartIsAttachment(part)) continue;
    ++attachments;
    // An empty name finds nothing; any other finds an attachment of that name.
    const std::string name = mimvola::AttachmentName(part);
    const int found = mimvola::FindAttachmentByName(object, name.c_str());
    const bool right = name.empty() ? found == -1
                                    : (found >= 0 && size_t(found) < object.parts.size() &&
                                       mimvola::PartIsAttachment(object.parts[found]));
    ZV_FUZZ_CHECK(right, "attachment \"%s\": found at %d", name.c_str(), found);
    ServerFileSizeByName(part.contentPath);
    ServerFileSizeByName(part.rawPath);
  }
  for (int n = 0; n <= attachments + 1; ++n) {
    const int index = mimvola::FindAttachment(object, n);
    const bool exists = n >= 1 && n <= attachments;
    ZV_FUZZ_CHECK(exists == (index >= 0), "attachment %d of %d: index %d", n, attachments, index);
    if (exists) ZV_FUZZ_CHECK(mimvola::PartIsAttachment(object.parts[index]), "attachment %d is none", n);
  }
  mimvola::FindAttachmentByName(object, "");
}

// What a rewritten message must hold again: each leaf part that the flags
// keep, with its type, subtype and decoded payload.
struct Leaf {
  int32_t type;
  std::string subtype, payload;
  bool operator==(const Leaf &o) const { return type == o.type && subtype == o.subtype && payload == o.payload; }
};

// A message is read as lines that may end in CR LF, LF or CR: a payload
// written as lines (the body of a message without parts goes out decoded)
// comes back with LF line ends.
std::string LineEndsAsLf(std::string text) {
  size_t at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
  std::replace(text.begin(), text.end(), '\r', '\n');
  return text;
}

// A message's body outside any multipart that decodes to nothing (Base64
// of no valid character, say) goes out as no body at all, which the parser
// reads as a message without a body part: both count as no leaf. A
// multipart nested past the limit is a leaf: its payload is its body.
std::vector<Leaf> Leaves(const MimeObject &object, int flags) {
  std::vector<Leaf> leaves;
  for (const tagContentPart &part : object.parts) {
    if (part.rfc822 != 0 || mimvola::OpensSections(part)) continue;
    if ((flags & 1) && mimvola::SameSubtype(part.subtype, "html")) continue;
    if ((flags & 2) && mimvola::PartIsAttachment(part)) continue;
    std::string subtype = part.subtype;
    for (char &c : subtype) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string payload = LineEndsAsLf(FileContents(part.contentPath));
    if (payload.empty() && !part.boundary[0]) continue;
    leaves.push_back({part.type, subtype, payload});
  }
  return leaves;
}

void CheckRoundTrip(MimeObject &object, int flags) {
  const Places &p = places;
  const int written = mimvola::MakeMimeFile(object, p.out.c_str(), flags, nullptr, nullptr);
  ZV_FUZZ_CHECK(written == -1, "the writer failed with flags %d (error %u)", flags, unsigned(GetLastError()));
  MimeObject *again = Parse(p.out, p.rewrittenWork);
  ZV_FUZZ_CHECK(again != nullptr, "the rewritten message (flags %d) does not parse", flags);
  const std::vector<Leaf> before = Leaves(object, flags), after = Leaves(*again, 0);
  if (!(before == after)) {
    std::fprintf(stderr, "parts before (flags %d):\n", flags);
    for (const Leaf &l : before) std::fprintf(stderr, "  %d/%s, %zu bytes\n", l.type, l.subtype.c_str(), l.payload.size());
    std::fprintf(stderr, "parts after:\n");
    for (const Leaf &l : after) std::fprintf(stderr, "  %d/%s, %zu bytes\n", l.type, l.subtype.c_str(), l.payload.size());
  }
  ZV_FUZZ_CHECK(before == after, "the rewritten message (flags %d) holds other parts or payloads", flags);
  mimvola::DestroyMimeObject(again);
  ZV_FUZZ_CHECK(fuzzing::DirectoryEntries(p.rewrittenWork).empty(), "the rewritten message's object left files");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
  MakePlaces(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const Places &p = places;
  const size_t openBefore = fuzzing::OpenFileCount();
  fuzzing::WriteFile(p.message, data, size);

  if (MimeObject *object = Parse(p.message, p.work)) {
    AskEveryQuery(*object);
    for (const char *options : kBodyTextOptions) mimvola::ExtractBodyText(*object, options);
    for (int flags = 0; flags <= 3; ++flags) CheckRoundTrip(*object, flags);
    mimvola::MakeMimeFile(*object, p.out.c_str(), 0, "top\r\ntext", "bottom text");
    mimvola::MakeMimeFile(*object, p.out.c_str(), 3, "<b>top</b>", nullptr);
    mimvola::DestroyMimeObject(object);
  }

  const std::vector<std::string> left = fuzzing::DirectoryEntries(p.work);
  ZV_FUZZ_CHECK(left.empty(), "the work directory keeps %zu files, first %s", left.size(),
                left.empty() ? "" : left[0].c_str());
  ZV_FUZZ_CHECK(fuzzing::OpenFileCount() == openBefore, "%zu files open, %zu before", fuzzing::OpenFileCount(),
                openBefore);
  std::remove(p.out.c_str());
  const std::set<std::string> expected = {"message.eml", "work", "rewritten", "zvroot", "cwd"};
  for (const std::string &entry : fuzzing::DirectoryEntries(p.root))
    ZV_FUZZ_CHECK(expected.count(entry), "%s was made in the scratch directory", entry.c_str());
  ZV_FUZZ_CHECK(fuzzing::DirectoryEntries(p.root + "/zvroot").empty(), "files were made in the \"zv:\" directory");
  fuzzing::CheckCurrentDirectoryEmpty();
  return 0;
}
