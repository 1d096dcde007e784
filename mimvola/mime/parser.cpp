#include "parser.h"

#include <cstring>
#include <memory>
#include <string>

#include "base64.h"
#include "decoders.h"
#include "core_util.h"
#include "string_util.h"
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

void SetDefaults(tagContentPart &part, const char *boundary, const char *rawPath) {
  std::memset(&part, 0, sizeof part);
  part.type = kTypeText;
  CopyField(part.typeName, "text");
  CopyField(part.subtype, "plain");
  if (boundary) CopyField(part.boundary, boundary);
  if (rawPath) CopyField(part.rawPath, rawPath);
}

void WriteLine(FILE *stream, const std::string &line) {
  if (!stream) return;
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fputc('\n', stream);
}

// The value of a header: from the second character after its colon.
std::string HeaderValue(const std::string &line, size_t keywordLength) {
  return keywordLength + 1 <= line.size() ? line.substr(keywordLength + 1) : std::string();
}

// True when line begins with the boundary line of any multipart the parse
// is inside: a part that lacks its own end stops at an enclosing one.
bool AtAnyBoundary(const MimeObject &object, const std::string &line) {
  if (line.size() < 2 || line[0] != '-' || line[1] != '-') return false;
  for (const auto &b : object.boundaries)
    if (StartsNoCase(line.c_str(), b.c_str())) return true;
  return false;
}

// True when line is the boundary line or the closing line of a multipart
// that encloses the one being walked and its direct parent.
bool AtOuterSectionLine(const MimeObject &object, const std::string &line) {
  const size_t n = object.boundaries.size();
  for (size_t i = 0; i + 2 < n; ++i) {
    const std::string &b = object.boundaries[i];
    if (EqualsNoCase(line.c_str(), b.c_str()) || EqualsNoCase(line.c_str(), (b + "--").c_str())) return true;
  }
  return false;
}

