#include "parser.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "base64.h"
#include "boundary_stack.h"
#include "core_util.h"
#include "decoders.h"
#include "stream_writer.h"
#include "text.h"
#include "zvwin.h"

namespace mimvola {

namespace {

struct TypeEntry {
  std::string_view name;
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

// A line as it stood: its text and its own line end.
void WriteLine(StreamWriter *stream, std::string_view line, const LineEnd &end) {
  if (!stream) return;
  stream->write(line);
  stream->write(end);
}

// A line of the header file: the text and LF.
void WriteHeaderLine(StreamWriter &stream, std::string_view line) {
  stream.write(line);
  stream.write("\n", 1);
}

// The value of a header line: after its colon and the blanks that follow,
// up to a NUL, where the line's text would end.
std::string_view HeaderValue(std::string_view line, size_t nameLength) {
  const std::string_view value = line.substr(nameLength + 1);
  return SkipBlanks(value.substr(0, value.find('\0')));
}

// The header fields a header block's parse acts on.
enum class Field { kOther, kMail, kTransferEncoding, kContentType, kDisposition, kContentId };

Field FieldNamed(std::string_view name) {
  static constexpr struct {
    std::string_view name;
    Field field;
  } kFields[] = {{"date", Field::kMail},
                 {"from", Field::kMail},
                 {"to", Field::kMail},
                 {"received", Field::kMail},
                 {kWriterMarkField, Field::kMail},
                 {"Content-Transfer-Encoding", Field::kTransferEncoding},
                 {"Content-Type", Field::kContentType},
                 {"Content-Disposition", Field::kDisposition},
                 {"Content-ID", Field::kContentId}};
  for (const auto &f : kFields)
    if (f.name.size() == name.size() && SameNoCase(name.data(), f.name.data(), name.size())) return f.field;
  return Field::kOther;
}

// The fields whose value the parse reads, continuation lines included; the
// parse and the walk past the nesting limit must agree on them.
bool GathersContinuations(Field field) {
  return field == Field::kContentType || field == Field::kDisposition || field == Field::kContentId;
}

// The field a header line opens, given the length of its name (0: none).
Field FieldOf(std::string_view line, size_t nameLength) {
  return nameLength ? FieldNamed(line.substr(0, nameLength)) : Field::kOther;
}

bool IsContinuation(std::string_view line) { return !line.empty() && (line[0] == ' ' || line[0] == '\t'); }

// Appends the continuation lines that follow to line; each is copied to the
// raw file as it stood. A line that begins with a blank or a TAB is one.
void GatherContinuations(LineReader &reader, std::string &line, StreamWriter *raw) {
  std::string_view next;
  LineEnd end;
  for (;;) {
    const int first = reader.peek();
    if (first != ' ' && first != '\t') return;
    reader.readLine(next, end);
    WriteLine(raw, next, end);
    line += next;
  }
}

int32_t EncodingOf(std::string_view value) {
  static constexpr struct {
    std::string_view keyword;
    int32_t code;
  } kEncodings[] = {{"7bit", kEncoding7bit},
                    {"8bit", kEncoding8bit},
                    {"base64", kEncodingBase64},
                    {"binary", kEncodingBinary},
                    {"quoted-printable", kEncodingQuotedPrintable}};
  for (const auto &e : kEncodings)
    if (BeginsNoCase(value, e.keyword)) return e.code;
  return kEncodingNone;
}

// The boundary parameter's text: quoted, or up to a ';', else a blank, else
// a TAB. False when params name no boundary parameter.
bool BoundaryText(const char *params, std::string_view &text) {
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
  text = std::string_view(value, strnlen(value, 1023));
  if (!text.empty() && text[0] == '"') {
    const size_t first = text.find_first_not_of('"');
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    text = text.substr(0, text.find('"'));
    return true;
  }
  for (char stop : {';', ' ', '\t'}) {
    const size_t at = text.find(stop);
    if (at != std::string_view::npos) {
      text = text.substr(0, at);
      break;
    }
  }
  return true;
}

// The line a multipart's sections begin with: "--" and its boundary; false
// when its parameters name no boundary, or one too long to keep.
bool SectionOpener(const tagContentPart &part, std::string &opener) {
  std::string_view text;
  if (!BoundaryText(part.params, text) || text.empty() || text.size() + 2 >= kPathWidth) return false;
  opener.assign("--").append(text);
  return true;
}

// A section line that a scan stopped at: read, and not yet acted on.
struct Stop {
  LineClass line;  // ordinary: none pending
  std::string text;
  LineEnd end;
  bool pending() const { return line.isSectionLine(); }
  void set(LineClass kind, std::string_view lineText, const LineEnd &lineEnd) {
    line = kind;
    text.assign(lineText);
    end = lineEnd;
  }
  void clear() { line = LineClass(); }
};

// What the lines of a body give its content file: their decoded bytes, or
// the bytes as they stand less the line end that belongs to a section line
// after them.
class BodyDecoder {
 public:
  BodyDecoder(int32_t encoding, StreamWriter &out) : encoding_(encoding), out_(out) {}

