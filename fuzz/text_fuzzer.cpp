// The core routines that take outside text: dates and times, header lines,
// addresses, paths, strings, host texts and URL codes. The first byte picks
// the routine; the texts are heap copies with nothing behind their
// terminator, and every output buffer is exactly as large as the routine's
// callers make it, so that a read or write past either is caught.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core_util.h"
#include "fuzz_check.h"
#include "host_util.h"
#include "mail_header.h"
#include "path_util.h"
#include "rfc822_date.h"
#include "string_util.h"
#include "time_util.h"

namespace {

// A NUL-terminated heap copy; room can make the block larger than the text
// (a caller's MAX_PATH buffer holding a shorter path).
class Text {
 public:
  // A text of 3 characters takes 4 bytes, or MAX_PATH bytes when room is MAX_PATH. NULs inside the
  // text are copied too, so a C routine sees the part before the first one.
  explicit Text(const std::string &text, size_t room = 0)
      : size_(std::max(room, text.size() + 1)), bytes_(new char[size_]) {
    // The filler is not zero, so the room behind the terminator cannot pass for a second
    // terminator.
    std::memset(bytes_.get(), 0x5A, size_);
    std::memcpy(bytes_.get(), text.c_str(), text.size() + 1);
  }
  char *get() { return bytes_.get(); }
  size_t size() const { return size_; }

