/*
 * Empties the buffer even when fwrite falls short, so lost bytes are not retried.
 */
#include "stream_writer.h"

namespace mimvola {

bool StreamWriter::flush() {
  if (!stream_) return true;
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) failed_ = true;
  buffer_.clear();
  return !failed_;
}

}  // namespace mimvola