  // A long line with a blank in it is text that was labelled Base64: the
  // lines of such a body are looked at one by one.
  bool takesWholeLines(std::string_view lines) const {
    return encoding_ != kEncodingBase64 || !std::memchr(lines.data(), ' ', lines.size());
  }
  // Whole lines, each with its line end, that takesWholeLines took.
  void wholeLines(std::string_view lines) {
    switch (encoding_) {
      case kEncodingQuotedPrintable:
        qp_.feedLines(lines.data(), lines.size(), out_.pending());
        out_.appended();
        break;
      case kEncodingBase64:
        base64_.feed(lines.data(), lines.size(), out_.pending());
        out_.appended();
        break;
      default: {
        // The last line end is held back as a line's own would be.
        const size_t n = lines.size();
        const size_t endLength = n >= 2 && lines[n - 1] == '\n' && lines[n - 2] == '\r' ? 2 : 1;
        out_.write(pending_);
        out_.write(lines.data(), n - endLength);
        pending_ = LineEnd();
        for (size_t i = n - endLength; i < n; ++i) pending_.bytes[pending_.length++] = lines[i];
        break;
      }
    }
  }
  // A line, or a piece of a long one; lineEnds: no more of the line follows.
  void line(std::string_view line, const LineEnd &end, bool lineStart, bool lineEnds) {
    switch (encoding_) {
      case kEncodingQuotedPrintable:
        qp_.feed(line.data(), line.size(), out_.pending());
        if (lineEnds) qp_.endLine(out_.pending());
        out_.appended();
        break;
      case kEncodingBase64:
        if (lineStart) textLine_ = line.size() > 77 && line.find(' ') != std::string::npos;
        if (textLine_) {
          out_.write(line);
          if (lineEnds) out_.write("\r\n", 2);
        } else {
          base64_.feed(line.data(), line.size(), out_.pending());
          out_.appended();
        }
        break;
      default:
        // A line's end is written once it is known not to belong to a
        // section line.
        out_.write(pending_);
        out_.write(line);
        pending_ = end;
        break;
    }
  }
  // lastLineEnd: the last line's end is the body's own.
  void finish(bool lastLineEnd) {
    if (lastLineEnd) out_.write(pending_);
    if (encoding_ == kEncodingBase64) {
      base64_.finish(out_.pending());
      out_.appended();
    }
  }

