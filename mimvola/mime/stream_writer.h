// Gathers the many small writes of a parse (the lines of a part) into few
// large ones on a file; writes to no file are dropped.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "line_reader.h"
#include "out_file.h"

namespace mimvola {

// The buffers of writers that are done, for the next ones to take: a parse
// makes two writers a part, and each would otherwise take its buffer from
// the heap and give it back (for small parts the heap's top then shrinks
// and grows again part by part).
class WriterBuffers {
 public:
  // An empty buffer, with the room a done writer left in it if there is one.
  std::string take() {
    if (spare_.empty()) return std::string();
    std::string buffer = std::move(spare_.back());
    spare_.pop_back();
    buffer.clear();
    return buffer;
  }
  void giveBack(std::string buffer) {
    if (spare_.size() < kKept) spare_.push_back(std::move(buffer));
  }

 private:
  // As many as a part's writers and those of the sections around it use at
  // once in most messages; deeper nesting takes new ones.
  static constexpr size_t kKept = 4;
  std::vector<std::string> spare_;
};

class StreamWriter {
 public:
  // The buffer is made once at its full size (or taken from buffers): a
  // buffer grown write by write would be copied at each step. A large
  // file's writer grows it once more, to the chunk it gathers.
  explicit StreamWriter(OutFile file = OutFile(), WriterBuffers *buffers = nullptr)
      : stream_(file), buffers_(buffers) {
    if (!stream_) return;
    if (buffers_) buffer_ = buffers_->take();
    buffer_.reserve(kFlushSize + kLineRoom);
  }
  ~StreamWriter() {
    if (buffers_ && stream_) buffers_->giveBack(std::move(buffer_));
  }
  StreamWriter(const StreamWriter &) = delete;
  StreamWriter &operator=(const StreamWriter &) = delete;

  void write(const char *bytes, size_t size) {
    if (!stream_) return;
    if (!size) return;
    last_ = bytes[size - 1];
    wroteAny_ = true;
    // A run of whole lines as large as the buffer goes out as it stands,
    // not copied into it first, while the file is small.
    if (size >= kFlushSize && !large()) {
      flush();
      writeThrough(bytes, size);
      return;
    }
    buffer_.append(bytes, size);
    if (buffer_.size() >= kFlushSize) flushGathered();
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
    if (buffer_.size() >= kFlushSize) flushGathered();
  }
  // True when nothing was written or the last byte ends a line.
  bool endsLine() const { return !wroteAny_ || last_ == '\n' || last_ == '\r'; }
  // Writes what is gathered; false when any write so far failed.
  bool flush();

 private:
  // A file past kLargeFile is written in whole chunks of kChunk at offsets
  // that are multiples of it: a file system with large folios (ext4) pays
  // per page for writes of odd sizes at odd offsets, and the gathered
  // bytes' copy costs less than that (measured: a 50 MB attachment's two
  // files on ext4 took 60 ms in writes of 48-64 KB, 30 ms aligned).
  bool large() const { return written_ >= kLargeFile; }
  void flushGathered();
  void writeThrough(const char *bytes, size_t size);
  static constexpr size_t kFlushSize = 1 << 15;
  static constexpr size_t kLineRoom = 1 << 12;  // for the write that crosses kFlushSize
  static constexpr size_t kLargeFile = 1 << 20;
  static constexpr size_t kChunk = 1 << 18;
  OutFile stream_;
  WriterBuffers *buffers_;
  std::string buffer_;
  char last_ = 0;
  size_t written_ = 0;  // bytes handed to the stream
  bool wroteAny_ = false;
  bool failed_ = false;
};

}  // namespace mimvola
