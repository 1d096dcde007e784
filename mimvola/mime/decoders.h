// Body decoders that keep their state between the pieces they are fed, so
// that an escape or a quantum split between two pieces decodes whole.
#pragma once

#include <cstddef>
#include <string>

#include "quoted_printable_kernels.h"

namespace mimvola {

// Quoted-printable, one line at a time: feed the line's text (in as many
// pieces as it comes), then endLine. "=XY" gives the byte 16*X+Y; a '=' that
// ends the line is a soft break (no LF); a '=' with one character after it
// at the line's end gives that digit times 16; every other line ends in LF.
class QuotedPrintableDecoder {
 public:
  void feed(const char *text, size_t length, std::string &out);
  void endLine(std::string &out);
  // Whole lines at once, each with its line end (CR, LF or CR LF, a pair
  // never split from its LF at the text's end), from the start of a line:
  // the same as feeding each line's text and ending it.
  void feedLines(const char *text, size_t length, std::string &out);

 private:
  int state_ = 0;  // 0 plain, 1 after '=', 2 after '=' and one digit
  char first_ = 0;
};

}  // namespace mimvola
