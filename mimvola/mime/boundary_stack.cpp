#include "boundary_stack.h"

#include "text.h"

namespace mimvola {

LineClass BoundaryStack::classify(std::string_view line) const {
  if (line.size() < 2 || line[0] != '-' || line[1] != '-' || line.size() >= kBodyPiece) return {};
  size_t length = line.size();
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t')) --length;
  for (size_t level = lines_.size(); level-- > 0;) {
    const std::string &boundary = lines_[level];
    const size_t n = boundary.size();
    if (length != n && length != n + 2) continue;
    if (!SameNoCase(line.data(), boundary.data(), n)) continue;
    if (length == n) return {LineKind::kOpener, level};
    if (line[n] == '-' && line[n + 1] == '-') return {LineKind::kCloser, level};
  }
  return {};
}

}  // namespace mimvola
