// Gathers the many small writes of a parse (the lines of a part) into few
// large ones on a stream; writes to no stream are dropped.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "line_reader.h"

namespace mimvola {

class StreamWriter {
 public:
  // The buffer is made once at its full size: a buffer grown write by write
  // would be copied at each step, and the heap given back and taken again
  // part by part.
  explicit StreamWriter(FILE *stream = nullptr) : stream_(stream) {
    if (stream_) buffer_.reserve(kFlushSize + kLineRoom);
  }
  StreamWriter(const StreamWriter &) = delete;
  StreamWriter &operator=(const StreamWriter &) = delete;

  FILE *stream() const { return stream_; }
  void write(const char *bytes, size_t size) {
    if (!stream_) return;
    if (!size) return;
    buffer_.append(bytes, size);
    last_ = bytes[size - 1];
    wroteAny_ = true;
    if (buffer_.size() >= kFlushSize) flush();
  }
  void write(std::string_view text) { write(text.data(), text.size()); }
  void write(const LineEnd &end) { write(end.bytes, end.length); }
  // For a decoder that appends its output in place: append to pending(),
  // then call appended().
  std::string &pending() { return buffer_; }
  void appended() {
    if (!stream_) buffer_.clear();
    if (buffer_.empty()) return;
    last_ = buffer_.back();
    if (buffer_.size() >= kFlushSize) flush();
  }
  // True when nothing was written or the last byte ends a line.
  bool endsLine() const { return !wroteAny_ || last_ == '\n' || last_ == '\r'; }
  // Writes what is gathered; false when any write so far failed.
  bool flush();

 private:
  static constexpr size_t kFlushSize = 1 << 15;
  static constexpr size_t kLineRoom = 1 << 12;  // for the write that crosses kFlushSize
  FILE *stream_;
  std::string buffer_;
  char last_ = 0;
  bool wroteAny_ = false;
  bool failed_ = false;
};

}  // namespace mimvola
