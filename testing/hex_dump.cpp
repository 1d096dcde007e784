/*
 * Converts between bytes and text, two hex digits a byte with no separators. BytesOfHex takes only
 * the lower-case form that HexOf writes.
 */
#include "hex_dump.h"

#include <cstdio>

std::string HexOf(const void *data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  const auto *p = static_cast<const uint8_t *>(data);
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) text += {digits[p[i] >> 4], digits[p[i] & 15]};
  return text;
}

std::string HexOf(const std::string &bytes) { return HexOf(bytes.data(), bytes.size()); }

std::vector<uint8_t> BytesOfHex(const std::string &hex) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<uint8_t> bytes;
  if (hex.size() % 2) return {};
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = value(hex[i]), low = value(hex[i + 1]);
    // One bad digit discards the bytes decoded so far, so the result is never partial; empty input
    // gives the same empty vector.
    if (high < 0 || low < 0) return {};
    bytes.push_back(uint8_t(high << 4 | low));
  }
  return bytes;
}

std::string EscapedText(const std::string &bytes) {
  std::string out;
  // Unsigned, so that a byte such as 0xE9 prints as \xe9 and is not sign-extended to a negative
  // int.
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += char(c);
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  return out;
}
