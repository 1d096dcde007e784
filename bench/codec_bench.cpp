// Base64 and MD5 against OpenSSL: UnBase64 and the streaming decoder against
// EVP_DecodeBlock, Base64 against EVP_EncodeBlock, zvrig's MD5 against MD5.
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base64.h"
#include "benches.h"
#include "md5.h"

namespace bench {

namespace {

// Volatile, so each store into it must happen and the compiler cannot drop a timed call whose
// result nothing else reads.
volatile unsigned char gSink;

// The length is also the seed, so a given size yields the same bytes in every round and on every
// start of the driver. Each draw gives 32 bits, of which the cast keeps the low eight.
std::string RandomBytes(size_t length) {
  std::mt19937 random(static_cast<unsigned>(length));
  std::string bytes(length, '\0');
  for (char &c : bytes) c = static_cast<char>(random());
  return bytes;
}

// The shifts round down, so 1536 would show as "1 KiB"; the sizes passed below are exact in their
// unit.
std::string SizeName(size_t bytes) {
  if (bytes >= (1u << 20)) return std::to_string(bytes >> 20) + " MiB";
  if (bytes >= 1024) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " B";
}

std::string Encoded(const std::string &bytes) {
  // Four characters for each started group of three bytes, plus one spare that is cut off again
  // below: 1024 bytes make 342 groups, so 1368 characters in a buffer of 1369.
  std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  Base64(&text[0], bytes.data(), static_cast<int>(bytes.size()));
  text.resize(text.size() - 1);
  return text;
}

// Both sides must agree before either is timed.
bool SameDecoding(const std::string &bytes, const std::string &text) {
  std::vector<unsigned char> theirs(text.size());
  // The count is a multiple of three: for 1024 bytes the text ends in two '=' and this returns
  // 1026, from which the padding is taken off before comparing.
  const int n = EVP_DecodeBlock(theirs.data(), reinterpret_cast<const unsigned char *>(text.data()),
                                static_cast<int>(text.size()));
  // EVP_DecodeBlock counts the bytes of the padding too.
  const size_t pad = text.size() >= 2 ? (text[text.size() - 1] == '=') + (text[text.size() - 2] == '=') : 0;
  std::vector<char> ours(text.size() + 4);
  const int m = UnBase64(ours.data(), text.c_str());
  // The sign is tested first, because a negative n cast to size_t would turn into a huge length.
  // The sizes must match before memcmp may read that many bytes.
  return n >= 0 && static_cast<size_t>(n) - pad == bytes.size() && static_cast<size_t>(m) == bytes.size() &&
         std::memcmp(theirs.data(), bytes.data(), bytes.size()) == 0 &&
         std::memcmp(ours.data(), bytes.data(), bytes.size()) == 0;
}

void Base64Rows(const Settings &settings, size_t size) {
  // Shared by the runs of every side; each round's child has its own copy.
  static std::string bytes, text;
  // Static storage lets the lambdas below use these buffers without capturing anything.
  static std::vector<char> out;
  static std::string streamed;
  bytes = RandomBytes(size);
  text = Encoded(bytes);
  if (!SameDecoding(bytes, text)) {
    std::printf("Base64 %s: the two decoders disagree\n", SizeName(size).c_str());
    return;
  }
  // Allocated before the rounds fork, so no run pays for growing it. It serves as the target for
  // decoding and also for encoding, where the text is the longer of the two.
  out.assign(text.size() + 4, 0);
  // Copied into the three decoding workloads below, each with its own goal. It can report success
  // without a check because SameDecoding has already compared its output for this very text.
  const Side openSslDecode{"EVP_DecodeBlock", [] {
                             gSink = static_cast<unsigned char>(
                                 EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                                 reinterpret_cast<const unsigned char *>(text.data()),
                                                 static_cast<int>(text.size())));
                             return true;
                           }};
  const std::string name = SizeName(size);
  Measure({"UnBase64 " + name, double(size),
           {"UnBase64", [] {
              gSink = static_cast<unsigned char>(UnBase64(out.data(), text.c_str()));
              return true;
            }},
           {{openSslDecode, 2.0}}},
          settings);
  Measure({"stream decoder, one piece " + name, double(size),
           {"stream", [] {
              // A new decoder for each run, so no state carries over. The length is compared only
              // after finish, which is handed the same output string.
              mimvola::Base64StreamDecoder decoder;
              streamed.clear();
              decoder.feed(text.data(), text.size(), streamed);
              decoder.finish(streamed);
              return streamed.size() == bytes.size();
            }},
           {{openSslDecode, 2.0}}},
          settings);
  // As the parser feeds it: one 76-character line at a time into the
  // line's own buffer.
  Measure({"stream decoder, 76-char lines " + name, double(size),
           {"stream lines", [] {
              mimvola::Base64StreamDecoder decoder;
              size_t total = 0;
              // The last piece may be shorter: 64 KiB encode to 87384 characters, which is 1149
              // pieces of 76 and one of 60.
              for (size_t at = 0; at < text.size(); at += 76) {
                streamed.clear();
                decoder.feed(text.data() + at, std::min<size_t>(76, text.size() - at), streamed);
                // Gathering the pieces in one buffer is part of the timed work, so this row also
                // pays for a copy per line.
                std::memcpy(out.data() + total, streamed.data(), streamed.size());
                total += streamed.size();
              }
              streamed.clear();
              decoder.finish(streamed);
              return total + streamed.size() == bytes.size();
            }},
           {{openSslDecode, 1.0}}},
          settings);
  // Speed counts the bytes going in, not the characters coming out, so encoding and decoding rows
  // share one unit.
  Measure({"Base64 encode " + name, double(size),
           {"Base64", [] {
              Base64(out.data(), bytes.data(), static_cast<int>(bytes.size()));
              gSink = static_cast<unsigned char>(out[0]);
              return true;
            }},
           {{{"EVP_EncodeBlock", [] {
              gSink = static_cast<unsigned char>(
                  EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                  reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size())));
              return true;
            }},
             1.0}}},
          settings);
  // Given back, so that the rounds of later groups start small.
  for (std::string *held : {&bytes, &text, &streamed}) std::string().swap(*held);
  // Clearing would keep the capacity; the swap hands the storage to a temporary that frees it at
  // once.
  std::vector<char>().swap(out);
}

