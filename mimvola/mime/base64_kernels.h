// The loops that decode runs of whole Base64 quanta: plain code, and SIMD
// ones (SSSE3, AVX2) chosen at run time where the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mimvola {

enum class Base64Kernel { kPlain, kSsse3, kAvx2 };

// The kernels this processor can run, plain first, fastest last.
std::vector<Base64Kernel> Base64KernelsAvailable();
// "plain", "SSSE3" or "AVX2".
const char *Base64KernelName(Base64Kernel kernel);
// The kernel every decoder uses: at first the fastest available.
Base64Kernel CurrentBase64Kernel();
// Makes every decoder of the process use kernel (one of the available;
// tests run each in turn); returns the one used before.
Base64Kernel UseBase64Kernel(Base64Kernel kernel);

namespace detail {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// For each position in a quantum, every byte's six bits already shifted to
// their place in the quantum's 24; outside the alphabet (NUL included, so
// that a lookup also stops at a terminator) kBad, so that the OR of a
// quantum's four entries is its bits, or has kBad set.
constexpr uint32_t kBad = 0x80000000u;
struct QuantumTables {
  uint32_t at[4][256];
  constexpr QuantumTables() : at() {
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 256; ++c) at[k][c] = kBad;
    for (uint32_t value = 0; value < 64; ++value)
      for (int k = 0; k < 4; ++k) at[k][static_cast<unsigned char>(kAlphabet[value])] = value << (18 - 6 * k);
  }
};
inline constexpr QuantumTables kQuantum;

// Decodes whole quanta of four alphabet characters from text[0, length)
// into out, stopping before the first quantum that holds anything else.
// Returns the characters consumed; out receives exactly 3 bytes per 4 of
// them (no more is written).
size_t DecodeQuanta(const unsigned char *text, size_t length, char *out);

// Decodes lines of exactly width alphabet characters (a multiple of 4),
// each ended by LF or CR LF, from text[0, length) into out, stopping at the
// start of the first line that is not one or whose end the text does not
// hold. Returns the characters consumed, line ends included, and sets
// *written to the bytes that they give. Writes at most 3 bytes per 4
// characters of the text; past *written, scratch.
size_t DecodeLines(const unsigned char *text, size_t length, size_t width, char *out, size_t *written);
}  // namespace detail

}  // namespace mimvola
