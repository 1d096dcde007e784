// Base64 with the standard alphabet and '=' padding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes 4 characters per 3 bytes of in (or part thereof) and a NUL; len < 0
// takes the length of the text in. out must hold 4 * ceil(len / 3) + 1 bytes.
void Base64(char *out, const char *in, int len);

// Decodes in up to its first character outside the alphabet ('=', a line
// break, a blank, the end) into out followed by a NUL; returns the bytes
// decoded. out must hold 3 bytes per 4 characters of in (or part) plus 1.
int UnBase64(char *out, const char *in);

namespace mimvola {

// Value of an alphabet character, or -1.
int Base64Value(unsigned char c);

// Decodes a Base64 body fed in pieces of any size: a quantum split between
// two pieces (or two lines) decodes as if it had come whole. Characters
// outside the alphabet are skipped; '=' ends the quantum it stands in.
class Base64StreamDecoder {
 public:
  // Appends the bytes that the text completes to out.
  void feed(const char *text, size_t length, std::string &out);
  // Flushes a quantum cut short by the end of the body: one or two
  // characters give one byte, three give two.
  void finish(std::string &out);

 private:
  // Each decodes [p, end) to out and returns where its bytes end.
  char *decodeLines(const unsigned char *p, const unsigned char *end, char *out);
  char *decode(const unsigned char *p, const unsigned char *end, char *out);
  char *emit(char *out);
  uint32_t values_[4] = {0, 0, 0, 0};
  int count_ = 0;
};

}  // namespace mimvola
