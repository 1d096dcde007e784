// What the exports do with a MIME object: filling it from a server message
// or a file, the body text file, the MIME file writer and work directories.
#pragma once

#include <string>

#include "file_copy.h"
#include "line_reader.h"
#include "mime_object.h"
#include "server_file.h"

namespace mimvola {

// A line-reader source over an open ServerFile.
class ServerFileSource : public ByteSource {
 public:
  explicit ServerFileSource(ServerFile *file) : file_(file) {}
  bool read(void *buffer, uint32_t size, uint32_t *got) override;
  bool seekTo(uint32_t position) override;

 private:
  ServerFile *file_;
};

// "zvwork\node%d\" with this process's node number, made first when create
// is set.
std::string DefaultWorkPath(bool create);
// The caller's work path when it is not empty, else the default one.
std::string ChooseWorkPath(const char *workPath);

// Opens a file (local or "zv:") and parses it at the top level.
BOOL ParseMimeFile(MimeObject &object, const char *fileName);
// Copies "zv:\conf(c)\message(m)\fulltext" into the work path (when there is
// one) and parses the copy.
BOOL OpenServerMessage(MimeObject &object, int conference, int messageId, const char *workPath);
BOOL OpenLocalMessage(MimeObject &object, const char *fileName, const char *workPath);

// Writes "MimeMail.dat" in the work directory from the parts in the form the
// options ask for ("plain" or "html", optionally ";rfc" or ";norfc").
BOOL ExtractBodyText(MimeObject &object, const char *options);
// The body text file's name (kPathWidth bytes): "MimeMail.dat" inside the
// work directory, whether or not its path ends in a separator; false with
// ERROR_FILENAME_EXCED_RANGE when it would not fit.
bool BodyTextPath(const std::string &workPath, char *path);

// Rebuilds a message file from the parts: -1 on success, 0 with the reason
// as last error. flags 1 leaves out HTML parts, 2 attachments; the texts go
// at the top and the end of each text part.
int MakeMimeFile(MimeObject &object, const char *outFile, int flags, const char *topText, const char *bottomText);
// Decodes one uuencoded line that still ends in its LF into out; the number
// of data bytes, or -1 when it is no uuencoded line.
int UudecodeLine(const char *line, char *out);

// True when the name opens a device rather than a file: CON, PRN, AUX, NUL,
// COM1-COM9 or LPT1-LPT9, in any case, with or without an extension.
bool IsDeviceName(const char *name);
// The file an attachment named name is copied to in destDir: destDir with a
// backslash and the last component of the name (after its last "\", "/" or
// ":"). FALSE with 123 (ERROR_INVALID_NAME) when that component names a
// device or no file at all ("", "..", "dir\"), 206 when the target would not
// fit 260 bytes; target (260 bytes) is set only on success.
BOOL AttachmentTarget(const char *destDir, const char *name, char *target);

// The copy callback of attachment copies: a short pause every 50,000 bytes.
BOOL AttachmentCopyProgress(const void *block, DWORD bytes, ServerFileCopyOptions *options);
// Empties and removes a work directory; with deleteFiles unset the first
// file met stops it (FALSE).
BOOL DeleteWorkDirectory(const char *path, BOOL deleteFiles);

}  // namespace mimvola