 private:
  const int32_t encoding_;
  StreamWriter &out_;
  QuotedPrintableDecoder qp_;
  Base64StreamDecoder base64_;
  LineEnd pending_;  // the last line's end, unless a section line follows
  bool textLine_ = false;  // the current line of a Base64 body is plain text
};

struct HeaderScan {
  bool recognised = false;
};

// Nested past the limit, a multipart or an enclosed message is kept as one
// part, yet where it ends follows from what it holds: a closing line closes
// the multipart that wrote it, also where its boundary repeats one further
// out. The walk reads the kept part's lines as the parse would, header
// blocks and sections alike, with a stack of its own for the parse's
// recursion, and makes no part or file. Nested deeper than this, a part's
// end is the next section line of any multipart around it.
constexpr int kMaxFollowedNesting = 256;

class PastLimitWalk {
 public:
  // part: the part kept whole, its header block read; depth: its depth.
  // The walk pushes the boundaries it meets onto the parse's stack and
  // leaves the stack as it found it.
  PastLimitWalk(BoundaryStack &boundaries, const tagContentPart &part, int depth);
  ~PastLimitWalk() {
    while (!frames_.empty()) leaveMultipart();
  }
  PastLimitWalk(const PastLimitWalk &) = delete;
  PastLimitWalk &operator=(const PastLimitWalk &) = delete;

  // The section line that the part's header block ended at: true when it
  // is the part's own, its body's first line; otherwise stop says what it
  // is further out.
  bool takes(Stop &stop);
  // Each piece of the body in turn. True for a section line of a multipart
  // around the part, which ends it; kind then says whose.
  bool ends(std::string_view piece, bool lineStart, bool lineEnds, LineClass &kind);
  // The boundary lines of the multiparts inside the part still open where
  // it ended (at the end of the message, those a section line would find
  // open there) that would take a closing line of theirs: one that reuses
  // a boundary further out and has no section yet passes it on.
  std::vector<std::string> openInside();

 private:
  // A multipart inside the kept part whose sections are being read.
  struct Frame {
    size_t level;  // its boundary's place in the stack
    int depth;
    bool found;   // a section of its own began
    bool reused;  // its boundary is one further out's
  };
  enum class HeadersEnd { kAfterLine, kBeforeLine, kAtSectionLine };

  void readHeaders(int depth);
  bool headerLine(const std::string &line);
  void takeContentType();
  void endHeaders(HeadersEnd how);
  void enterMultipart(const tagContentPart &part, int depth);
  void leaveMultipart();
  bool atSectionLine(std::string_view line, LineClass &kind);

