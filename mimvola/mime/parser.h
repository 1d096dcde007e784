// The message parser: an RFC 822 header block and a body that may be MIME
// multipart, nested, read line by line in one pass into the parts of a
// MimeObject, with each part's lines and decoded content in temporary files.
#pragma once

#include <string_view>

#include "line_reader.h"
#include "mime_object.h"
#include "part.h"

namespace mimvola {

// Multiparts and enclosed messages nested deeper than this are each kept as
// one part, so that a hostile message cannot exhaust the stack. Such a
// part holds its body as it stands: what it holds is walked without
// recursion to find where it ends, and after that its body runs up to a
// section line of a multipart further out.
constexpr int kMaxNesting = 32;

// The field the MIME file writer puts in each header block it writes; the
// parser takes a block that holds it for mail headers, as the block was
// when it was read.
constexpr char kWriterMarkField[] = "X-ZvMimvola";

// Parses a message from the reader's position into the object's parts. A
// part's body ends at a section line (see BoundaryStack::classify) of its
// own multipart or of one enclosing it. False when a file the parse needs
// cannot be made or written, or the message cannot be read; the reason is
// the last error.
bool ParseMimeStream(MimeObject &object, LineReader &reader);

// True for a multipart whose sections were parsed into parts of their own,
// which follow it; false for one nested past the limit, which holds its
// body in its content file like any other part.
inline bool OpensSections(const tagContentPart &part) { return part.type == kTypeMultipart && !part.contentPath[0]; }

// Sets type, typeName, subtype and params from a Content-Type value (up to
// a NUL); false when the value is empty.
bool ParseContentType(std::string_view value, tagContentPart &part);
// Sets type and typeName from the first type-table name text begins with.
bool LookupContentType(std::string_view text, tagContentPart &part);

}  // namespace mimvola
