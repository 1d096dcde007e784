#include "repeat_text.h"

std::string Repeat(const std::string &text, int n) {
  std::string out;
  if (n > 0) out.reserve(text.size() * static_cast<size_t>(n));
  while (n-- > 0) out += text;
  return out;
}
