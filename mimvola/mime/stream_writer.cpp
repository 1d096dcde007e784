#include "stream_writer.h"

namespace mimvola {

void StreamWriter::writeThrough(const char *bytes, size_t size) {
  if (std::fwrite(bytes, 1, size, stream_) != size) failed_ = true;
}

bool StreamWriter::flush() {
  if (!stream_) return true;
  if (!buffer_.empty()) writeThrough(buffer_.data(), buffer_.size());
  buffer_.clear();
  return !failed_;
}

}  // namespace mimvola
