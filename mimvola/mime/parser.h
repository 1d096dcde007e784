// The message parser: an RFC 822 header block and a body that may be MIME
// multipart, nested, read line by line in one pass into the parts of a
// MimeObject, with each part's lines and decoded content in temporary files.
#pragma once

#include <cstdio>

#include "line_reader.h"
#include "mime_object.h"
#include "part.h"

namespace mimvola {

// Multiparts and enclosed messages nested deeper than this are taken as
// plain leaves, so that a hostile message cannot exhaust the stack.
constexpr int kMaxNesting = 32;

// Parses what begins at the reader's position. boundary: the enclosing
// multipart's boundary line, NULL at the top level; rawFile/rawPath: the
// stream that receives the part's lines as they are read, and its name.
// False when a file the parse needs cannot be made; the reason is the last
// error.
bool ParseMimeStream(MimeObject &object, LineReader &reader, const char *boundary, FILE *rawFile, const char *rawPath,
                     int depth = 0);

// Decodes the body at the reader's position into a new content file named
// in part.contentPath, up to the part's boundary line (not consumed) or the
// end. False only when the content file cannot be created.
bool DecodePartBody(MimeObject &object, LineReader &reader, tagContentPart &part, FILE *rawFile);

// Sets type, typeName, subtype and params from a Content-Type value; false
// when the value is empty.
bool ParseContentType(const char *value, tagContentPart &part);
// Sets type and typeName from the first type-table name text begins with.
bool LookupContentType(const char *text, tagContentPart &part);

}  // namespace mimvola
