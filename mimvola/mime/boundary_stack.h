// The boundary lines of the multiparts a parse is inside, and what a line of
// the message is to them: an ordinary line, or the line that opens or closes
// a section of one of them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mimvola {

// Body lines are read in pieces of at most this many bytes, so that memory
// stays flat whatever a message holds. A line that fills a piece is never a
// section line: it cannot be seen whole.
constexpr size_t kBodyPiece = 1 << 16;

enum class LineKind { kOrdinary, kOpener, kCloser };

struct LineClass {
  LineKind kind = LineKind::kOrdinary;
  size_t level = 0;  // the multipart's place in the stack, the outermost 0
  bool isSectionLine() const { return kind != LineKind::kOrdinary; }
};

class BoundaryStack {
 public:
  // line: "--" and the boundary.
  void push(std::string line) { lines_.push_back(std::move(line)); }
  void pop() { lines_.pop_back(); }
  size_t size() const { return lines_.size(); }
  // Outermost first.
  const std::vector<std::string> &lines() const { return lines_; }

  // A section line is a boundary line, optionally "--" (the closing line),
  // then nothing but blanks and TABs (transport padding); the boundary's
  // case is ignored. Where boundaries repeat, the innermost multipart's
  // line it is. Any other line, one that merely begins with a boundary
  // line too, is ordinary.
  LineClass classify(std::string_view line) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace mimvola
