// A buffered line reader over a positioned byte source: lines of any length,
// CR, LF and CR LF as line ends (a CR LF pair split between two reads is one
// end), positions that can be noted and returned to. Each line comes with
// the end it had, so that a copy can keep the bytes as they were.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace mimvola {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes at the current position; *got is 0 at the end.
  // False on a read error, with the reason as last error.
  virtual bool read(void *buffer, uint32_t size, uint32_t *got) = 0;
  // Moves to an absolute position.
  virtual bool seekTo(uint32_t position) = 0;
};

// A source over bytes in memory (tests, small texts).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
  bool read(void *buffer, uint32_t size, uint32_t *got) override;
  bool seekTo(uint32_t position) override;

 private:
  std::string bytes_;
  uint32_t position_ = 0;
};

// How a line ended: the bytes of its line end ("" for the last line of a
// source that does not end in one, and for a piece cut from a long line).
struct LineEnd {
  char bytes[3] = {0, 0, 0};
  uint32_t length = 0;
  bool empty() const { return length == 0; }
};

class LineReader {
 public:
  explicit LineReader(ByteSource &source, uint32_t blockSize = 65536);

  // The next line without its line end; false at the end of the source or
  // when the source fails (see failed). With a limit, a longer line comes
  // as pieces of at most limit bytes, all but the last without a line end.
  bool readLine(std::string &line);
  bool readLine(std::string &line, LineEnd &end, size_t limit = SIZE_MAX);
  // The same, with the line seen where it lies in the reader's buffer, not
  // copied out: the view holds until the next readLine or seek (atEnd
  // keeps it).
  bool readLine(std::string_view &line, LineEnd &end, size_t limit = SIZE_MAX);
  // The whole lines that lie in the buffer from a line start on, each with
  // its line end, up to the first line that begins with "--" or may (the
  // buffer ends after its first '-'), which is left for readLine: no
  // section line is among them. A CR that ends the buffer stays out (its
  // LF may come with the next read), and so does a line that the buffer
  // does not hold to its end. Empty when no such line lies there or not at
  // a line start; the view holds until the next read or seek, and skip
  // moves past it.
  std::string_view wholeLines();
  void skip(size_t size) { index_ += static_cast<uint32_t>(size); }
  // True when the next byte begins a line (false after a cut piece).
  bool atLineStart() const { return atLineStart_; }
  // True when no byte is left.
  bool atEnd();
  // The next byte, not read past; -1 when no byte is left. Like atEnd, it
  // keeps the view of the line read last.
  int peek() { return fill() ? static_cast<unsigned char>(block_[index_]) : -1; }
  uint32_t position() const { return blockStart_ + index_; }
  // Returns to a position noted before, at the start of a line.
  void seek(uint32_t position);

  // A read or seek of the source failed: what was read stops there.
  bool failed() const { return failed_; }
  uint32_t error() const { return error_; }

 private:
  bool fill();  // true when a byte is available at index_
  void fail();
  // The first CR or LF in [from, stop), or stop.
  const char *findLineEnd(const char *from, const char *stop);
  static constexpr uint32_t kUnknown = UINT32_MAX;
  ByteSource &source_;
  uint32_t blockSize_;
  std::unique_ptr<char[]> block_;
  std::string gathered_;  // a line that does not lie whole in block_
  uint32_t blockStart_ = 0;  // source position of block_[0]
  uint32_t length_ = 0;      // valid bytes in block_
  uint32_t index_ = 0;       // next byte
  uint32_t nextLf_ = kUnknown;  // index of the next LF in block_ (length_: none)
  bool atLineStart_ = true;
  bool failed_ = false;
  uint32_t error_ = 0;
};

}  // namespace mimvola