void Md5Row(const Settings &settings, size_t size) {
  static std::string bytes;
  bytes = RandomBytes(size);
  uint8_t ours[16], theirs[16];
  // The length is narrowed to 32 bits, which the largest size used here, 16 MiB, fits easily.
  zvrig::MD5Digest(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<uint32_t>(size), ours);
  MD5(reinterpret_cast<const unsigned char *>(bytes.data()), size, theirs);
  if (std::memcmp(ours, theirs, 16) != 0) {
    std::printf("MD5 %s: the digests differ\n", SizeName(size).c_str());
    return;
  }
  // The goal of 0.95 accepts a median speed up to five percent below OpenSSL's.
  Measure({"MD5 " + SizeName(size), double(size),
           {"MD5Digest", [] {
              uint8_t digest[16];
              zvrig::MD5Digest(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                               digest);
              gSink = digest[0];
              return true;
            }},
           {{{"MD5", [] {
              unsigned char digest[16];
              MD5(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), digest);
              gSink = digest[0];
              return true;
            }},
             0.95}}},
          settings);
  std::string().swap(bytes);
}

}  // namespace

void RunCodecBenches(const Settings &settings) {
  PrintHeader("Base64 against OpenSSL (MB/s of decoded bytes)");
  // Each of these sizes leaves a remainder of 1 when divided by 3, so every text measured ends in
  // "==".
  for (size_t size : {size_t(1) << 10, size_t(64) << 10, size_t(16) << 20}) Base64Rows(settings, size);
  PrintHeader("MD5 against OpenSSL (MB/s)");
  // 64 bytes fill exactly one MD5 block and the padding adds a second, so the smallest row hashes
  // twice its data.
  for (size_t size : {size_t(64), size_t(16) << 10, size_t(16) << 20}) Md5Row(settings, size);
}

}  // namespace bench
