// The loops that decode whole quoted-printable lines: plain code, SSE2
// (x86-64) and AVX-512 (with VBMI's byte permutes and VBMI2's compress),
// chosen at run time where the processor has them.
#pragma once

#include <cstdint>
#include <vector>

namespace mimvola {

enum class QuotedPrintableKernel { kPlain, kSse2, kAvx512 };

// The kernels this processor can run, plain first, fastest last.
std::vector<QuotedPrintableKernel> QuotedPrintableKernelsAvailable();
// "plain", "SSE2" or "AVX512".
const char *QuotedPrintableKernelName(QuotedPrintableKernel kernel);
// The kernel every decoder uses: at first the fastest available.
QuotedPrintableKernel CurrentQuotedPrintableKernel();
// Makes every decoder of the process use kernel (one of the available;
// tests run each in turn); returns the one used before.
QuotedPrintableKernel UseQuotedPrintableKernel(QuotedPrintableKernel kernel);

// '0'-'9', 'A'-'F', 'a'-'f' give their value; any other character 0.
int HexDigitValue(char c);

namespace detail {

// The value of every hexadecimal digit; 0 for any other character.
struct HexTable {
  uint8_t value[256];
  constexpr HexTable() : value() {
    for (int c = '0'; c <= '9'; ++c) value[c] = static_cast<uint8_t>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) value[c] = static_cast<uint8_t>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) value[c] = static_cast<uint8_t>(c - 'a' + 10);
  }
};
inline constexpr HexTable kHex;
inline int HexValue(char c) { return kHex.value[static_cast<unsigned char>(c)]; }

// Copies the text from p up to its next '=' or its end to out; returns
// where it stopped and moves out on. Never stores past the text's length
// from where out stood.
const char *CopyQuotedPrintableText(const char *p, const char *end, char *&out);

// Decodes whole lines [p, end) with the kernel in use, each with its line
// end (CR, LF or CR LF), into out, moving it on: "=XY" gives its byte, a
// '=' before a line end is a soft break, a '=' and one digit before it the
// digit times 16, every other line end a LF. Stores at most end - p bytes.
void DecodeQuotedPrintableLines(const char *p, const char *end, char *&out);

}  // namespace detail

}  // namespace mimvola
