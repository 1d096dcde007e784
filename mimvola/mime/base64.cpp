#include "base64.h"

#include <cstring>

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

namespace mimvola {

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void Base64StreamDecoder::emit(std::string &out) {
  const uint32_t *v = values_;
  // The bytes a quantum of count_ characters carries; one lone character
  // still gives its six bits as a byte, as the one-line decoder does.
  const int bytes = count_ == 4 ? 3 : count_ == 3 ? 2 : 1;
  const char b[3] = {static_cast<char>((v[0] << 2) | (v[1] >> 4)), static_cast<char>((v[1] << 4) | (v[2] >> 2)),
                     static_cast<char>((v[2] << 6) | v[3])};
  out.append(b, bytes);
  values_[0] = values_[1] = values_[2] = values_[3] = 0;
  count_ = 0;
}

void Base64StreamDecoder::feed(const char *text, size_t length, std::string &out) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '=') {
      if (count_ > 0) emit(out);
      continue;
    }
    const int value = Base64Value(c);
    if (value < 0) continue;
    values_[count_++] = static_cast<uint32_t>(value);
    if (count_ == 4) emit(out);
  }
}

void Base64StreamDecoder::finish(std::string &out) {
  if (count_ > 0) emit(out);
}

}  // namespace mimvola

void Base64(char *out, const char *in, int len) {
  if (len < 0) len = static_cast<int>(std::strlen(in));
  const unsigned char *bytes = reinterpret_cast<const unsigned char *>(in);
  char *p = out;
  for (int i = 0; i < len; i += 3) {
    const int left = len - i;
    const unsigned b0 = bytes[i];
    const unsigned b1 = left > 1 ? bytes[i + 1] : 0;
    const unsigned b2 = left > 2 ? bytes[i + 2] : 0;
    *p++ = kAlphabet[b0 >> 2];
    *p++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    if (left > 1) *p++ = kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    if (left > 2) *p++ = kAlphabet[b2 & 63];
  }
  while ((p - out) % 4 != 0) *p++ = '=';
  *p = '\0';
}

int UnBase64(char *out, const char *in) {
  out[0] = '\0';
  int written = 0;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(in);
  for (;;) {
    // A character past the end of the text counts as missing; stop looking
    // at the terminator so that nothing behind it is read.
    int v[4];
    int present = 0;
    for (int k = 0; k < 4; ++k) {
      v[k] = present == k && p[k] != '\0' ? mimvola::Base64Value(p[k]) : -1;
      if (v[k] >= 0 && present == k) ++present;
    }
    if (v[0] < 0) break;
    const unsigned c0 = v[0], c1 = v[1] < 0 ? 0 : v[1], c2 = v[2] < 0 ? 0 : v[2], c3 = v[3] < 0 ? 0 : v[3];
    out[written] = static_cast<char>((c0 << 2) | (c1 >> 4));
    out[written + 1] = static_cast<char>((c1 << 4) | (c2 >> 2));
    out[written + 2] = static_cast<char>((c2 << 6) | c3);
    if (v[1] < 0 || v[2] < 0) {
      written += 1;
      break;
    }
    if (v[3] < 0) {
      written += 2;
      break;
    }
    written += 3;
    p += 4;
  }
  out[written] = '\0';
  return written;
}