  BoundaryStack &boundaries_;
  std::vector<Frame> frames_;
  // The header block being read, of a part at depth_: what it says so far,
  // its lines counted, the Content-Type field with its continuation lines.
  bool inHeaders_ = false;
  int depth_ = 0;
  std::unique_ptr<tagContentPart> header_ = std::make_unique<tagContentPart>();
  int count_ = 0;
  bool gathering_ = false;  // continuation lines belong to the last field
  std::string contentType_;
  std::string line_;  // a header line, gathered from its pieces
  // The multiparts that the section line which ended the part found open.
  std::vector<std::string> endedOpen_;
  bool ended_ = false;
};

PastLimitWalk::PastLimitWalk(BoundaryStack &boundaries, const tagContentPart &part, int depth)
    : boundaries_(boundaries) {
  if (part.type == kTypeMessage)
    readHeaders(depth + 1);
  else
    enterMultipart(part, depth);
}

bool PastLimitWalk::takes(Stop &stop) {
  LineClass kind;
  if (!atSectionLine(stop.text, kind)) return true;
  stop.line = kind;
  return false;
}

bool PastLimitWalk::ends(std::string_view piece, bool lineStart, bool lineEnds, LineClass &kind) {
  if (lineStart) {
    if (boundaries_.classify(piece).isSectionLine()) return atSectionLine(piece, kind);
    line_.clear();
  }
  if (!inHeaders_) return false;
  line_.append(piece);
  if (!lineEnds || !headerLine(line_)) return false;
  // The line that ended the block begins the body: a multipart the block
  // began may open a section with it.
  const LineClass line = boundaries_.classify(line_);
  return line.isSectionLine() && atSectionLine(line_, kind);
}

void PastLimitWalk::readHeaders(int depth) {
  inHeaders_ = true;
  depth_ = depth;
  SetDefaults(*header_, nullptr, nullptr);
  count_ = 0;
  gathering_ = false;
  contentType_.clear();
}

// One line of a section's header block, read as the parse reads it; true
// when the block ends before the line, which then begins the body.
bool PastLimitWalk::headerLine(const std::string &line) {
  if (gathering_ && IsContinuation(line)) {
    if (!contentType_.empty()) contentType_ += line;
    return false;
  }
  takeContentType();
  gathering_ = false;
  ++count_;
  const size_t nameLength = static_cast<size_t>(HeaderFieldNameLength(line));
  if (nameLength > 0) {
    const Field field = FieldOf(line, nameLength);
    if (field == Field::kContentType) contentType_ = line;
    gathering_ = GathersContinuations(field);
    return false;
  }
  if (IsWhiteSpace(line)) {
    endHeaders(HeadersEnd::kAfterLine);
    return false;
  }
  if (count_ > 1 && IsContinuation(line)) return false;
  endHeaders(HeadersEnd::kBeforeLine);
  return true;
}

void PastLimitWalk::takeContentType() {
  if (contentType_.empty()) return;
  ParseContentType(HeaderValue(contentType_, sizeof "Content-Type" - 1), *header_);
  contentType_.clear();
}

// What follows a header block, as the parse goes on from one.
void PastLimitWalk::endHeaders(HeadersEnd how) {
  takeContentType();
  inHeaders_ = false;
  if (depth_ >= kMaxFollowedNesting) return;
  if (header_->type == kTypeMessage) {
    // An enclosed message's header block begins after the empty line; cut
    // short, its block is empty and its body text.
    if (how == HeadersEnd::kAfterLine) readHeaders(depth_ + 1);
  } else if (header_->type == kTypeMultipart) {
    enterMultipart(*header_, depth_);
  }
}

void PastLimitWalk::enterMultipart(const tagContentPart &part, int depth) {
  std::string opener;
  if (!SectionOpener(part, opener)) return;
  const LineClass asLine = boundaries_.classify(opener);
  if (asLine.kind == LineKind::kCloser) return;
  boundaries_.push(opener);
  frames_.push_back({boundaries_.size() - 1, depth, false, asLine.kind == LineKind::kOpener});
}

void PastLimitWalk::leaveMultipart() {
  boundaries_.pop();
  frames_.pop_back();
}

// A section line met in the kept part, acted on as the walk of the
// multipart whose line it is would: false when one inside the part takes
// it, true when it ends the part.
bool PastLimitWalk::atSectionLine(std::string_view line, LineClass &kind) {
  // A header block cut short by a section line leaves its body empty.
  if (inHeaders_) endHeaders(HeadersEnd::kAtSectionLine);
  std::vector<std::string> ended;
  for (;;) {
    const LineClass at = boundaries_.classify(line);
    if (frames_.empty()) {
      kind = at;
      endedOpen_ = std::move(ended);
      ended_ = true;
      return true;
    }
    Frame &frame = frames_.back();
    if (at.level == frame.level) {
      if (at.kind == LineKind::kOpener) {
        frame.found = true;
        readHeaders(frame.depth + 1);
        return false;
      }
      if (frame.found || !frame.reused) {
        leaveMultipart();
        return false;
      }
    }
    // A section line further out ends the multipart without its closing
    // line; one with the boundary of a multipart further out leaves a
    // closing line met before any section of its own to that one.
    if (frame.found || !frame.reused) ended.push_back(boundaries_.lines()[frame.level]);
    leaveMultipart();
  }
}

std::vector<std::string> PastLimitWalk::openInside() {
  if (ended_) return std::move(endedOpen_);
  if (inHeaders_) endHeaders(HeadersEnd::kAtSectionLine);
  std::vector<std::string> open;
  for (const Frame &frame : frames_)
    if (frame.found || !frame.reused) open.push_back(boundaries_.lines()[frame.level]);
  return open;
}

// One message read in one pass. Each scan ends at the end of the message or
// at a section line of a multipart the parse is inside; it hands that line
// on in a Stop, and the walk whose line it is acts on it, so that the line
// is read once. A scan that begins with a Stop pending reads nothing: its
// part ends there.
class MessageParser {
 public:
  MessageParser(MimeObject &object, LineReader &reader) : object_(object), reader_(reader) {}