 private:
  // Must stay declared before bytes_: members are initialized in declaration order, and the
  // allocation reads size_.
  size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// An output buffer of exactly size bytes.
struct Buffer {
  // Filled with a nonzero byte, so that a zero found later by CheckTerminated was written by the
  // routine and not left over from the allocation.
  explicit Buffer(size_t size) : bytes(new char[size]) { std::memset(bytes.get(), 0x5A, size); }
  char *get() { return bytes.get(); }
  std::unique_ptr<char[]> bytes;
};

// One decoded fuzz input, shared by all routines: a is the main text, b a second text, separator
// set or raw bytes, and number serves as flags, sizes and codes through masks and remainders.
struct Input {
  std::string a, b;
  int32_t number;
  FILETIME time;
};

// The search stops at size bytes, so a missing terminator is reported here instead of being read
// past.
void CheckTerminated(const char *buffer, size_t size, const char *routine) {
  ZV_FUZZ_CHECK(std::memchr(buffer, 0, size) != nullptr, "%s left its buffer unterminated", routine);
}

// The path text a caller's MAX_PATH buffer can hold.
std::string Fitting(const std::string &path) { return path.substr(0, MAX_PATH - 1); }

// Each Text temporary lives until the end of its full expression, so the pointer stays valid for
// the call and the next call starts from a fresh copy.
void Dates(Input &in) {
  FILETIME parsed = {};
  ParseRfc822Date(&parsed, Text(in.a).get());
  ParseMboxDate(&parsed, Text(in.a).get());
  ZoneMinutes(Text(in.a).get());
  MboxDateText(parsed);
  MboxDateText(in.time);
  Buffer out(40);
  Rfc822FileTimeText(in.time, out.get(), in.number & 1);
  CheckTerminated(out.get(), 40, "Rfc822FileTimeText");
  SYSTEMTIME fields;
  // The fields are raw bytes of b, so months or hours far out of range occur. With 10 bytes in b,
  // the first five 16-bit fields are set and the last three become zero.
  std::memcpy(&fields, in.b.data(), std::min(in.b.size(), sizeof fields));
  if (in.b.size() < sizeof fields) std::memset(reinterpret_cast<char *>(&fields) + in.b.size(), 0, sizeof fields - in.b.size());
  Rfc822DateTimeText(fields, out.get());
  Rfc822DateText(&fields, out.get());
  CheckTerminated(out.get(), 40, "Rfc822DateText");
}

void Times(Input &in) {
  SYSTEMTIME fields;
  ParseTimestamp(&fields, Text(in.a).get());
  TimestampToFileTime(Text(in.a).get());
  ParseFileTimeHex(Text(in.a).get());
  ParseHex(Text(in.a).get());
  ParseHexSigned(Text(in.a).get());
  FileTimeHexText(&in.time);
  ElapsedText(in.number, in.number & 1);
  FileTimeDays(in.time);
  DayOfYearOf(fields);
  // The remainder keeps the sign of number, so this argument runs from -6 to 6: -8 gives -1.
  WeekNumberOf(fields, in.number % 7);
}

// Date and time pictures from outside: the locale texts of now.
void Pictures(Input &in) {
  Text picture(in.a);
  DateText(picture.get());
  TimeText(picture.get());
  DateTimeText(picture.get(), Text(in.b).get());
  ClockText(in.number & 1, picture.get());
  ClockTextMs(in.number & 1, in.number & 2, picture.get());
  // Between 1 and 64, for negative numbers too (-1 gives 64), so the buffer is never empty.
  const int size = 1 + (in.number & 63);
  Buffer out(size);
  CopyDateNow(out.get(), size, picture.get());
  CopyTimeNow(out.get(), size, picture.get());
  Buffer date(30);
  CopyDateText(date.get(), picture.get());
  CheckTerminated(date.get(), 30, "CopyDateText");
}

void HeaderLines(Input &in) {
  HeaderCounts counts = {};
  // All three tests and the CountHeaderLine call below share one counts record, so later calls
  // start from what earlier ones counted.
  for (const auto test : {HasFromAndDate, HasAddresseeFromAndDate, HasToAndOrigin}) test(&counts, Text(in.a).get());
  CountHeaderLine(&counts, Text(in.a).get());
  // A line held as a view ends at its first NUL, as its text does.
  const int named = HeaderFieldNameLength(Text(in.a).get());
  // The view spans the whole of a, including NULs and what follows them: for "ab", NUL, "cd" it
  // has 5 characters where the text has 2, and both calls must still agree.
  ZV_FUZZ_CHECK(HeaderFieldNameLength(std::string_view(in.a)) == named, "field name %d as text, %d as a view", named,
                HeaderFieldNameLength(std::string_view(in.a)));
  IsMessageText(Text(in.a).get());
  // The mask gives modes 0 to 3; 3 stands for the "any other" case.
  IsMessageTextEx(Text(in.a).get(), in.number & 3);
  ParameterValue(Text(in.a).get(), Text(in.b).get());
  // The stream reads the bytes of a in place; the const_cast serves the signature, since mode "rb"
  // does not write. When no stream can be opened, the file test is skipped.
  if (FILE *stream = fmemopen(const_cast<char *>(in.a.data()), in.a.size(), "rb")) {
    IsMessageFileEx(stream, in.number & 1);
    std::fclose(stream);
  }
}

void Addresses(Input &in) {
  // Left uninitialized, so the fields may be checked only after SplitAddress has filled them. The
  // test below looks at the first character rather than the length, because a string starting with
  // NUL is an empty text to the routine.
  AddressParts parts;
  // An empty text leaves the record as it was.
  const bool filled = SplitAddress(Text(in.a).get(), &parts) || in.a.c_str()[0] != '\0';
  if (filled)
    for (const char *field : {parts.address, parts.user, parts.name, parts.domain})
      CheckTerminated(field, 256, "SplitAddress");
  ParseMailbox(Text(in.a).get(), &parts, in.number & 1);
  CompareAddresses(Text(in.a).get(), Text(in.b).get());
  SameAddress(Text(in.a).get(), Text(in.b).get());
  const int size = 1 + (in.number & 511);
  Buffer out(size);
  CleanAddress(out.get(), size, Text(in.a).get());
  CheckTerminated(out.get(), size, "CleanAddress");
  Text angles(in.a);
  UnwrapAngles(angles.get());
}

// These calls share one copy of each text. The std::string forms differ: RelativePath gets a and b
// with any NULs inside, while copy ends at the first NUL of a.
void PathQueries(Input &in) {
  const char *path = in.a.c_str();
  Text text(in.a), other(in.b);
  PathParts parts;
  SplitPath(text.get(), &parts);
  PathDrive(text.get());
  GetPathFileName(text.get(), in.number & 1);
  PathFileTitle(text.get());
  GetPathDirectory(text.get(), in.number & 1);
  PathDirectory(text.get());
  PathDirectoryNoDrive(text.get());
  PathExtension(text.get());
  PathFileName(text.get());
  int dot;
  FindExtensionDot(text.get(), &dot);
  // Bit 1 of number chooses between an extension and a null pointer, so both forms of the call are
  // run.
  MakePathString(text.get(), other.get(), in.number & 2 ? ".x" : nullptr);
  RelativePath(in.a, in.b);
  std::string copy = path;
  AddBackslashString(copy);
  ChangeExtensionString(copy, other.get());
  ExpandPathVariables(text.get());
  FullPathFileName(text.get());
  FullPathDirectory(text.get());
  FullPathExtension(text.get());
}

// Buffer forms: a MAX_PATH buffer for the result, the path as it came.
void PathBuffers(Input &in) {
  // Not cut by Fitting: the source may be longer than MAX_PATH while the result buffer is not, so
  // the routines themselves have to limit what they write.
  Text text(in.a), other(in.b);
  Buffer out(MAX_PATH);
  CopyPathFileName(text.get(), out.get());
  CopyPathFileTitle(text.get(), out.get());
  CopyPathDirectory(text.get(), out.get());
  CopyPathDirectoryNoDrive(text.get(), out.get());
  CopyPathExtension(text.get(), out.get());
  CopyWithBackslash(out.get(), text.get());
  ChangeExtension(out.get(), text.get(), other.get());
  MakePath(out.get(), text.get(), other.get(), in.number & 1 ? "txt" : nullptr);
  PathBelow(text.get(), other.get(), out.get());
  const size_t maximum = 1 + (in.number & 511);
  Buffer cut(maximum);
  CutAtBackslashes(cut.get(), text.get(), maximum);
}

// In-place forms: the path in a caller's MAX_PATH buffer.
void Backslash(Input &in) {
  // Fitting leaves at most 259 characters, which with the terminator fill the 260 bytes exactly.
  // At that length there is no room for another backslash, and the text must still end inside the
  // buffer.
  Text path(Fitting(in.a), MAX_PATH);
  AddBackslash(path.get());
  CheckTerminated(path.get(), MAX_PATH, "AddBackslash");
}

void PathsInPlace(Input &in) {
  const std::string path = Fitting(in.a);
  Text extension(path, MAX_PATH);
  ChangeExtensionInPlace(extension.get(), Text(in.b).get());
  // A fresh copy, independent of the extension change above; ToBackslashes then works on what
  // ToForwardSlashes left.
  Text slashes(path, MAX_PATH);
  ToForwardSlashes(slashes.get());
  ToBackslashes(slashes.get());
  std::vector<char *> positions;
  int count;
  Text components(path);
  SplitPathComponents(components.get(), positions, &count);
}

void Strings(Input &in) {
  const char *set = in.b.c_str();
  StripLineEnd(Text(in.a).get());
  Text text(in.a);
  CutAtAny(text.get(), Text(in.b).get());
  // These routines change the text in place, so each gets its own copy of a. The std::string forms
  // below are chained instead, each working on the result of the one before.
  for (const auto trim : {TrimBlanks, TrimLeadingBlanks, TrimTrailingBlanks, StripQuotes, StripLineEndInPlace,
                          CapitalizeWordsInPlace})
    trim(Text(in.a).get());
  std::string copy = in.a;
  StripLineEndString(copy);
  TrimIsEmpty(copy);
  TrimString(copy);
  CountTokens(Text(in.a).get(), Text(set).get());
  std::string rest = in.a, token;
  // The limit of 64 tokens keeps the run short on long inputs and ends the loop even if TakeToken
  // goes on returning true.
  for (int n = 0; n < 64 && TakeToken(rest, token, set); ++n) {
  }
  // The loop has consumed rest, so it is filled again.
  rest = in.a;
  NextToken(rest, set);
  SplitOffToken(rest, set);
  // The index runs from -15 to 15, so negative token numbers are tried as well.
  GetToken(in.number % 16, Text(in.a).get(), Text(set).get());
  EscapeQuotes(Text(in.a).get(), in.b.empty() ? '\\' : in.b[0]);
  TextBetween(Text(in.a).get(), Text(in.b.substr(0, 2)).get());
  SearchNoCase(Text(in.a).get(), Text(in.b).get());
  StartsWithNoCase(in.a, Text(in.b).get());
  EndsWithNoCase(in.a, Text(in.b).get());
  IsIntegerText(Text(in.a).get());
  CapitalizeWords(Text(in.a).get(), in.number & 1);
  const std::string encoded = EncodeNameDots(Text(in.a).get());
  DecodeNameDots(Text(encoded).get());
  BlanksToDots(Text(in.a).get());
  for (const auto map : {EncodeNameDotsInPlace, DecodeNameDotsInPlace, BlanksToDotsInPlace}) map(Text(in.a).get());
}

void Copies(Input &in) {
  const int size = 1 + (in.number & 511);
  Buffer line(size);
  CopyLine(line.get(), size, Text(in.a).get());
  CheckTerminated(line.get(), size, "CopyLine");
  CopyLineEnd(line.get(), size, Text(in.a).get());
  CheckTerminated(line.get(), size, "CopyLineEnd");
  // Here n counts characters without the terminator, hence the extra byte: n = 0 gives a buffer of
  // 1 byte that must hold just the NUL.
  const size_t n = in.number & 511;
  Buffer bounded(n + 1);
  CopyBounded(bounded.get(), Text(in.a).get(), n);
  CheckTerminated(bounded.get(), n + 1, "CopyBounded");
}

void HostTexts(Input &in) {
  // The routine reads four raw bytes and no terminator, so shorter texts are left out.
  if (in.a.size() >= 4) DottedAddressText(reinterpret_cast<const BYTE *>(in.a.data()));
  const int size = 1 + (in.number & 255);
  Buffer error(size);
  // The whole number is passed as the code, so codes outside the table come up too.
  WinsockErrorText(error.get(), size, in.number);
  CheckTerminated(error.get(), size, "WinsockErrorText");
  UrlDecode(in.a, in.number & 1);
  ParseBool(Text(in.a).get(), in.number & 1);
  // Encoded text decodes back, up to the first zero byte.
  const std::string plain = in.a.substr(0, in.a.find('\0'));
  // plusToBlank must be TRUE here, because UrlEncode writes a blank as "+": "a b" becomes "a+b"
  // and has to come back as "a b". A real "+" survives since it is encoded as %2B.
  ZV_FUZZ_CHECK(UrlDecode(UrlEncode(plain), TRUE) == plain, "UrlDecode(UrlEncode(x)) differs from x");
}

// The position in this table is the number that picks the routine. Reordering or adding entries
// changes which routine a saved input reaches.
const std::function<void(Input &)> kRoutines[] = {Dates,       Times,        Pictures, HeaderLines, Addresses, PathQueries,
                                                  PathBuffers, PathsInPlace, Strings,  Copies,      HostTexts, Backslash};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider provider(data, size);
  const auto &routine = kRoutines[provider.ConsumeIntegralInRange<size_t>(0, std::size(kRoutines) - 1)];
  Input in;
  in.number = provider.ConsumeIntegral<int32_t>();
  in.time.dwLowDateTime = provider.ConsumeIntegral<uint32_t>();
  in.time.dwHighDateTime = provider.ConsumeIntegral<uint32_t>();
  // FuzzedDataProvider ends such a string at a backslash followed by a character other than a
  // backslash, and reads a doubled backslash as one. Saved inputs with Windows paths therefore
  // need doubled backslashes. b is taken first, up to 512 characters, and a draws on what remains.
  in.b = provider.ConsumeRandomLengthString(512);
  in.a = provider.ConsumeRandomLengthString(provider.remaining_bytes());
  routine(in);
  return 0;
}
