#include "stream_writer.h"

namespace mimvola {

void StreamWriter::writeThrough(const char *bytes, size_t size) {
  if (!stream_.write(bytes, size)) failed_ = true;
}

bool StreamWriter::flush() {
  if (!stream_) return true;
  if (!buffer_.empty()) writeThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
  return !failed_;
}

}  // namespace mimvola