  // Parses what begins at the reader's position. boundary: the enclosing
  // multipart's boundary line, NULL at the top level; raw/rawPath: the
  // stream that receives the part's bytes as they are read, and its name.
  bool parse(const char *boundary, StreamWriter *raw, const char *rawPath, int depth, Stop &stop);

 private:
  // The record of the part being parsed at a depth: made once, since the
  // parse of a part is done with its record before another of its depth
  // begins.
  tagContentPart *recordAt(int depth) {
    const size_t at = static_cast<size_t>(depth);
    while (records_.size() <= at) records_.push_back(std::make_unique<tagContentPart>());
    return records_[at].get();
  }
  void addPart(const tagContentPart &part, std::vector<std::string> openInside = {}) {
    object_.parts.push_back(part);
    object_.sections.push_back(boundaries_.lines());
    object_.openInside.push_back(std::move(openInside));
  }
  HeaderScan scanHeaders(tagContentPart &part, bool top, StreamWriter *raw, StreamWriter *headerFile, Stop &stop);
  bool decodeBody(tagContentPart &part, StreamWriter *raw, Stop &stop, PastLimitWalk *walk = nullptr);
  bool addLeaf(tagContentPart &part, StreamWriter *raw, Stop &stop);
  bool addKeptWhole(tagContentPart &part, StreamWriter *raw, int depth, Stop &stop);
  bool addBodyAsText(tagContentPart &part, const char *boundary, StreamWriter *raw, size_t index, Stop &stop);
  bool walkMultipart(tagContentPart &part, const char *boundary, StreamWriter *raw, const char *rawPath, int depth,
                     Stop &stop);
  bool parseSection(const std::string &opener, int depth, Stop &stop);

