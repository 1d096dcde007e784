#include "parser.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base64.h"
#include "core_util.h"
#include "decoders.h"
#include "text.h"
#include "zvwin.h"

namespace mimvola {

namespace {

struct TypeEntry {
  const char *name;
  int32_t code;
};

// Lookup order matters: the first name the text begins with wins.
const TypeEntry kTypeTable[] = {
    {"text", kTypeText},   {"application", kTypeApplication}, {"audio", kTypeAudio},         {"image", kTypeImage},
    {"video", kTypeVideo}, {"message", kTypeMessage},         {"multipart", kTypeMultipart},
};

// Body lines longer than this are handled in pieces, so that memory stays
// flat whatever a message holds.
constexpr size_t kBodyPiece = 1 << 16;

void SetDefaults(tagContentPart &part, const char *boundary, const char *rawPath) {
  std::memset(&part, 0, sizeof part);
  part.type = kTypeText;
  CopyField(part.typeName, "text");
  CopyField(part.subtype, "plain");
  if (boundary) CopyField(part.boundary, boundary);
  if (rawPath) CopyField(part.rawPath, rawPath);
}

// A line as it stood: its text and its own line end.
void WriteLine(StreamWriter *stream, std::string_view line, const LineEnd &end) {
  if (!stream) return;
  stream->write(line);
  stream->write(end);
}

// A line of the header file: the text and LF.
void WriteHeaderLine(StreamWriter &stream, const std::string &line) {
  stream.write(line);
  stream.write("\n", 1);
}

// The value of a header line: after its colon and the blanks that follow.
const char *HeaderValue(const std::string &line, size_t nameLength) {
  return SkipBlanks(line.c_str() + nameLength + 1);
}

bool IsHeaderNamed(const std::string &line, size_t nameLength, const char *name) {
  return std::strlen(name) == nameLength && SameNoCase(line.data(), name, nameLength);
}

// The length of a line without its transport padding (trailing blanks and
// TABs), which section lines may carry.
size_t UnpaddedLength(std::string_view line) {
  size_t n = line.size();
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
  return n;
}

enum class SectionLine { kNone, kOpener, kCloser };

// What line is to the multipart whose boundary line is opener.
SectionLine SectionLineOf(std::string_view line, size_t length, const std::string &opener) {
  const size_t n = opener.size();
  if (length < n || !SameNoCase(line.data(), opener.data(), n)) return SectionLine::kNone;
  if (length == n) return SectionLine::kOpener;
  if (length == n + 2 && line[n] == '-' && line[n + 1] == '-') return SectionLine::kCloser;
  return SectionLine::kNone;
}

// True when line begins with the boundary line of any multipart the parse
// is inside: a part that lacks its own end stops at an enclosing one.
bool AtAnyBoundary(const MimeObject &object, std::string_view line) {
  if (line.size() < 2 || line[0] != '-' || line[1] != '-') return false;
  for (const auto &b : object.boundaries)
    if (line.size() >= b.size() && SameNoCase(line.data(), b.data(), b.size())) return true;
  return false;
}

// True when line opens or closes a section of a multipart that encloses
// the innermost one.
bool AtEnclosingSectionLine(const MimeObject &object, std::string_view line, size_t length) {
  if (length < 2 || line[0] != '-' || line[1] != '-') return false;
  const size_t n = object.boundaries.size();
  for (size_t i = 0; i + 1 < n; ++i)
    if (SectionLineOf(line, length, object.boundaries[i]) != SectionLine::kNone) return true;
  return false;
}

bool IsContinuation(const std::string &line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// Appends the continuation lines that follow to line; each is copied to the
// raw file as it stood.
void GatherContinuations(LineReader &reader, std::string &line, StreamWriter *raw) {
  std::string next;
  LineEnd end;
  for (;;) {
    const uint32_t mark = reader.position();
    if (!reader.readLine(next, end)) return;
    if (!IsContinuation(next)) {
      reader.seek(mark);
      return;
    }
    WriteLine(raw, next, end);
    line += next;
  }
}

int32_t EncodingOf(const char *value) {
  static const struct {
    const char *keyword;
    int32_t code;
  } kEncodings[] = {{"7bit", kEncoding7bit},
                    {"8bit", kEncoding8bit},
                    {"base64", kEncodingBase64},
                    {"binary", kEncodingBinary},
                    {"quoted-printable", kEncodingQuotedPrintable}};
  for (const auto &e : kEncodings)
    if (StartsNoCase(value, e.keyword)) return e.code;
  return kEncodingNone;
}

struct HeaderScan {
  bool recognised = false;
};

// Reads the header block of a part (or of the message at the top level)
// into part; at the top level every line goes to headerFile as well. The
// block ends at its empty line, or before the first line that is neither a
// header field nor a continuation line, which then begins the body.
HeaderScan ScanHeaders(MimeObject &object, LineReader &reader, tagContentPart &part, bool top, StreamWriter *raw,
                       StreamWriter *headerFile) {
  HeaderScan scan;
  bool endOfHeaders = false;
  int count = 0;
  std::string line;
  LineEnd end;
  for (;;) {
    const uint32_t mark = reader.position();
    if (!reader.readLine(line, end)) break;
    // A part without the empty line after its headers still ends at the
    // next boundary line: leave that line to the multipart walk.
    if (!top && AtAnyBoundary(object, line)) {
      reader.seek(mark);
      break;
    }
    ++count;
    const int nameLength = endOfHeaders ? 0 : HeaderFieldNameLength(line.c_str());
    const bool header = nameLength > 0;
    const bool blank = Trimmed(line).empty();
    if (!header && !endOfHeaders) {
      if (top && count == 1) {
        // No header block at all (unless an mbox "From " line leads).
        if (!StartsNoCase(line.c_str(), "From ")) endOfHeaders = true;
      } else if (!blank && (count == 1 || !IsContinuation(line))) {
        if (!top || scan.recognised) {
          reader.seek(mark);
          break;
        }
        endOfHeaders = true;  // no mail headers: the rest is all text
      }
    }
    WriteLine(raw, line, end);
    if (header) {
      const size_t n = static_cast<size_t>(nameLength);
      if (IsHeaderNamed(line, n, "date") || IsHeaderNamed(line, n, "from") || IsHeaderNamed(line, n, "to") ||
          IsHeaderNamed(line, n, "received") || IsHeaderNamed(line, n, kWriterMarkField)) {
        scan.recognised = true;
      } else if (IsHeaderNamed(line, n, "Content-Transfer-Encoding")) {
        scan.recognised = true;
        part.encoding = EncodingOf(HeaderValue(line, n));
      } else if (IsHeaderNamed(line, n, "Content-Type") || IsHeaderNamed(line, n, "Content-Disposition") ||
                 IsHeaderNamed(line, n, "Content-ID")) {
        GatherContinuations(reader, line, raw);
        if (headerFile) WriteHeaderLine(*headerFile, line);
        const char *value = HeaderValue(line, n);
        if (IsHeaderNamed(line, n, "Content-Type")) {
          scan.recognised = true;
          ParseContentType(value, part);
        } else if (IsHeaderNamed(line, n, "Content-Disposition")) {
          CopyField(part.disposition, value);
        } else {
          CopyField(part.contentId, value);
        }
        continue;
      }
    }
    if (headerFile) WriteHeaderLine(*headerFile, line);
    if (blank && !endOfHeaders) {
      if (!top || scan.recognised) break;
      endOfHeaders = true;
    }
  }
  return scan;
}

// The boundary parameter's text: quoted, or up to a ';', else a blank, else
// a TAB. False when params name no boundary parameter.
bool BoundaryText(const char *params, std::string &text) {
  // The parameter name stands first or after a ';', and blanks may
  // surround its '='.
  const char kName[] = "boundary";
  const size_t nameLength = sizeof kName - 1;
  const char *value = nullptr;
  for (const char *p = params; *p; ++p) {
    if (!SameNoCase(p, kName, nameLength)) continue;
    const char *before = p;
    while (before > params && (before[-1] == ' ' || before[-1] == '\t')) --before;
    if (before != params && before[-1] != ';') continue;
    const char *after = SkipBlanks(p + nameLength);
    if (*after != '=') continue;
    value = SkipBlanks(after + 1);
    break;
  }
  if (!value) return false;
  text = std::string(value).substr(0, 1023);
  if (!text.empty() && text[0] == '"') {
    const size_t first = text.find_first_not_of('"');
    text = first == std::string::npos ? std::string() : text.substr(first);
    const size_t quote = text.find('"');
    if (quote != std::string::npos) text.resize(quote);
    return true;
  }
  for (char stop : {';', ' ', '\t'}) {
    const size_t at = text.find(stop);
    if (at != std::string::npos) {
      text.resize(at);
      break;
    }
  }
  return true;
}

bool AddLeaf(MimeObject &object, LineReader &reader, tagContentPart &part, StreamWriter *raw) {
  if (!DecodePartBody(object, reader, part, raw)) return false;
  object.addPart(part);
  return true;
}

// Makes the raw file of a part that opens at opener, parses the part into
// it and closes it.
bool ParseSection(MimeObject &object, LineReader &reader, const std::string &opener, std::string_view line,
                  const LineEnd &end, int depth) {
  char rawName[kPathWidth] = {};
  FILE *stream = object.createTempStream("raw", rawName);
  StreamWriter raw(stream);
  WriteLine(&raw, line, end);
  bool ok = ParseMimeStream(object, reader, opener.c_str(), stream ? &raw : nullptr, stream ? rawName : nullptr,
                            depth + 1);
  if (stream) {
    // A raw file always ends in a line end, so that what follows it in a
    // rebuilt message stands on a line of its own.
    if (!raw.endsLine()) raw.write("\n", 1);
    if (!raw.flush() && ok) {
      SetLastError(ERROR_WRITE_FAULT);
      ok = false;
    }
    object.closeStream(stream);
  }
  return ok;
}

// The body of a multipart that has no section of its own: one text part.
// Inside a multipart it takes the place of the multipart part (index).
bool AddBodyAsText(MimeObject &object, LineReader &reader, tagContentPart &part, const char *boundary,
                   StreamWriter *raw, size_t index) {
  part.type = kTypeText;
  CopyField(part.typeName, "text");
  CopyField(part.subtype, "plain");
  part.encoding = kEncoding7bit;
  part.rfc822 = 0;
  CopyField(part.boundary, boundary ? boundary : "");
  if (!DecodePartBody(object, reader, part, raw)) return false;
  if (index < object.parts.size())
    object.parts[index] = part;
  else
    object.addPart(part);
  return true;
}

// True when opener is the boundary line of a multipart the parse is inside.
bool EnclosingBoundary(const MimeObject &object, const std::string &opener) {
  for (const auto &b : object.boundaries)
    if (EqualsNoCase(b.c_str(), opener.c_str())) return true;
  return false;
}

// True when opener is the closing line of a multipart the parse is inside.
// Such a line always closes that multipart, so it can open no section.
bool EnclosingCloser(const MimeObject &object, const std::string &opener) {
  for (const auto &b : object.boundaries)
    if (SectionLineOf(opener, opener.size(), b) == SectionLine::kCloser) return true;
  return false;
}

bool WalkMultipart(MimeObject &object, LineReader &reader, tagContentPart &part, const char *boundary,
                   StreamWriter *raw, const char *rawPath, int depth) {
  std::string text;
  const bool named = BoundaryText(part.params, text) && !text.empty() && text.size() + 2 < kPathWidth;
  const std::string opener = "--" + text;
  if (!named || EnclosingCloser(object, opener)) return AddBodyAsText(object, reader, part, boundary, raw, SIZE_MAX);
  // With the boundary of a multipart further out, a closing line before
  // any section of this one is that multipart's.
  const bool reused = EnclosingBoundary(object, opener);
  CopyField(part.boundary, opener.c_str());
  size_t index = SIZE_MAX;
  if (boundary) {
    CopyField(part.rawPath, rawPath ? rawPath : "");
    index = object.parts.size();
    object.addPart(part);
  }
  const uint32_t start = reader.position();
  bool found = false;
  std::string_view line;
  LineEnd end;
  object.boundaries.push_back(opener);
  for (;;) {
    const bool lineStart = reader.atLineStart();
    const uint32_t mark = reader.position();
    if (!reader.readLine(line, end, kBodyPiece)) break;
    if (!lineStart) continue;
    const size_t length = UnpaddedLength(line);
    const SectionLine kind = SectionLineOf(line, length, opener);
    if (kind == SectionLine::kOpener) {
      found = true;
      if (!ParseSection(object, reader, opener, line, end, depth)) {
        object.boundaries.pop_back();
        return false;
      }
      continue;
    }
    if (kind == SectionLine::kCloser) {
      if (!reused) found = true;
      break;
    }
    // A section line of a multipart further out ends this one, which then
    // lacks its closing line; that walk reads the line again.
    if (AtEnclosingSectionLine(object, line, length)) {
      reader.seek(mark);
      break;
    }
  }
  object.boundaries.pop_back();
  if (found) return true;
  reader.seek(start);
  return AddBodyAsText(object, reader, part, boundary, raw, index);
}

// The content file beside a part's raw file: the same name with "cnt" for
// the "raw" that begins the file name; "" when it does not begin so.
std::string ContentNameBesideRaw(const char *rawPath) {
  std::string name = rawPath;
  size_t at = name.find_last_of('\\');
#ifndef _WIN32
  const size_t slash = name.find_last_of('/');
  if (slash != std::string::npos && (at == std::string::npos || slash > at)) at = slash;
#endif
  at = at == std::string::npos ? 0 : at + 1;
  if (name.compare(at, 3, "raw") != 0) return std::string();
  name.replace(at, 3, "cnt");
  return name;
}

}  // namespace

bool LookupContentType(const char *text, tagContentPart &part) {
  for (const auto &entry : kTypeTable) {
    if (StartsNoCase(text, entry.name)) {
      part.type = entry.code;
      CopyField(part.typeName, entry.name);
      return true;
    }
  }
  return false;
}

bool ParseContentType(const char *value, tagContentPart &part) {
  // The whole value fits: parameters (a boundary, a name) may stand far
  // behind the type.
  const std::string copy = std::string(value).substr(0, kParamsWidth - 1);
  const char *text = SkipBlanks(copy.c_str());
  part.subtype[0] = part.params[0] = part.typeName[0] = '\0';
  part.type = kTypeUnknown;
  if (!*text) return false;
  LookupContentType(text, part);
  const size_t slash = CharOffset(text, '/');
  const size_t semicolon = CharOffset(text, ';');
  if (slash != 0) {
    std::string subtype;
    if (semicolon > slash)
      subtype.assign(text + slash + 1, semicolon - slash - 1);
    else if (semicolon == 0)
      subtype = text + slash + 1;
    CopyField(part.subtype, SkipBlanks(subtype.c_str()));
  }
  if (semicolon != 0) CopyField(part.params, SkipBlanks(text + semicolon + 1));
  return true;
}

bool DecodePartBody(MimeObject &object, LineReader &reader, tagContentPart &part, StreamWriter *raw) {
  // The content file sits beside the raw file, unless another object has
  // taken that name.
  std::string name = part.rawPath[0] ? ContentNameBesideRaw(part.rawPath) : std::string();
  FILE *stream = name.empty() ? nullptr : object.createStream(name.c_str());
  if (!stream) {
    char made[kPathWidth] = {};
    stream = object.createTempStream("cnt", made);
    name = made;
  }
  CopyField(part.contentPath, name.c_str());
  if (!stream) return false;
  const int32_t encoding = part.encoding;
  if (encoding < kEncodingNone || encoding > kEncodingBinary) {
    object.closeStream(stream);
    return true;
  }
  StreamWriter out(stream);
  QuotedPrintableDecoder qp;
  Base64StreamDecoder base64;
  std::string_view line;
  LineEnd end, pending;  // pending: the last line's end, unless a boundary line follows
  bool textLine = false;  // the current line of a Base64 body is plain text
  bool stopped = false;
  for (;;) {
    const bool lineStart = reader.atLineStart();
    const uint32_t mark = reader.position();
    if (!reader.readLine(line, end, kBodyPiece)) break;
    if (lineStart && AtAnyBoundary(object, line)) {
      reader.seek(mark);
      stopped = true;
      break;
    }
    WriteLine(raw, line, end);
    const bool lineEnds = !end.empty() || reader.atEnd();
    switch (encoding) {
      case kEncodingQuotedPrintable:
        qp.feed(line.data(), line.size(), out.pending());
        if (lineEnds) qp.endLine(out.pending());
        out.appended();
        break;
      case kEncodingBase64:
        // A long line with a blank in it is text that was labelled Base64.
        if (lineStart) textLine = line.size() > 77 && line.find(' ') != std::string::npos;
        if (textLine) {
          out.write(line);
          if (lineEnds) out.write("\r\n", 2);
        } else {
          base64.feed(line.data(), line.size(), out.pending());
          out.appended();
        }
        break;
      default:
        // The bytes as they stand; a line's end is written once it is known
        // not to belong to a boundary line.
        out.write(pending);
        out.write(line);
        pending = end;
        break;
    }
  }
  // At the end of the message the last line end is the body's own, unless
  // the part stands in a multipart, whose section the end closes.
  if (!stopped && !part.boundary[0]) out.write(pending);
  if (encoding == kEncodingBase64) {
    base64.finish(out.pending());
    out.appended();
  }
  const bool written = out.flush();
  object.closeStream(stream);
  if (!written) SetLastError(ERROR_WRITE_FAULT);
  return written;
}

bool ParseMimeStream(MimeObject &object, LineReader &reader, const char *boundary, StreamWriter *raw,
                     const char *rawPath, int depth) {
  auto part = std::make_unique<tagContentPart>();
  SetDefaults(*part, boundary, rawPath);
  const bool top = boundary == nullptr;
  FILE *headerStream = nullptr;
  size_t headerIndex = 0;
  if (top) {
    // Without a header file the header lines are not kept, and the body's
    // content file decides whether the parse can go on.
    headerStream = object.createTempStream("rfc", part->contentPath);
    part->encoding = kEncoding7bit;
    headerIndex = object.parts.size();
    object.addPart(*part);
    SetDefaults(*part, boundary, rawPath);
  }
  StreamWriter headerFile(headerStream);
  const HeaderScan scan = ScanHeaders(object, reader, *part, top, raw, headerStream ? &headerFile : nullptr);
  if (top) {
    // The first header part stands for the message; an enclosed message's
    // header part is a header block of its own as well.
    object.parts[0].rfc822 = object.parts[headerIndex].rfc822 = scan.recognised ? -1 : 0;
    if (headerStream) {
      const bool written = headerFile.flush();
      object.closeStream(headerStream);
      if (!written) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
    }
  }
  bool ok = true;
  // A section whose header block runs to the end of the message is still a
  // part (with an empty body), so that its lines are kept.
  if (!reader.atEnd() || !top) {
    const bool nest = depth < kMaxNesting;
    if (part->type == kTypeMessage && nest)
      ok = ParseMimeStream(object, reader, boundary, raw, rawPath, depth + 1);
    else if (part->type == kTypeMultipart && nest)
      ok = WalkMultipart(object, reader, *part, boundary, raw, rawPath, depth);
    else
      ok = AddLeaf(object, reader, *part, raw);
  }
  // A message cut short by a read error is no message.
  if (ok && reader.failed()) {
    SetLastError(reader.error());
    return false;
  }
  return ok;
}

}  // namespace mimvola
