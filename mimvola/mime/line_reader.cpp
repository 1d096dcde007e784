#include "line_reader.h"

#include <cstring>

#include "zvwin.h"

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

// The block is left uninitialised: only the bytes a read filled are looked at.
LineReader::LineReader(ByteSource &source, uint32_t blockSize)
    : source_(source), blockSize_(blockSize ? blockSize : 1), block_(new char[blockSize_]) {}

void LineReader::fail() {
  failed_ = true;
  error_ = GetLastError();
  if (error_ == 0) error_ = ERROR_READ_FAULT;
}

bool LineReader::fill() {
  if (index_ < length_) return true;
  if (failed_) return false;
  // blockStart_ moves past the old block before length_ is cleared, so position() stays right even
  // when the read then fails.
  blockStart_ += length_;
  index_ = length_ = 0;
  nextLf_ = kUnknown;
  uint32_t got = 0;
  if (!source_.read(block_.get(), blockSize_, &got)) {
    fail();
    return false;
  }
  length_ = got;
  return got > 0;
}

bool LineReader::atEnd() { return !fill(); }

void LineReader::seek(uint32_t position) {
  atLineStart_ = true;
  nextLf_ = kUnknown;
  // The position just past the block counts as inside it, because the source already stands there:
  // with blockStart_ 65536 and length_ 100, 65536 to 65636 need no seek of the source.
  if (position >= blockStart_ && position <= blockStart_ + length_) {
    index_ = position - blockStart_;
    return;
  }
  if (!failed_ && !source_.seekTo(position)) fail();
  blockStart_ = position;
  index_ = length_ = 0;
}

const char *LineReader::findLineEnd(const char *from, const char *stop) {
  // The next LF of the block is looked up once and kept, so that a block
  // of lines ended by CR alone is not searched again for every line.
  const uint32_t at = static_cast<uint32_t>(from - block_.get());
  // A kept index below the search start is a line feed already passed, so it is looked up again.
  // The value length_ means none is left and is never below the start, so it prevents a new search
  // until the next block.
  if (nextLf_ < at || nextLf_ == kUnknown) {
    const void *lf = std::memchr(from, '\n', length_ - at);
    nextLf_ = lf ? static_cast<uint32_t>(static_cast<const char *>(lf) - block_.get()) : length_;
  }
  const char *end = block_.get() + nextLf_;
  if (end > stop) end = stop;
  const void *cr = std::memchr(from, '\r', static_cast<size_t>(end - from));
  return cr ? static_cast<const char *>(cr) : end;
}

std::string_view LineReader::wholeLines() {
  if (!atLineStart_ || !fill()) return {};
  const char *const begin = block_.get() + index_;
  const char *const limit = block_.get() + length_;
  // A '-' after a line end begins a line that may be a section line; the
  // lines of a body seldom begin with one, and Base64 has none at all.
  const char *stop = limit;
  for (const char *p = begin; p < limit;) {
    const void *dash = std::memchr(p, '-', static_cast<size_t>(limit - p));
    if (!dash) break;
    const char *at = static_cast<const char *>(dash);
    if ((at == begin || at[-1] == '\n' || at[-1] == '\r') && (at + 1 == limit || at[1] == '-')) {
      stop = at;
      break;
    }
    p = at + 1;
  }
  if (stop == begin) return {};
  if (stop == limit) {
    // Up to the last line end that the buffer holds whole.
    const char *end = limit[-1] == '\r' ? limit - 1 : limit;
    while (end > begin && end[-1] != '\n' && end[-1] != '\r') --end;
    stop = end;
  }
  return std::string_view(begin, static_cast<size_t>(stop - begin));
}

bool LineReader::readLine(std::string &line) {
  LineEnd end;
  return readLine(line, end);
}

bool LineReader::readLine(std::string &line, LineEnd &end, size_t limit) {
  std::string_view view;
  const bool got = readLine(view, end, limit);
  line.assign(view);
  return got;
}

bool LineReader::readLine(std::string_view &line, LineEnd &end, size_t limit) {
  line = {};
  end = LineEnd();
  if (!fill()) return false;
  // A line that lies whole in the block is handed out where it stands. One
  // that runs over into the next block, or that ends at the block's end
  // (where the next fill, even atEnd's, would overwrite it), is gathered.
  gathered_.clear();
  const auto finish = [&](std::string_view piece) {
    if (!gathered_.empty() || index_ == length_) {
      gathered_.append(piece);
      line = gathered_;
    } else {
      line = piece;
    }
    return true;
  };
  for (;;) {
    const char *start = block_.get() + index_;
    const size_t room = limit - gathered_.size();
    const size_t available = length_ - index_;
    const char *stop = start + (available < room ? available : room);
    const char *p = findLineEnd(start, stop);
    std::string_view piece(start, static_cast<size_t>(p - start));
    index_ = static_cast<uint32_t>(p - block_.get());
    if (p < stop) {
      const char c = *p;
      ++index_;
      end.bytes[end.length++] = c;
      if (c == '\r') {
        if (index_ == length_) {  // its LF, if any, is in the next block
          gathered_.append(piece);
          piece = {};
        }
        if (fill() && block_[index_] == '\n') {
          ++index_;
          end.bytes[end.length++] = '\n';
        }
      }
      atLineStart_ = true;
      return finish(piece);
    }
    if (gathered_.size() + piece.size() >= limit) {
      atLineStart_ = false;
      return finish(piece);
    }
    gathered_.append(piece);
    if (!fill()) {  // last line without a line end
      atLineStart_ = true;
      return finish({});
    }
  }
}

}  // namespace mimvola
