// Base64 and quoted-printable: what is encoded decodes back, the streaming
// decoders give the same bytes whatever pieces they are fed in, and the
// one-shot routines stay inside the output sizes their callers allocate.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base64.h"
#include "base64_kernels.h"
#include "decoders.h"
#include "fuzz_check.h"
#include "line_reader.h"

namespace {

// A heap copy with a terminator and nothing after it, so that a read past
// the terminator is caught.
std::unique_ptr<char[]> Terminated(const std::string &text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// Piece lengths for one feed: 0 is a piece of its own, as a reader that got
// nothing would feed.
std::vector<size_t> Pieces(FuzzedDataProvider &input, size_t total) {
  std::vector<size_t> pieces;
  size_t left = total;
  while (left > 0) {
    const size_t piece = input.remaining_bytes() ? input.ConsumeIntegralInRange<size_t>(0, left) : left;
    pieces.push_back(piece);
    left -= piece;
  }
  return pieces;
}

std::string Base64Encoded(const std::string &bytes) {
  const size_t bound = 4 * ((bytes.size() + 2) / 3) + 1;
  std::unique_ptr<char[]> out(new char[bound]);
  Base64(out.get(), bytes.data(), static_cast<int>(bytes.size()));
  const std::string text(out.get());
  ZV_FUZZ_CHECK(text.size() == bound - 1, "Base64 wrote %zu characters for %zu bytes", text.size(), bytes.size());
  return text;
}

// UnBase64 into exactly the room it asks for: 3 bytes for every 4 characters
// (or part) of the alphabet run it decodes, and the terminator.
std::string UnBase64Exact(const std::string &text) {
  size_t run = 0;
  while (run < text.size() && mimvola::Base64Value(static_cast<unsigned char>(text[run])) >= 0) ++run;
  const size_t bound = 3 * ((run + 3) / 4) + 1;
  std::unique_ptr<char[]> out(new char[bound]);
  const auto in = Terminated(text);
  const int got = UnBase64(out.get(), in.get());
  ZV_FUZZ_CHECK(got >= 0 && size_t(got) < bound, "UnBase64 gave %d bytes, room %zu", got, bound);
  ZV_FUZZ_CHECK(out[got] == '\0', "UnBase64 left its output unterminated");
  return std::string(out.get(), got);
}

std::string StreamBase64(const std::string &text, const std::vector<size_t> &pieces) {
  mimvola::Base64StreamDecoder decoder;
  std::string out;
  size_t at = 0;
  for (size_t piece : pieces) {
    decoder.feed(text.data() + at, piece, out);
    at += piece;
  }
  decoder.finish(out);
  return out;
}

// Quoted-printable as the decoder reads it: lines without their LF, each
// fed in pieces and ended.
std::string StreamQuotedPrintable(const std::vector<std::string> &lines, FuzzedDataProvider &input) {
  mimvola::QuotedPrintableDecoder decoder;
  std::string out;
  for (const std::string &line : lines) {
    size_t at = 0;
    for (size_t piece : Pieces(input, line.size())) {
      decoder.feed(line.data() + at, piece, out);
      at += piece;
    }
    decoder.endLine(out);
  }
  return out;
}

// Every byte that is not a plain printable character as "=XY", a soft break
// every 76 characters and at the end (where the bytes end without a LF).
std::vector<std::string> QuotedPrintableLines(const std::string &bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::vector<std::string> lines(1);
  for (unsigned char c : bytes) {
    if (c == '\n') {
      lines.emplace_back();
      continue;
    }
    if (lines.back().size() >= 76) {
      lines.back() += '=';
      lines.emplace_back();
    }
    if (c >= 33 && c <= 126 && c != '=') {
      lines.back() += static_cast<char>(c);
    } else {
      lines.back() += '=';
      lines.back() += kHex[c >> 4];
      lines.back() += kHex[c & 15];
    }
  }
  lines.back() += '=';
  return lines;
}

// Whole lines with their ends (CR, LF or CR LF) decoded at once, on every
// kernel this processor has, and line by line as the line reader splits
// them; the fastest kernel is left in use.
void CheckQuotedPrintableWholeLines(std::string text) {
  if (text.empty() || (text.back() != '\n' && text.back() != '\r')) text += '\n';
  mimvola::MemorySource source(text);
  mimvola::LineReader reader(source);
  mimvola::QuotedPrintableDecoder oneByOne;
  std::string line, expected;
  while (reader.readLine(line)) {
    oneByOne.feed(line.data(), line.size(), expected);
    oneByOne.endLine(expected);
  }
  const mimvola::QuotedPrintableKernel fastest = mimvola::CurrentQuotedPrintableKernel();
  for (mimvola::QuotedPrintableKernel kernel : mimvola::QuotedPrintableKernelsAvailable()) {
    mimvola::UseQuotedPrintableKernel(kernel);
    mimvola::QuotedPrintableDecoder together;
    std::string decoded;
    together.feedLines(text.data(), text.size(), decoded);
    ZV_FUZZ_CHECK(decoded == expected, "%s quoted-printable whole lines decode unlike line by line (%zu bytes)",
                  mimvola::QuotedPrintableKernelName(kernel), text.size());
  }
  mimvola::UseQuotedPrintableKernel(fastest);
}

std::vector<std::string> SplitLines(const std::string &text) {
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string bytes = input.ConsumeRandomLengthString(4096);

  // Base64: encoded, then decoded by both decoders.
  const std::string encoded = Base64Encoded(bytes);
  ZV_FUZZ_CHECK(UnBase64Exact(encoded) == bytes, "UnBase64(Base64(x)) differs from x (%zu bytes)", bytes.size());
  ZV_FUZZ_CHECK(StreamBase64(encoded, Pieces(input, encoded.size())) == bytes,
                "the stream decoder fed Base64(x) in pieces differs from x (%zu bytes)", bytes.size());

  // Outside text: the stream decoder gives in pieces what it gives whole.
  const std::string text = input.ConsumeRandomLengthString(4096);
  const std::string whole = StreamBase64(text, {text.size()});
  ZV_FUZZ_CHECK(StreamBase64(text, Pieces(input, text.size())) == whole,
                "the Base64 stream decoder depends on how the text is cut");
  ZV_FUZZ_CHECK(whole.size() <= 3 * ((text.size() + 3) / 4) + text.size(), "Base64 stream gave too much");
  UnBase64Exact(text);

  // Every kernel this processor has decodes both texts as the plain one;
  // the fastest is left in use, as in the library.
  const std::vector<mimvola::Base64Kernel> kernels = mimvola::Base64KernelsAvailable();
  const mimvola::Base64Kernel fastest = mimvola::UseBase64Kernel(mimvola::Base64Kernel::kPlain);
  const std::string plainWhole = StreamBase64(text, {text.size()}), plainUnBase64 = UnBase64Exact(text);
  for (mimvola::Base64Kernel kernel : kernels) {
    mimvola::UseBase64Kernel(kernel);
    const char *name = mimvola::Base64KernelName(kernel);
    ZV_FUZZ_CHECK(StreamBase64(text, {text.size()}) == plainWhole, "the %s stream decoder differs from plain", name);
    ZV_FUZZ_CHECK(UnBase64Exact(text) == plainUnBase64, "%s UnBase64 differs from plain", name);
    ZV_FUZZ_CHECK(UnBase64Exact(encoded) == bytes, "%s UnBase64(Base64(x)) differs from x", name);
  }
  mimvola::UseBase64Kernel(fastest);

  // Quoted-printable: encoded bytes decode back; outside lines decode the
  // same in pieces as whole, at most one byte per character and a LF a line.
  ZV_FUZZ_CHECK(StreamQuotedPrintable(QuotedPrintableLines(bytes), input) == bytes,
                "quoted-printable decode(encode(x)) differs from x (%zu bytes)", bytes.size());
  const std::vector<std::string> lines = SplitLines(text);
  FuzzedDataProvider wholeLines(nullptr, 0);
  const std::string decoded = StreamQuotedPrintable(lines, wholeLines);
  ZV_FUZZ_CHECK(StreamQuotedPrintable(lines, input) == decoded,
                "the quoted-printable decoder depends on how a line is cut");
  ZV_FUZZ_CHECK(decoded.size() <= text.size() + 1, "quoted-printable gave %zu bytes for %zu", decoded.size(),
                text.size());
  CheckQuotedPrintableWholeLines(text);
  return 0;
}
