// The MIME file writer: the top-level header block, then each kept part as
// it stood in the message, closing the multipart sections that dropped
// parts leave open, with texts put into the text parts.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mime_api.h"
#include "parser.h"
#include "text.h"

namespace mimvola {

namespace {

const char kVersionText[] = "v8.0.454.9";

bool CloseSection(const char *outFile, const char *boundary) {
  const std::string line = std::string(boundary) + "--\n";
  return ServerFileAppendText(outFile, line.c_str(), OPEN_EXISTING, 0) != FALSE;
}

bool Write(ServerFile &out, const std::string &text) {
  DWORD written = 0;
  if (text.empty()) return true;
  if (!ServerFileWrite(&out, text.data(), static_cast<DWORD>(text.size()), &written)) return false;
  if (written == text.size()) return true;
  SetLastError(ERROR_WRITE_FAULT);
  return false;
}

// Opens a part's source for reading and the output for appending; false
// with the failed open's error, nothing left open.
bool OpenPair(ServerFile &source, const char *sourceName, ServerFile &out, const char *outFile) {
  ServerFileInit(&source);
  ServerFileInit(&out);
  if (!ServerFileOpen(&source, sourceName, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return false;
  if (!ServerFileOpen(&out, outFile, GENERIC_WRITE, 0, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL)) {
    const DWORD error = GetLastError();
    ServerFileClose(&source);
    SetLastError(error);
    return false;
  }
  ServerFileSeek(&out, 0, FILE_END);
  return true;
}

// After the last line of a source: false with the reason when the source
// could not be read to its end.
bool ReadToEnd(const LineReader &reader) {
  if (!reader.failed()) return true;
  SetLastError(reader.error());
  return false;
}

// Closes both; ok, and false when closing the output fails, with the error
// of the first failure.
bool ClosePair(ServerFile &source, ServerFile &out, bool ok) {
  const DWORD error = GetLastError();
  const bool closed = ServerFileClose(&out) != FALSE;
  const DWORD closeError = GetLastError();
  ServerFileClose(&source);
  SetLastError(ok ? closeError : error);
  return ok && closed;
}

// Writes a part's header lines, the transfer encoding renamed (the part
// follows decoded) and the mark before the empty line that ends them; a
// block cut short without one gets both. False when the source cannot be
// read or the output fails.
bool WriteHeaderBlock(const tagContentPart &part, const char *outFile) {
  ServerFile source, out;
  if (!OpenPair(source, part.contentPath, out, outFile)) return false;
  ServerFileSource bytes(&source);
  LineReader reader(bytes);
  std::string line;
  char mark[64];
  std::snprintf(mark, sizeof mark, "%s: %s\n", kWriterMarkField, kVersionText);
  bool ok = true, ended = false;
  while (ok && reader.readLine(line)) {
    if (StartsNoCase(line.c_str(), "Content-Transfer-Encoding:")) ok = Write(out, "X-Orig-");
    // The block ends at its first line of nothing but blanks, as the
    // parser reads it.
    if (!ended && Trimmed(line).empty()) {
      ok = ok && Write(out, mark);
      ended = true;
    }
    ok = ok && Write(out, line + "\n");
  }
  ok = ok && ReadToEnd(reader);
  if (ok && !ended) ok = Write(out, std::string(mark) + "\n");
  return ClosePair(source, out, ok);
}

// Every CR LF pair becomes LF, once: CR CR LF gives CR LF.
std::string CrLfToLf(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out.push_back(text[i]);
  return out;
}

// "begin " and a three-digit octal file mode and a blank: the first line of
// a uuencoded block, when the line after it is a uuencoded line.
bool OpensUuencodedBlock(const std::string &line, LineReader &reader) {
  if (!StartsNoCase(line.c_str(), "begin ") || line.size() < 10) return false;
  for (int i = 6; i < 9; ++i)
    if (line[i] < '0' || line[i] > '7') return false;
  if (line[9] != ' ') return false;
  const uint32_t mark = reader.position();
  std::string next;
  const bool got = reader.readLine(next);
  reader.seek(mark);
  if (!got) return false;
  next += '\n';
  std::string decoded(next.size() + 8, '\0');
  return UudecodeLine(next.c_str(), &decoded[0]) > 0;
}

// Copies a text part with the texts put in; false when the source cannot be
// read or the output fails.
bool InsertTexts(const tagContentPart &part, const char *source, const char *outFile, const char *topText,
                 const char *bottomText) {
  const bool html = SameSubtype(part.subtype, "html");
  std::string reheader;
  if (part.encoding == kEncodingBase64 && part.contentPath[0] && part.boundary[0]) {
    source = part.contentPath;
    reheader = std::string(part.boundary) + "\nContent-Transfer-Encoding: 8bit\n" +
               (html ? "Content-Type: text/html\n" : "Content-Type: text/plain\n") + "\n";
  }
  ServerFile in, out;
  if (!OpenPair(in, source, out, outFile)) return false;
  bool ok = Write(out, reheader);
  std::string top, bottom;
  if (topText && *topText)
    top = CrLfToLf((html ? "<html><pre>" + std::string(topText) + "</pre></html>" : std::string(topText)) + "\n");
  if (bottomText && *bottomText)
    bottom =
        CrLfToLf("\n" + (html ? "<html><pre>" + std::string(bottomText) + "</pre></html>" : std::string(bottomText))) +
        "\n\n";
  const bool inMultipart = part.boundary[0] != '\0';
  bool topDone = false, bottomDone = false;
  if (!inMultipart) {
    ok = ok && Write(out, top);
    topDone = true;
  }
  ServerFileSource bytes(&in);
  LineReader reader(bytes);
  std::string line;
  while (ok && reader.readLine(line)) {
    if (inMultipart) {
      // Without a top text the part's lines stay as they were.
      if (!topDone && line.empty() && !top.empty()) {
        ok = Write(out, "\n" + top);
        topDone = true;
      }
    } else if (!bottomDone && OpensUuencodedBlock(line, reader)) {
      ok = Write(out, bottom);
      bottomDone = true;
    }
    ok = ok && Write(out, line + "\n");
  }
  ok = ok && ReadToEnd(reader);
  if (ok && !bottomDone) ok = Write(out, bottom);
  return ClosePair(in, out, ok);
}

bool LeftOutByFlags(const tagContentPart &part, int flags) {
  return ((flags & 1) && SameSubtype(part.subtype, "html")) || ((flags & 2) && PartIsAttachment(part));
}

// Which parts go out: the header blocks, the parts the flags keep, and each
// multipart but one whose every part the flags leave out. Written without
// them, it would be a section of no parts, which reads back as a text part
// where its boundary repeats an enclosing one.
std::vector<bool> PartsToWrite(const MimeObject &object, int flags) {
  const size_t count = object.parts.size();
  std::vector<bool> write(count);
  // Walking backwards, per nesting depth: whether the parts seen at that
  // depth since the last part further out hold any, and any that goes out.
  struct Seen {
    bool any = false, written = false;
  };
  std::vector<Seen> seen;
  for (size_t n = count; n-- > 0;) {
    const tagContentPart &part = object.parts[n];
    const size_t depth = object.sections[n].size();
    if (seen.size() < depth + 2) seen.resize(depth + 2);
    const Seen inside = seen[depth + 1];
    if (part.rfc822 != 0)
      write[n] = true;
    else if (OpensSections(part))
      write[n] = !inside.any || inside.written;
    else
      write[n] = !LeftOutByFlags(part, flags);
    for (size_t deeper = depth + 1; deeper < seen.size(); ++deeper) seen[deeper] = Seen();
    seen[depth].any = true;
    seen[depth].written = seen[depth].written || write[n];
  }
  return write;
}

// Writes the parts; false at the first failure, with its reason as last
// error.
bool WriteParts(MimeObject &object, const char *outFile, int flags, const char *topText, const char *bottomText) {
  // The sections whose parts the output holds and that are not closed yet,
  // outermost first. A left-out part closes nothing: the sections it leaves
  // without their end are closed where the next part written stands
  // further out, or at the end, innermost first, each once.
  std::vector<std::string> open;
  // After a part kept whole past the nesting limit, the multiparts inside it
  // that were open where it ended: a closing line of one of them, read
  // back, would close that one, so such lines are left out until a line
  // written ends the part; that line ends the sections they stood for, as
  // the part's own end did.
  std::vector<std::string> openInKept;
  auto closeDownTo = [&](size_t keep) {
    while (open.size() > keep) {
      const std::string &boundary = open.back();
      const bool kept = std::any_of(openInKept.begin(), openInKept.end(),
                                    [&](const std::string &inside) { return EqualsNoCase(inside.c_str(), boundary.c_str()); });
      if (!kept) {
        if (!CloseSection(outFile, boundary.c_str())) return false;
        openInKept.clear();
      }
      open.pop_back();
    }
    return true;
  };
  const bool insert = (topText && *topText) || (bottomText && *bottomText);
  const std::vector<bool> write = PartsToWrite(object, flags);
  for (size_t n = 0; n < object.parts.size(); ++n) {
    const tagContentPart part = object.parts[n];
    if (!write[n]) continue;
    if (part.rfc822 != 0) {
      if (!WriteHeaderBlock(part, outFile)) return false;
      continue;
    }
    const bool attachment = PartIsAttachment(part) != 0;
    std::vector<std::string> where = object.sections[n];
    size_t keep = 0;
    while (keep < open.size() && keep < where.size() && EqualsNoCase(open[keep].c_str(), where[keep].c_str())) ++keep;
    if (!closeDownTo(keep)) return false;
    // A multipart opens a section of its own for the parts that follow;
    // one kept as a single part is copied as it stood.
    if (OpensSections(part) && part.boundary[0]) where.push_back(part.boundary);
    const char *source = part.rawPath[0] ? part.rawPath : part.contentPath;
    if (source[0]) {
      if (insert && !attachment && (SameSubtype(part.subtype, "plain") || SameSubtype(part.subtype, "html"))) {
        if (!InsertTexts(part, source, outFile, topText, bottomText)) return false;
      } else if (!ServerFileAppendFile(source, outFile, nullptr)) {
        return false;
      }
      openInKept = object.openInside[n];
    }
    // A part without files still counts as written here, so that the
    // sections around it are closed.
    open = std::move(where);
  }
  return closeDownTo(0);
}

}  // namespace

int UudecodeLine(const char *line, char *out) {
  auto valid = [](char c) { return c >= 0x20 && c <= 0x60; };
  auto bits = [](char c) { return static_cast<unsigned>((c - 0x20) & 0x3F); };
  if (!valid(line[0])) return -1;
  const int n = static_cast<int>(bits(line[0]));
  const char *p = line + 1;
  if (n > 0) {
    const int groups = (n + 2) / 3;
    for (int g = 0; g < groups; ++g, p += 4) {
      for (int k = 0; k < 4; ++k)
        if (!valid(p[k])) return -1;
      const unsigned a = bits(p[0]), b = bits(p[1]), c = bits(p[2]), d = bits(p[3]);
      *out++ = static_cast<char>((a << 2) | (b >> 4));
      *out++ = static_cast<char>((b << 4) | (c >> 2));
      *out++ = static_cast<char>((c << 6) | d);
    }
  }
  if (p[0] == '\n' || (p[0] != '\0' && p[1] == '\n')) return n;
  return -1;
}

int MakeMimeFile(MimeObject &object, const char *outFile, int flags, const char *topText, const char *bottomText) {
  ServerFileDelete(outFile);
  if (WriteParts(object, outFile, flags, topText, bottomText)) return -1;
  // No half-written message is left to pass for the result.
  const DWORD error = GetLastError();
  ServerFileDelete(outFile);
  SetLastError(error);
  return 0;
}

}  // namespace mimvola