  MimeObject &object_;
  LineReader &reader_;
  BoundaryStack boundaries_;
  WriterBuffers buffers_;
  std::string field_;  // a header field the part record takes, with its continuation lines
  std::vector<std::unique_ptr<tagContentPart>> records_;
};

// Reads the header block of a part (or of the message at the top level)
// into part; at the top level every line goes to headerFile as well. The
// block ends at its empty line, or before the first line that is neither a
// header field nor a continuation line, which then begins the body. A part
// without the empty line after its headers still ends at a section line.
HeaderScan MessageParser::scanHeaders(tagContentPart &part, bool top, StreamWriter *raw, StreamWriter *headerFile,
                                      Stop &stop) {
  HeaderScan scan;
  if (stop.pending()) return scan;
  bool endOfHeaders = false;
  int count = 0;
  // Lines are seen where they lie in the reader's buffer; only a field the
  // part record takes is gathered with its continuation lines.
  std::string_view line;
  LineEnd end;
  for (;;) {
    const uint32_t mark = reader_.position();
    if (!reader_.readLine(line, end)) break;
    const LineClass kind = boundaries_.classify(line);
    if (kind.isSectionLine()) {
      stop.set(kind, line, end);
      break;
    }
    ++count;
    const size_t nameLength = endOfHeaders ? 0 : static_cast<size_t>(HeaderFieldNameLength(line));
    const bool header = nameLength > 0;
    const bool blank = IsWhiteSpace(line);
    if (!header && !endOfHeaders) {
      if (top && count == 1) {
        // No header block at all (unless an mbox "From " line leads).
        if (!BeginsNoCase(line, "From ")) endOfHeaders = true;
      } else if (!blank && (count == 1 || !IsContinuation(line))) {
        if (!top || scan.recognised) {
          reader_.seek(mark);
          break;
        }
        endOfHeaders = true;  // no mail headers: the rest is all text
      }
    }
    WriteLine(raw, line, end);
    const Field field = FieldOf(line, nameLength);
    if (field == Field::kMail) {
      scan.recognised = true;
    } else if (field == Field::kTransferEncoding) {
      scan.recognised = true;
      part.encoding = EncodingOf(HeaderValue(line, nameLength));
    } else if (GathersContinuations(field)) {
      field_.assign(line);
      GatherContinuations(reader_, field_, raw);
      if (headerFile) WriteHeaderLine(*headerFile, field_);
      const std::string_view value = HeaderValue(field_, nameLength);
      if (field == Field::kContentType) {
        scan.recognised = true;
        ParseContentType(value, part);
      } else if (field == Field::kDisposition) {
        CopyField(part.disposition, value);
      } else {
        CopyField(part.contentId, value);
      }
      continue;
    }
    if (headerFile) WriteHeaderLine(*headerFile, line);
    if (blank && !endOfHeaders) {
      if (!top || scan.recognised) break;
      endOfHeaders = true;
    }
  }
  return scan;
}

// Decodes the body at the reader's position into a new content file named
// in part.contentPath, up to a section line (left in stop) or the end.
// Bodies that are not encoded keep their bytes, less the line end that
// belongs to the section line; so does a multipart kept as one part, whose
// body is its lines as they stand, and whose end the walk finds. False when
// the content file cannot be created or written.
bool MessageParser::decodeBody(tagContentPart &part, StreamWriter *raw, Stop &stop, PastLimitWalk *walk) {
  const OutFile stream = object_.createContentStream(part.rawPath, part.contentPath);
  if (!stream) return false;
  const int32_t encoding = part.type == kTypeMultipart ? kEncodingBinary : part.encoding;
  if (encoding < kEncodingNone || encoding > kEncodingBinary) {
    object_.closeStream(stream);
    return true;
  }
  StreamWriter out(stream, &buffers_);
  BodyDecoder body(encoding, out);
  uint32_t oneByOneUntil = 0;  // lines that must be looked at one by one lie up to here
  std::string_view line;
  LineEnd end;
  // A kept part's own section line that its header block ended at is its
  // body's first line.
  bool taken = walk && stop.pending() && walk->takes(stop);
  if (taken) stop.clear();
  bool stopped = stop.pending();
  while (!stopped) {
    bool lineStart = true;
    if (taken) {
      line = stop.text;
      end = stop.end;
      taken = false;
    } else {
      // Runs of whole lines that hold no section line go as they lie in the
      // reader's buffer; the rest, and the lines that may be section lines,
      // one by one. The walk of a part kept past the limit sees every line.
      if (!walk && reader_.position() >= oneByOneUntil) {
        const std::string_view lines = reader_.wholeLines();
        if (!lines.empty()) {
          if (body.takesWholeLines(lines)) {
            if (raw) raw->write(lines);
            body.wholeLines(lines);
            reader_.skip(lines.size());
            continue;
          }
          oneByOneUntil = reader_.position() + static_cast<uint32_t>(lines.size());
        }
      }
      lineStart = reader_.atLineStart();
      if (!reader_.readLine(line, end, kBodyPiece)) break;
      LineClass kind;
      if (walk ? walk->ends(line, lineStart, !end.empty() || reader_.atEnd(), kind)
               : lineStart && (kind = boundaries_.classify(line)).isSectionLine()) {
        stop.set(kind, line, end);
        stopped = true;
        break;
      }
    }
    WriteLine(raw, line, end);
    body.line(line, end, lineStart, !end.empty() || reader_.atEnd());
  }
  // At the end of the message the last line end is the body's own, unless
  // the part stands in a multipart, whose section the end closes.
  body.finish(!stopped && !part.boundary[0]);
  const bool written = out.flush();
  object_.closeStream(stream);
  if (!written) SetLastError(ERROR_WRITE_FAULT);
  return written;
}

bool MessageParser::addLeaf(tagContentPart &part, StreamWriter *raw, Stop &stop) {
  if (!decodeBody(part, raw, stop)) return false;
  addPart(part);
  return true;
}

// A multipart or an enclosed message past the limit: one part, whose end
// the walk finds. The walk is done with the stack before the part records
// it.
bool MessageParser::addKeptWhole(tagContentPart &part, StreamWriter *raw, int depth, Stop &stop) {
  bool decoded;
  std::vector<std::string> openInside;
  {
    PastLimitWalk walk(boundaries_, part, depth);
    decoded = decodeBody(part, raw, stop, &walk);
    openInside = walk.openInside();
  }
  if (!decoded) return false;
  addPart(part, std::move(openInside));
  return true;
}

// The body of a multipart that has no section of its own: one text part.
// Inside a multipart it takes the place of the multipart part (index).
bool MessageParser::addBodyAsText(tagContentPart &part, const char *boundary, StreamWriter *raw, size_t index,
                                  Stop &stop) {
  part.type = kTypeText;
  CopyField(part.typeName, "text");
  CopyField(part.subtype, "plain");
  part.encoding = kEncoding7bit;
  part.rfc822 = 0;
  CopyField(part.boundary, boundary ? boundary : "");
  if (!decodeBody(part, raw, stop)) return false;
  if (index < object_.parts.size())
    object_.parts[index] = part;
  else
    addPart(part);
  return true;
}

// Makes the raw file of the part that the section line in stop opens,
// parses the part into it and closes it.
bool MessageParser::parseSection(const std::string &opener, int depth, Stop &stop) {
  char rawName[kPathWidth] = {};
  const OutFile stream = object_.createTempStream("raw", rawName);
  StreamWriter raw(stream, &buffers_);
  WriteLine(&raw, stop.text, stop.end);
  stop.clear();
  bool ok = parse(opener.c_str(), stream ? &raw : nullptr, stream ? rawName : nullptr, depth + 1, stop);
  if (stream) {
    // A raw file always ends in a line end, so that what follows it in a
    // rebuilt message stands on a line of its own.
    if (!raw.endsLine()) raw.write("\n", 1);
    if (!raw.flush() && ok) {
      SetLastError(ERROR_WRITE_FAULT);
      ok = false;
    }
    object_.closeStream(stream);
  }
  return ok;
}

// Parses each section of a multipart into parts of its own; a multipart
// with none keeps its body as one text part.
bool MessageParser::walkMultipart(tagContentPart &part, const char *boundary, StreamWriter *raw, const char *rawPath,
                                  int depth, Stop &stop) {
  std::string opener;
  const bool named = SectionOpener(part, opener);
  // A boundary line that is the closing line of a multipart further out
  // always closes that one, so it can open no section.
  const LineClass asLine = named ? boundaries_.classify(opener) : LineClass();
  if (!named || asLine.kind == LineKind::kCloser)
    return addBodyAsText(part, boundary, raw, SIZE_MAX, stop);
  // With the boundary of a multipart further out, a closing line before
  // any section of this one is that multipart's.
  const bool reused = asLine.kind == LineKind::kOpener;
  CopyField(part.boundary, opener.c_str());
  size_t index = SIZE_MAX;
  if (boundary) {
    CopyField(part.rawPath, rawPath ? rawPath : "");
    index = object_.parts.size();
    addPart(part);
  }
  // A header block that ended at a section line leaves the body empty.
  const bool emptyBody = stop.pending();
  const uint32_t start = reader_.position();
  boundaries_.push(opener);
  const size_t level = boundaries_.size() - 1;
  if (emptyBody) stop.line = boundaries_.classify(stop.text);
  bool found = false;
  std::string_view line;
  LineEnd end;
  for (;;) {
    if (!stop.pending()) {
      // The preamble, and what follows a section's end before the next
      // section line, belong to no part.
      const bool lineStart = reader_.atLineStart();
      if (!reader_.readLine(line, end, kBodyPiece)) break;
      if (!lineStart) continue;
      const LineClass kind = boundaries_.classify(line);
      if (!kind.isSectionLine()) continue;
      stop.set(kind, line, end);
    }
    // A section line of a multipart further out ends this one, which then
    // lacks its closing line; that walk acts on the line.
    if (stop.line.level != level) break;
    if (stop.line.kind == LineKind::kCloser) {
      if (found || !reused) {
        found = true;
        stop.clear();
      }
      break;
    }
    found = true;
    if (!parseSection(opener, depth, stop)) {
      boundaries_.pop();
      return false;
    }
  }
  boundaries_.pop();
  if (found) return true;
  if (emptyBody) {
    stop.line = boundaries_.classify(stop.text);
  } else {
    stop.clear();
    reader_.seek(start);
  }
  return addBodyAsText(part, boundary, raw, index, stop);
}

bool MessageParser::parse(const char *boundary, StreamWriter *raw, const char *rawPath, int depth, Stop &stop) {
  tagContentPart *const part = recordAt(depth);
  SetDefaults(*part, boundary, rawPath);
  const bool top = boundary == nullptr;
  OutFile headerStream;
  size_t headerIndex = 0;
  if (top) {
    // Without a header file the header lines are not kept, and the body's
    // content file decides whether the parse can go on.
    headerStream = object_.createTempStream("rfc", part->contentPath);
    part->encoding = kEncoding7bit;
    headerIndex = object_.parts.size();
    addPart(*part);
    SetDefaults(*part, boundary, rawPath);
  }
  StreamWriter headerFile(headerStream, &buffers_);
  const HeaderScan scan = scanHeaders(*part, top, raw, headerStream ? &headerFile : nullptr, stop);
  if (top) {
    // The first header part stands for the message; an enclosed message's
    // header part is a header block of its own as well.
    object_.parts[0].rfc822 = object_.parts[headerIndex].rfc822 = scan.recognised ? -1 : 0;
    if (headerStream) {
      const bool written = headerFile.flush();
      object_.closeStream(headerStream);
      if (!written) {
        SetLastError(ERROR_WRITE_FAULT);
        return false;
      }
    }
  }
  bool ok = true;
  // A section whose header block runs to the end of the message is still a
  // part (with an empty body), so that its lines are kept. Nested deeper
  // than the limit, a multipart or an enclosed message is one part.
  if (!reader_.atEnd() || !top) {
    const bool nest = depth < kMaxNesting;
    if (part->type == kTypeMessage && nest)
      ok = parse(boundary, raw, rawPath, depth + 1, stop);
    else if (part->type == kTypeMultipart && nest)
      ok = walkMultipart(*part, boundary, raw, rawPath, depth, stop);
    else if (part->type == kTypeMessage || part->type == kTypeMultipart)
      ok = addKeptWhole(*part, raw, depth, stop);
    else
      ok = addLeaf(*part, raw, stop);
  }
  // A message cut short by a read error is no message.
  if (ok && reader_.failed()) {
    SetLastError(reader_.error());
    return false;
  }
  return ok;
}

}  // namespace

bool LookupContentType(std::string_view text, tagContentPart &part) {
  for (const auto &entry : kTypeTable) {
    if (BeginsNoCase(text, entry.name)) {
      part.type = entry.code;
      CopyField(part.typeName, entry.name);
      return true;
    }
  }
  return false;
}

bool ParseContentType(std::string_view value, tagContentPart &part) {
  // The value as far as the parameters field holds it: parameters (a
  // boundary, a name) may stand far behind the type. It ends at a NUL.
  const std::string_view text = SkipBlanks(value.substr(0, std::min(value.find('\0'), kParamsWidth - 1)));
  part.subtype[0] = part.params[0] = part.typeName[0] = '\0';
  part.type = kTypeUnknown;
  if (text.empty()) return false;
  LookupContentType(text, part);
  const size_t slash = CharOffset(text, '/');
  const size_t semicolon = CharOffset(text, ';');
  if (slash != 0) {
    std::string_view subtype;
    if (semicolon > slash)
      subtype = text.substr(slash + 1, semicolon - slash - 1);
    else if (semicolon == 0)
      subtype = text.substr(slash + 1);
    CopyField(part.subtype, SkipBlanks(subtype));
  }
  if (semicolon != 0) CopyField(part.params, SkipBlanks(text.substr(semicolon + 1)));
  return true;
}

bool ParseMimeStream(MimeObject &object, LineReader &reader) {
  HoldWorkDirectory hold(object);
  MessageParser parser(object, reader);
  Stop stop;
  return parser.parse(nullptr, nullptr, nullptr, 0, stop);
}

}  // namespace mimvola
