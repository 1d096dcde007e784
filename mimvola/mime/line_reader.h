// A buffered line reader over a positioned byte source: lines of any length,
// CR, LF and CR LF as line ends (a CR LF pair split between two reads is one
// end), positions that can be noted and returned to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mimvola {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to size bytes at the current position; *got is 0 at the end.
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

class LineReader {
 public:
  explicit LineReader(ByteSource &source, uint32_t blockSize = 16384);

  // The next line without its line end; false at the end of the source (or
  // when the source fails to read).
  bool readLine(std::string &line);
  // True when no byte is left.
  bool atEnd();
  uint32_t position() const { return blockStart_ + index_; }
  // Returns to a position noted before.
  void seek(uint32_t position);

 private:
  bool fill();  // true when a byte is available at index_
  ByteSource &source_;
  std::vector<char> block_;
  uint32_t blockStart_ = 0;  // source position of block_[0]
  uint32_t length_ = 0;      // valid bytes in block_
  uint32_t index_ = 0;       // next byte
  bool failed_ = false;
};

}  // namespace mimvola