// Appends the continuation lines (those that begin with a blank or TAB)
// that follow to line; each is copied to rawFile as it is read.
void GatherContinuations(LineReader &reader, std::string &line, FILE *rawFile) {
  std::string next;
  for (;;) {
    const uint32_t mark = reader.position();
    if (!reader.readLine(next)) return;
    if (next.empty() || (next[0] != ' ' && next[0] != '\t')) {
      reader.seek(mark);
      return;
    }
    WriteLine(rawFile, next);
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
// into part; at the top level every line but the gathered ones goes to
// headerFile as it stands.
HeaderScan ScanHeaders(MimeObject &object, LineReader &reader, tagContentPart &part, const char *boundary, FILE *rawFile,
                       FILE *headerFile) {
  HeaderScan scan;
  const bool top = boundary == nullptr;
  bool endOfHeaders = false;
  int count = 0;
  std::string line;
  for (;;) {
    const uint32_t mark = reader.position();
    if (!reader.readLine(line)) break;
    // A part without the empty line after its headers still ends at the
    // next boundary line: leave that line to the multipart walk.
    if (!top && AtAnyBoundary(object, line)) {
      reader.seek(mark);
      break;
    }
    ++count;
    WriteLine(rawFile, line);
    const bool header = !endOfHeaders && HeaderFieldNameLength(line.c_str()) > 0;
    if (count == 1 && !header && !StartsNoCase(line.c_str(), "From ")) endOfHeaders = true;
    if (header) {
      const char *l = line.c_str();
      if (StartsNoCase(l, "date:") || StartsNoCase(l, "from:") || StartsNoCase(l, "to:") ||
          StartsNoCase(l, "received:")) {
        scan.recognised = true;
      } else if (StartsNoCase(l, "Content-Type:")) {
        scan.recognised = true;
        GatherContinuations(reader, line, rawFile);
        if (top) WriteLine(headerFile, line);
        ParseContentType(HeaderValue(line, 13).c_str(), part);
        continue;
      } else if (StartsNoCase(l, "Content-Transfer-Encoding:")) {
        scan.recognised = true;
        part.encoding = EncodingOf(SkipBlanks(HeaderValue(line, 26).c_str()));
      } else if (StartsNoCase(l, "Content-Disposition:") || StartsNoCase(l, "Content-ID:")) {
        const bool disposition = StartsNoCase(l, "Content-Disposition:");
        GatherContinuations(reader, line, rawFile);
        if (top) WriteLine(headerFile, line);
        const std::string value = HeaderValue(line, disposition ? 20 : 11);
        if (disposition)
          CopyField(part.disposition, SkipBlanks(value.c_str()));
        else
          CopyField(part.contentId, SkipBlanks(value.c_str()));
        continue;
      }
    }
    if (top) WriteLine(headerFile, line);
    if (Trimmed(line).empty()) {
      if (!top || scan.recognised) break;
      endOfHeaders = true;
    }
  }
  return scan;
}

// The boundary parameter's text: quoted, or up to a ';', else a blank, else
// a TAB.
std::string BoundaryText(const char *parameter) {
  std::string text = std::string(parameter).substr(0, 1023);
  if (!text.empty() && text[0] == '"') {
    const size_t first = text.find_first_not_of('"');
    text = first == std::string::npos ? std::string() : text.substr(first);
    const size_t quote = text.find('"');
    if (quote != std::string::npos) text.resize(quote);
    return text;
  }
  for (char stop : {';', ' ', '\t'}) {
    const size_t at = text.find(stop);
    if (at != std::string::npos) {
      text.resize(at);
      break;
    }
  }
  return text;
}

bool AddLeaf(MimeObject &object, LineReader &reader, tagContentPart &part, FILE *rawFile) {
  if (!DecodePartBody(object, reader, part, rawFile)) return false;
  object.addPart(part);
  return true;
}

bool WalkMultipart(MimeObject &object, LineReader &reader, tagContentPart &part, const HeaderScan &scan,
                   const char *boundary, const char *rawPath, int depth) {
  const char *parameter = SearchNoCase(part.params, "boundary=");
  if (!parameter) return true;
  const std::string opener = "--" + BoundaryText(parameter + 9);
  const std::string closer = opener + "--";
  CopyField(part.boundary, opener.c_str());
  if (boundary) {
    CopyField(part.rawPath, rawPath ? rawPath : "");
    object.addPart(part);
  }
  const uint32_t start = reader.position();
  bool found = false;
  std::string line;
  object.boundaries.push_back(opener);
  for (;;) {
    const uint32_t mark = reader.position();
    if (!reader.readLine(line)) break;
    if (EqualsNoCase(line.c_str(), opener.c_str())) {
      found = true;
      char rawName[kPathWidth] = {};
      object.makeTempName("raw", rawName);
      FILE *raw = rawName[0] ? object.openStream(rawName) : nullptr;
      WriteLine(raw, opener);
      const bool ok = ParseMimeStream(object, reader, opener.c_str(), raw, raw ? rawName : nullptr, depth + 1);
      if (raw) object.closeStream(raw);
      if (!ok) {
        object.boundaries.pop_back();
        return false;
      }
    }
    if (EqualsNoCase(line.c_str(), closer.c_str()) || (boundary && EqualsNoCase(line.c_str(), boundary))) {
      found = true;
      break;
    }
    // A section line of a multipart further out: this walk is over, and
    // that walk reads the line again.
    if (AtOuterSectionLine(object, line)) {
      reader.seek(mark);
      found = true;
      break;
    }
  }
  object.boundaries.pop_back();
  if (found) return true;
  // No section line up to the end: the body is one text part of the
  // enclosing level.
  reader.seek(start);
  part.type = kTypeText;
  CopyField(part.typeName, "text");
  CopyField(part.subtype, "plain");
  part.encoding = kEncoding7bit;
  part.rfc822 = scan.recognised ? -1 : 0;
  CopyField(part.boundary, boundary ? boundary : "");
  return AddLeaf(object, reader, part, nullptr);
}

// The content file beside a part's raw file: "raw" of the name becomes
// "cnt"; "" when the raw name has no "\raw".
std::string ContentNameBesideRaw(const char *rawPath) {
  std::string name = rawPath;
  size_t at = name.find("\\raw");
#ifndef _WIN32
  if (at == std::string::npos) at = name.find("/raw");
#endif
  if (at == std::string::npos) return std::string();
  name.replace(at + 1, 3, "cnt");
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

bool DecodePartBody(MimeObject &object, LineReader &reader, tagContentPart &part, FILE *rawFile) {
  std::string name = part.rawPath[0] ? ContentNameBesideRaw(part.rawPath) : std::string();
  if (name.empty()) {
    char made[kPathWidth] = {};
    object.makeTempName("cnt", made);
    name = made;
  } else {
    object.tempFiles.push_back(name);
  }
  CopyField(part.contentPath, name.c_str());
  FILE *out = object.openStream(part.contentPath);
  if (!out) return false;
  const char *stop = part.boundary;
  const int32_t encoding = part.encoding;
  if (encoding < kEncodingNone || encoding > kEncodingBinary) {
    object.closeStream(out);
    return true;
  }
  QuotedPrintableDecoder qp;
  Base64StreamDecoder base64;
  std::string line, bytes;
  for (;;) {
    const uint32_t mark = reader.position();
    if (!reader.readLine(line)) break;
    StripLineEndString(line);
    if ((*stop && StartsNoCase(line.c_str(), stop)) || AtAnyBoundary(object, line)) {
      reader.seek(mark);
      break;
    }
    WriteLine(rawFile, line);
    bytes.clear();
    switch (encoding) {
      case kEncodingQuotedPrintable:
        qp.feed(line.data(), line.size(), bytes);
        qp.endLine(bytes);
        break;
      case kEncodingBase64:
        // A long line with a blank in it is text that was labelled Base64.
        if (line.size() > 77 && line.find(' ') != std::string::npos)
          bytes = line + "\r\n";
        else
          base64.feed(line.data(), line.size(), bytes);
        break;
      default:
        bytes = line;
        bytes.push_back('\n');
        break;
    }
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
  if (encoding == kEncodingBase64) {
    bytes.clear();
    base64.finish(bytes);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  }
  object.closeStream(out);
  return true;
}

bool ParseMimeStream(MimeObject &object, LineReader &reader, const char *boundary, FILE *rawFile, const char *rawPath,
                     int depth) {
  auto part = std::make_unique<tagContentPart>();
  SetDefaults(*part, boundary, rawPath);
  const bool top = boundary == nullptr;
  FILE *headerFile = nullptr;
  if (top) {
    object.makeTempName("rfc", part->contentPath);
    part->encoding = kEncoding7bit;
    object.addPart(*part);
    if (part->contentPath[0]) {
      headerFile = object.openStream(part->contentPath);
      if (!headerFile) return false;
    }
    SetDefaults(*part, boundary, rawPath);
  }
  const HeaderScan scan = ScanHeaders(object, reader, *part, boundary, rawFile, headerFile);
  if (top) {
    object.parts[0].rfc822 = scan.recognised ? -1 : 0;
    if (headerFile) object.closeStream(headerFile);
  }
  if (reader.atEnd()) return true;
  const bool nest = depth < kMaxNesting;
  if (part->type == kTypeMessage && nest)
    return ParseMimeStream(object, reader, boundary, rawFile, rawPath, depth + 1);
  if (part->type == kTypeMultipart && nest)
    return WalkMultipart(object, reader, *part, scan, boundary, rawPath, depth);
  return AddLeaf(object, reader, *part, rawFile);
}

}  // namespace mimvola
