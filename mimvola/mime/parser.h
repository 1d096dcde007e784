// The message parser: an RFC 822 header block and a body that may be MIME
// multipart, nested, read line by line in one pass into the parts of a
// MimeObject, with each part's lines and decoded content in temporary files.
#pragma once

#include <cstdio>

#include "line_reader.h"
#include "mime_object.h"
#include "part.h"
#include "stream_writer.h"

namespace mimvola {

// Multiparts and enclosed messages nested deeper than this are taken as
// plain leaves, so that a hostile message cannot exhaust the stack.
constexpr int kMaxNesting = 32;

// The field the MIME file writer puts in each header block it writes; the
// parser takes a block that holds it for mail headers, as the block was
// when it was read.
constexpr char kWriterMarkField[] = "X-ZvMimvola";

// Parses what begins at the reader's position. boundary: the enclosing
// multipart's boundary line, NULL at the top level; raw/rawPath: the stream
// that receives the part's bytes as they are read, and its name. False when
// a file the parse needs cannot be made or written, or the message cannot be
// read; the reason is the last error.
bool ParseMimeStream(MimeObject &object, LineReader &reader, const char *boundary, StreamWriter *raw,
                     const char *rawPath, int depth = 0);

// Decodes the body at the reader's position into a new content file named
// in part.contentPath, up to the next boundary line of an enclosing
// multipart (not consumed) or the end. Bodies that are not encoded keep
// their bytes, less the line end that belongs to the boundary line. False
// when the content file cannot be created or written.
bool DecodePartBody(MimeObject &object, LineReader &reader, tagContentPart &part, StreamWriter *raw);

// Sets type, typeName, subtype and params from a Content-Type value; false
// when the value is empty.
bool ParseContentType(const char *value, tagContentPart &part);
// Sets type and typeName from the first type-table name text begins with.
bool LookupContentType(const char *text, tagContentPart &part);

}  // namespace mimvola
