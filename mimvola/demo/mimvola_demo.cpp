// A program that handles the server's messages, in small: it stores a
// message in the stand-in server's "zv:" directory, turns it into a MIME
// object through mimvola.dll, prints the parts and attachments and the body
// text, and writes the message again without its attachments.
#include <cstdio>
#include <cstring>
#include <string>

#include "mimvola.h"
#include "zvsrv2_control.h"

namespace {

const char *TypeName(int type) {
  static const char *const names[] = {"unknown", "application", "audio", "image",
                                      "message", "multipart",   "text",  "video"};
  return type >= 0 && type <= 7 ? names[type] : "?";
}

// The code itself is the index, so 3 gives base64; a new encoding needs an entry here and a higher
// bound below.
const char *EncodingName(int encoding) {
  static const char *const names[] = {"none", "7bit", "quoted-printable", "base64", "8bit", "binary"};
  return encoding >= 0 && encoding <= 5 ? names[encoding] : "?";
}

// Binary mode on both sides keeps the message's CR LF line ends as they are. The source is opened
// first, so a wrong name leaves the target untouched.
bool CopyFile(const char *from, const char *to) {
  FILE *in = std::fopen(from, "rb");
  if (!in) return false;
  FILE *out = std::fopen(to, "wb");
  if (!out) {
    std::fclose(in);
    return false;
  }
  char block[4096];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, in)) > 0) std::fwrite(block, 1, got, out);
  std::fclose(in);
  std::fclose(out);
  return true;
}

// Each line after INDENT; a last line without its line end (a body text's
// usually) gets one, so that what is printed next starts a line of its own.
void PrintFile(const std::string &path, const char *indent) {
  FILE *in = std::fopen(path.c_str(), "rb");
  if (!in) return;
  bool atLineStart = true;
  for (int c; (c = std::fgetc(in)) != EOF; atLineStart = c == '\n') {
    if (atLineStart) std::fputs(indent, stdout);
    std::putchar(c);
  }
  if (!atLineStart) std::putchar('\n');
  std::fclose(in);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mimvola_demo <message file>\n");
    return 2;
  }
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  const std::string base = std::string(temp) + "mimvola-demo\\";
  const std::string root = base + "zv\\", work = base + "work\\";
  DeleteMimeObjectWorkPath((root + "conf(1)\\message(1)").c_str(), TRUE);
  // The directories must exist before the copy, because fopen creates a file but no directory.
  CreateMimeObjectWorkPath((root + "conf(1)\\message(1)").c_str());
  CreateMimeObjectWorkPath(work.c_str());
  if (!CopyFile(argv[1], (root + "conf(1)\\message(1)\\fulltext").c_str())) {
    std::fprintf(stderr, "cannot store %s\n", argv[1]);
    return 1;
  }
  ZvStandinSetRoot(root.c_str());

  // Options that are not empty make this call write the body text that is printed from
  // MimeMail.dat below.
  HMIMEOBJECT object = CreateMimeObjectEx(1, 1, "plain;norfc", work.c_str());
  if (!object) {
    std::fprintf(stderr, "CreateMimeObjectEx failed: %lu\n", GetLastError());
    return 1;
  }
  std::printf("message zv:\\conf(1)\\message(1)\\fulltext: %d parts, mimvola version %d\n",
              GetMimePartsCount(object), GetMimvolaVersion());
  for (int n = 1; n <= GetMimePartsCount(object); ++n) {
    tagContentPart part;
    GetMimePartInfo(object, n, &part);
    std::printf("  part %d: %s/%s, %s%s%s%s\n", n, TypeName(part.type), part.subtype, EncodingName(part.encoding),
                part.rfc822 ? ", the message's header lines" : "", part.boundary[0] ? ", in section " : "",
                part.boundary);
  }
  const int attachments = GetMimeAttachmentCount(object);
  std::printf("%d attachments, %lu bytes decoded\n", attachments, GetMimeAttachmentTotalSize(object));
  // Attachments have their own numbers from 1; the lookup by name gives the part number, and its
  // null directory means that nothing is copied.
  for (int n = 1; n <= attachments; ++n) {
    AttachmentInfo info;
    GetMimeAttachmentInfo(object, n, &info);
    std::printf("  %s: %u bytes (part %d)\n", info.fileName, info.fileSize,
                FindMimeAttachmentIndex(object, info.fileName, nullptr));
  }
  std::printf("body text (plain, without header lines):\n");
  PrintFile(work + "MimeMail.dat", "  | ");

  const std::string rebuilt = work + "without-attachments.eml";
  if (MakeMimeFileFromParts(object, rebuilt.c_str(), 2, nullptr, "-- \r\nsent on by the demo")) {
    std::printf("the message without its attachments, a footer added:\n");
    PrintFile(rebuilt, "  | ");
  }
  DeleteMimeObjectEx(&object);
  DeleteMimeObjectWorkPath(base.c_str(), TRUE);
  return 0;
}
