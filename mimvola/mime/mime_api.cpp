#include "mime_api.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core_util.h"
#include "parser.h"
#include "stream_writer.h"
#include "text.h"
#include "zvsrv2.h"

namespace mimvola {

bool ServerFileSource::read(void *buffer, uint32_t size, uint32_t *got) {
  DWORD done = 0;
  const BOOL ok = ServerFileRead(file_, buffer, size, &done);
  *got = done;
  return ok != FALSE;
}

bool ServerFileSource::seekTo(uint32_t position) {
  return ServerFileSeek(file_, static_cast<LONG>(position), FILE_BEGIN) != kServerFileFailed;
}

std::string DefaultWorkPath(bool create) {
  char path[64];
  std::snprintf(path, sizeof path, "zvwork\\node%d\\", static_cast<int>(GetNode()));
  if (create) CreateDirectoryTree(path);
  return path;
}

std::string ChooseWorkPath(const char *workPath) {
  // A caller's path is cut to fit a path field with its terminating null, and its directory is not
  // created here; only the default path is made on the way.
  if (workPath && *workPath) return std::string(workPath).substr(0, kPathWidth - 1);
  return DefaultWorkPath(true);
}

BOOL ParseMimeFile(MimeObject &object, const char *fileName) {
  ServerFile file;
  ServerFileInit(&file);
  if (!ServerFileOpen(&file, fileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL))
    return FALSE;
  ServerFileSource source(&file);
  LineReader reader(source);
  const bool ok = ParseMimeStream(object, reader);
  const DWORD error = GetLastError();
  ServerFileClose(&file);
  SetLastError(error);
  return ok ? TRUE : FALSE;
}

BOOL OpenServerMessage(MimeObject &object, int conference, int messageId, const char *workPath) {
  object.workPath = workPath ? workPath : "";
  object.messageCopyPath[0] = '\0';
  char name[kPathWidth];
  std::snprintf(name, sizeof name, "zv:\\conf(%d)\\message(%d)\\fulltext", conference, messageId);
  // With a work path the message is copied to a temporary file and the copy is parsed; without one
  // the parser reads the server's file directly.
  if (!object.workPath.empty()) {
    object.makeTempName("zvm", object.messageCopyPath);
    if (!ServerFileCopy(name, object.messageCopyPath, FALSE, AttachmentCopyProgress)) {
      const DWORD error = GetLastError();
      // Cleared so that the object does not claim a copy it lacks. The temporary name is still in
      // tempFiles, so DestroyMimeObject deletes whatever was left.
      object.messageCopyPath[0] = '\0';
      SetLastError(error);
      return FALSE;
    }
    return ParseMimeFile(object, object.messageCopyPath);
  }
  return ParseMimeFile(object, name);
}

BOOL OpenLocalMessage(MimeObject &object, const char *fileName, const char *workPath) {
  object.workPath = workPath ? workPath : "";
  return ParseMimeFile(object, fileName);
}

BOOL AttachmentCopyProgress(const void *, DWORD bytes, ServerFileCopyOptions *options) {
  if (!options) return TRUE;
  options->ProgressCounter += bytes;
  // The counter adds up over callbacks and restarts from 0 after a pause. With blocks of 4096
  // bytes, 12 give 49152 and go on, and the 13th gives 53248 and sleeps.
  if (options->ProgressCounter >= 50001) {
    Sleep(15);
    options->ProgressCounter = 0;
  }
  return TRUE;
}

bool IsDeviceName(const char *name) {
  // The device is named by the text before the first dot, less trailing
  // blanks: "nul.txt", "COM1 .log" and "aux.tar.gz" all open a device.
  std::string stem(name ? name : "");
  // Without a dot find returns npos, which min turns into the length, so that nothing is erased.
  stem.erase(std::min(stem.find('.'), stem.size()));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char &c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") return true;
  if (stem.size() != 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
  // COM1-COM9 and LPT1-LPT9, and the superscript digits 1, 2 and 3 of the
  // ANSI code page, which Windows reads as devices too.
  const unsigned char digit = static_cast<unsigned char>(stem[3]);
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

BOOL AttachmentTarget(const char *destDir, const char *name, char *target) {
  std::string leaf = PathFileName(name);
  // Windows drops trailing dots and blanks from a name: what is left must
  // still name a file.
  std::string stripped = leaf;
  while (!stripped.empty() && (stripped.back() == '.' || stripped.back() == ' ')) stripped.pop_back();
  if (stripped.empty() || IsDeviceName(leaf.c_str())) {
    SetLastError(ERROR_INVALID_NAME);
    return FALSE;
  }
  char directory[kPathWidth] = {};
  CopyWithBackslash(directory, destDir);
  // The sum must leave a byte for the terminating null: a directory of 200 characters takes a leaf
  // of 59 but not of 60. Refusing here keeps snprintf from cutting the name to that of another
  // file.
  if (std::strlen(destDir) >= kPathWidth || std::strlen(directory) + leaf.size() >= kPathWidth) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  std::snprintf(target, kPathWidth, "%s%s", directory, leaf.c_str());
  return TRUE;
}

BOOL DeleteWorkDirectory(const char *path, BOOL deleteFiles) { return RemoveDirectoryTree(path, deleteFiles != FALSE); }

// Body text -----------------------------------------------------------------

namespace {

bool SameText(const char *a, const char *b) { return EqualsNoCase(a, b); }

void CopyHeaderLines(ServerFile &source, StreamWriter &out) {
  ServerFileSource bytes(&source);
  LineReader reader(bytes);
  std::string line;
  while (reader.readLine(line)) {
    if (StartsNoCase(line.c_str(), "Content-") || StartsNoCase(line.c_str(), "MIME-Version:")) out.write("X-Orig-");
    out.write(line);
    out.write("\n", 1);
  }
}

void CopyWhole(ServerFile &source, StreamWriter &out) {
  char block[4096];
  DWORD got = 0;
  while (ServerFileRead(&source, block, sizeof block, &got) && got > 0) out.write(block, got);
}

}  // namespace

BOOL ExtractBodyText(MimeObject &object, const char *options) {
  records::User user;
  std::memset(&user, 0, sizeof user);
  bool includeHeaders = ZelvaneLoggedIn(&user) == 1 ? user.ShowEmailHeaders != 0 : true;

  std::string text = options && *options ? std::string(options).substr(0, kPathWidth - 1) : std::string("plain");
  for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t at = text.find(";norfc");
  if (at != std::string::npos) {
    includeHeaders = false;
    text.resize(at);
  } else if ((at = text.find(";rfc")) != std::string::npos) {
    includeHeaders = true;
    text.resize(at);
  }

  // An empty preference is a choice too when some part has no subtype.
  auto someSubtype = [&](const char *subtype) {
    for (const auto &part : object.parts)
      if (SameSubtype(part.subtype, subtype)) return true;
    return false;
  };
  std::string chosen;
  if (someSubtype(text.c_str()))
    chosen = text;
  else if (someSubtype("plain"))
    chosen = "plain";

  if (!BodyTextPath(object.workPath, object.bodyTextPath)) return FALSE;
  // Written as a new file of the object's own, then put in the place of
  // whatever stands under that name: never written through a link there,
  // and another object's file is replaced, not changed, so that each object
  // deletes only the file it wrote. On the object's list while it is open,
  // so that a fault cannot leave it open.
  char written[kPathWidth];
  const OutFile file = object.createTempStream("bdy", written);
  if (!file) return FALSE;
  StreamWriter out(file);
  const bool wantHtml = SameText(chosen.c_str(), "html");
  const int typed = CountTypedParts(object);
  bool wroteHtml = false;
  for (size_t i = 0; i < object.parts.size(); ++i) {
    const tagContentPart &part = object.parts[i];
    bool write;
    if (SameSubtype(part.subtype, chosen.c_str()))
      write = i > 0 || part.rfc822 == 0 || includeHeaders || typed == 1;
    else
      write = i == 0 && (includeHeaders || part.rfc822 == 0);
    if (!write) continue;
    ServerFile source;
    ServerFileInit(&source);
    if (!ServerFileOpen(&source, part.contentPath, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) continue;
    if (part.rfc822 != 0) {
      CopyHeaderLines(source, out);
    } else {
      if (wantHtml && SameSubtype(part.subtype, "html")) wroteHtml = true;
      CopyWhole(source, out);
    }
    ServerFileClose(&source);
  }
  const bool whole = out.flush();
  const FileIdentity identity = IdentityOf(file);
  object.closeStream(file);
  if (!whole) {
    // A body text cut short (a full disk) is not put in place: whatever
    // stood under the name stays.
    SetLastError(ERROR_WRITE_FAULT);
    object.discardTempFile(written);
    return FALSE;
  }
  if (!object.placeTempFile(written, object.bodyTextPath)) return FALSE;
  object.bodyText = identity;
  if (wroteHtml) object.hasHtml = 1;
  return TRUE;
}

bool BodyTextPath(const std::string &workPath, char *path) {
  const char last = workPath.empty() ? '\\' : workPath.back();
  const char *separator = last == '\\' || last == '/' || last == ':' ? "" : "\\";
  const int length = std::snprintf(path, kPathWidth, "%s%sMimeMail.dat", workPath.c_str(), separator);
  if (length < 0 || static_cast<size_t>(length) >= kPathWidth) {
    path[0] = '\0';
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

}  // namespace mimvola
