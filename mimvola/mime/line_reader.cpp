#include "line_reader.h"

#include <cstring>

namespace mimvola {

bool MemorySource::read(void *buffer, uint32_t size, uint32_t *got) {
  const uint32_t left = position_ < bytes_.size() ? static_cast<uint32_t>(bytes_.size() - position_) : 0;
  *got = size < left ? size : left;
  std::memcpy(buffer, bytes_.data() + position_, *got);
  position_ += *got;
  return true;
}

bool MemorySource::seekTo(uint32_t position) {
  position_ = position;
  return true;
}

LineReader::LineReader(ByteSource &source, uint32_t blockSize) : source_(source), block_(blockSize ? blockSize : 1) {}

bool LineReader::fill() {
  if (index_ < length_) return true;
  if (failed_) return false;
  blockStart_ += length_;
  index_ = length_ = 0;
  uint32_t got = 0;
  if (!source_.read(block_.data(), static_cast<uint32_t>(block_.size()), &got)) {
    failed_ = true;
    return false;
  }
  length_ = got;
  return got > 0;
}

bool LineReader::atEnd() { return !fill(); }

void LineReader::seek(uint32_t position) {
  if (position >= blockStart_ && position <= blockStart_ + length_) {
    index_ = position - blockStart_;
    return;
  }
  failed_ = !source_.seekTo(position);
  blockStart_ = position;
  index_ = length_ = 0;
}

bool LineReader::readLine(std::string &line) {
  line.clear();
  if (!fill()) return false;
  for (;;) {
    const char *start = block_.data() + index_;
    const char *end = block_.data() + length_;
    const char *p = start;
    while (p < end && *p != '\r' && *p != '\n') ++p;
    line.append(start, p);
    index_ = static_cast<uint32_t>(p - block_.data());
    if (p < end) {
      const char c = *p;
      ++index_;
      if (c == '\r' && fill() && block_[index_] == '\n') ++index_;
      return true;
    }
    if (!fill()) return true;  // last line without a line end
  }
}

}  // namespace mimvola
