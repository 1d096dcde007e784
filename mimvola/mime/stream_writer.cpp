#include "stream_writer.h"

namespace mimvola {

void StreamWriter::writeThrough(const char *bytes, size_t size) {
  if (!stream_.write(bytes, size)) failed_ = true;
  written_ += size;
}

void StreamWriter::flushGathered() {
  if (!large()) {
    flush();
    return;
  }
  // Up to the last chunk boundary the gathered bytes reach; the rest waits.
  const size_t end = (written_ + buffer_.size()) / kChunk * kChunk;
  if (end <= written_) return;
  const size_t size = end - written_;
  writeThrough(buffer_.data(), size);
  buffer_.erase(0, size);
}

bool StreamWriter::flush() {
  if (!stream_) return true;
  if (!buffer_.empty()) writeThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
  return !failed_;
}

}  // namespace mimvola
