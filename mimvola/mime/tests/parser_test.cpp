// The parser over small messages: the parts it records and the files it
// leaves for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base64.h"
#include "file_contents.h"
#include "file_size_limit.h"
#include "line_reader.h"
#include "mime_object.h"
#include "nested_message.h"
#include "parser.h"
#include "repeat_text.h"
#include "test_dir.h"
#include "zvwin.h"

namespace {

namespace fs = std::filesystem;

// The fixture feeds small messages to the parser and checks the parts it records and the files it
// writes. A test hands a string to Parse, which makes an object in the scratch directory, runs the
// parse and returns the object; the test then reads parts and the files they name. parts[0] is the
// header part, and the others follow in message order. The pointers in objects_ belong to the
// fixture, and TearDown destroys what is left there, so a test that destroys an object itself must
// also take it out of objects_.
class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = dir_.string();
    // The work path is passed on with its trailing separator. Tests that put another directory in
    // work_ keep to the same form.
    work_ += fs::path::preferred_separator;
  }
  // GoogleTest calls this before the fixture's members are destroyed, so the objects delete their
  // files while the scratch directory still stands.
  void TearDown() override {
    for (auto *o : objects_) mimvola::DestroyMimeObject(o);
  }

  // Runs one message through a new object. The object is registered before the parse, so it is
  // destroyed also when the parse fails. The reference stays valid over later calls, since a
  // growing objects_ moves only the pointers. The result is checked with EXPECT, because ASSERT
  // needs a function that returns void.
  mimvola::MimeObject &Parse(const std::string &message, bool expectOk = true) {
    auto *object = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(object);
    mimvola::MemorySource source(message);
    mimvola::LineReader reader(source, 7);  // small blocks: lines straddle reads
    EXPECT_EQ(mimvola::ParseMimeStream(*object, reader), expectOk);
    return *object;
  }

  // Counts the entries directly in the scratch directory; the empty braces become a default
  // directory_iterator, which is the end. A subdirectory counts as one entry and what it holds is
  // not counted.
  size_t FilesLeft() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  // Must stay declared before dir_: members are initialised in declaration order, and dir_ is
  // built from its root.
  TestDir scratch_{"mimvola-parser"};
  fs::path dir_{native(scratch_.root())};
  std::string work_;
  std::vector<mimvola::MimeObject *> objects_;
};

TEST_F(Parser, SinglePartMessageGivesHeaderAndBodyParts) {
  auto &o = Parse("From: a@b\r\nSubject: hi\r\nContent-Transfer-Encoding: 7bit\r\n\r\nline one\r\nline two\r\n");
  ASSERT_EQ(o.parts.size(), 2u);
  const auto &header = o.parts[0];
  EXPECT_EQ(header.rfc822, -1);
  EXPECT_EQ(header.type, kTypeText);
  EXPECT_EQ(header.encoding, kEncoding7bit);
  EXPECT_STREQ(header.subtype, "plain");
  // The header file has bare LF where the message had CR LF. The body's content file, checked
  // below, keeps its CR LF.
  EXPECT_EQ(FileContents(header.contentPath), "From: a@b\nSubject: hi\nContent-Transfer-Encoding: 7bit\n\n");
  EXPECT_NE(std::string(header.contentPath).find("rfc"), std::string::npos) << header.contentPath;
  const auto &body = o.parts[1];
  EXPECT_EQ(body.rfc822, 0);
  EXPECT_EQ(body.encoding, kEncoding7bit);
  EXPECT_STREQ(body.boundary, "");
  // A body outside a multipart has no raw file, only the content file.
  EXPECT_STREQ(body.rawPath, "");
  EXPECT_EQ(FileContents(body.contentPath), "line one\r\nline two\r\n");
}

// To or Date is enough to make a header block, Subject or an X- field alone is not. Without a
// recognised header the first part takes the whole text and its rfc822 is 0; with one it is -1.
// The mbox line has no colon but is accepted as the first line and kept in the header file, and
// its message does get a body part.
TEST_F(Parser, HeaderBlocksThatTakeTheWholeMessage) {
  struct Case {
    const char *name;
    const char *message;
    size_t parts;
    int rfc822;
    const char *headerFile;
  } cases[] = {
      {"first line no header", "hello world\nTo: x\n\nbody\n", 1, 0, "hello world\nTo: x\n\nbody\n"},
      {"no recognised header", "Subject: s\nX-A: b\n\nbody\n", 1, 0, "Subject: s\nX-A: b\n\nbody\n"},
      {"headers without body", "Date: today\nTo: x\n\n", 1, -1, "Date: today\nTo: x\n\n"},
      {"only To", "To: x\n", 1, -1, "To: x\n"},
      {"mbox From line", "From someone Mon Jan  1 00:00:00 2024\nTo: x\n\nbody\n", 2, -1,
       "From someone Mon Jan  1 00:00:00 2024\nTo: x\n\n"},
  };
  for (const auto &c : cases) {
    auto &o = Parse(c.message);
    ASSERT_EQ(o.parts.size(), c.parts) << c.name;
    EXPECT_EQ(o.parts[0].rfc822, c.rfc822) << c.name;
    EXPECT_EQ(FileContents(o.parts[0].contentPath), c.headerFile) << c.name;
  }
}

// The type is matched in any case and stored in lower case, so IMAGE gives "image". An unknown
// type leaves typeName empty but keeps its subtype. The blank before a semicolon stays in the
// subtype ("plain "), while blanks, TABs and a folded line end after the semicolon are dropped
// from params.
TEST_F(Parser, ContentTypeValues) {
  struct Case {
    const char *header;
    int type;
    const char *typeName;
    const char *subtype;
    const char *params;
  } cases[] = {
      {"Content-Type: text/html; charset=utf-8", kTypeText, "text", "html", "charset=utf-8"},
      {"Content-Type:text/plain", kTypeText, "text", "plain", ""},
      {"Content-Type: \t text/plain", kTypeText, "text", "plain", ""},
      {"Content-Type: text/plain ; charset=x", kTypeText, "text", "plain ", "charset=x"},
      {"Content-Type: IMAGE/png;\tname=\"a b.png\"", kTypeImage, "image", "png", "name=\"a b.png\""},
      {"Content-Type: x-custom/thing", kTypeUnknown, "", "thing", ""},
      {"Content-Type: application/octet-stream;\n name=f.bin", kTypeApplication, "application", "octet-stream",
       "name=f.bin"},
  };
  for (const auto &c : cases) {
    // The To line makes the block a recognised header, so the body becomes parts[1], and that part
    // carries the Content-Type values.
    auto &o = Parse(std::string("To: x\n") + c.header + "\n\nbody\n");
    ASSERT_EQ(o.parts.size(), 2u) << c.header;
    const auto &p = o.parts[1];
    EXPECT_EQ(p.type, c.type) << c.header;
    EXPECT_STREQ(p.typeName, c.typeName) << c.header;
    EXPECT_STREQ(p.subtype, c.subtype) << c.header;
    EXPECT_STREQ(p.params, c.params) << c.header;
  }
}

// The boundary stands behind a parameter of 400 characters. Were it lost, the body would become
// one text part holding its section lines; that also makes two parts, so it is the boundary and
// the content below that tell the cases apart.
TEST_F(Parser, ParametersFarBehindTheTypeAreKept) {
  const std::string filler(400, 'x');
  auto &o = Parse("To: x\nContent-Type: multipart/mixed; a=" + filler +
                  "; boundary=zz\n\n--zz\n\npart\n--zz--\n");
  ASSERT_EQ(o.parts.size(), 2u);
  EXPECT_STREQ(o.parts[1].boundary, "--zz");
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "part");
}

// Values match by their beginning and in any case: "Base64x" counts as base64, and blanks before
// the value are skipped. An unknown value gives 0. The numbers are written out here, so this test
// also notices when a constant's value changes.
TEST_F(Parser, TransferEncodings) {
  struct Case {
    const char *value;
    int encoding;
  } cases[] = {{"7bit", 1}, {"8BIT", 4}, {"base64", 3}, {"Base64x", 3}, {"binary", 5}, {"quoted-printable", 2},
               {"  quoted-printable", 2}, {"x-uue", 0}};
  for (const auto &c : cases) {
    // The first line end closes the field, the second ends the header block, and the third is a
    // body of one empty line. Without that third one there would be no second part to look at.
    auto &o = Parse(std::string("To: x\nContent-Transfer-Encoding: ") + c.value + "\n\n\n");
    ASSERT_EQ(o.parts.size(), 2u) << c.value;
    EXPECT_EQ(o.parts[1].encoding, c.encoding) << c.value;
  }
}

// In the first case "=3D" gives "=", the "=" at the line end joins "b" and "c", and "=4" with its
// second digit missing gives 0x40; line ends come out as LF. Base64 groups may span lines: "SGV"
// and the "s" of the next line make "Hel". In the line of 78 characters, 19 groups of "QQQQ" give
// 41 04 10 each and the last "QQ" gives one more 41. The long line with blanks is no base64 and is
// copied as text, ending in CR LF.
TEST_F(Parser, DecodedBodies) {
  struct Case {
    const char *name;
    const char *encoding;
    std::string body;
    std::string content;
  } cases[] = {
      {"qp escapes and soft breaks", "quoted-printable", "a=3Db=\r\nc\r\n=4\r\n\r\n", "a=bc\n\x40\n\n"},
      {"base64 across lines of odd width", "base64", "SGV\nsbG8s\nIHdvcmxkIQ==\n", "Hello, world!"},
      {"base64 line of 78 characters", "base64", std::string(76, 'Q') + "QQ\n", Repeat("\x41\x04\x10", 19) + "\x41"},
      {"base64 label on long text", "base64", std::string(70, 'a') + " words text\n",
       std::string(70, 'a') + " words text\r\n"},
      {"8bit as it stands", "8bit", "caf\xc3\xa9\r\nend", "caf\xc3\xa9\r\nend"},
  };
  for (const auto &c : cases) {
    auto &o = Parse(std::string("To: x\nContent-Transfer-Encoding: ") + c.encoding + "\n\n" + c.body);
    ASSERT_EQ(o.parts.size(), 2u) << c.name;
    EXPECT_EQ(FileContents(o.parts[1].contentPath), c.content) << c.name;
  }
}

// Shared by several tests. It gives three parts: the header, the plain text and the HTML. The
// preamble and the epilogue belong to no part, and a change to the text also shifts the byte
// counts in AReadErrorFailsTheParse.
const char kAlternative[] =
    "From: a@b\n"
    "To: c@d\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"abc\"\n"
    "\n"
    "preamble\n"
    "--abc\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain text\n"
    "--abc\n"
    "Content-Type: text/html\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "<p>caf=C3=A9</p>\n"
    "--abc--\n"
    "epilogue\n";

// A part of a multipart has two files: the raw file holds its section line, headers and body as
// sent, the content file the decoded body alone.
TEST_F(Parser, MultipartPartsHaveRawAndContentFiles) {
  auto &o = Parse(kAlternative);
  ASSERT_EQ(o.parts.size(), 3u);
  EXPECT_EQ(FileContents(o.parts[0].contentPath),
            "From: a@b\nTo: c@d\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"abc\"\n\n");
  const auto &plain = o.parts[1];
  const auto &html = o.parts[2];
  EXPECT_STREQ(plain.subtype, "plain");
  EXPECT_STREQ(plain.boundary, "--abc");
  EXPECT_EQ(FileContents(plain.rawPath), "--abc\nContent-Type: text/plain\n\nplain text\n");
  // The line end before the next section line belongs to that line, so it is in the raw file but
  // not in the content.
  EXPECT_EQ(FileContents(plain.contentPath), "plain text");
  EXPECT_NE(std::string(plain.contentPath).find("cnt"), std::string::npos) << plain.contentPath;
  EXPECT_STREQ(html.subtype, "html");
  EXPECT_EQ(html.encoding, kEncodingQuotedPrintable);
  EXPECT_EQ(FileContents(html.rawPath),
            "--abc\nContent-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n<p>caf=C3=A9</p>\n");
  // Quoted-printable content does keep that last line end, unlike the 7bit part above.
  EXPECT_EQ(FileContents(html.contentPath), "<p>caf\xc3\xa9</p>\n");
  // The content file sits beside the raw file with the same unique part.
  std::string expected = html.rawPath;
  // The search runs from the end because the directory's own name may hold "raw" too. The number
  // behind the prefix is hexadecimal, so the last match is the file name's prefix.
  expected.replace(expected.rfind("raw"), 3, "cnt");
  EXPECT_EQ(std::string(html.contentPath), expected);
}

// An unquoted boundary ends at a semicolon, a blank or a TAB, and the parameter's name matches in
// any case. The part stores the section line's form, with the two leading dashes.
TEST_F(Parser, BoundaryParameterForms) {
  for (const char *param : {"boundary=\"abc\"", "boundary=abc;x=y", "boundary=abc more", "BOUNDARY=abc\tx"}) {
    auto &o = Parse(std::string("To: x\nContent-Type: multipart/mixed; ") + param + "\n\n--abc\n\nbody\n--abc--\n");
    ASSERT_EQ(o.parts.size(), 2u) << param;
    EXPECT_STREQ(o.parts[1].boundary, "--abc") << param;
  }
}

// "--abcdef" only begins like the section line "--abc", so the multipart has no section. Its whole
// body then becomes one text/plain part with 7bit encoding and an empty boundary, and the
// multipart type is not kept.
TEST_F(Parser, MultipartWithoutSectionLinesIsOneTextPart) {
  auto &o = Parse("To: x\nContent-Type: multipart/mixed; boundary=abc\n\nno sections\n--abcdef\nhere\n");
  ASSERT_EQ(o.parts.size(), 2u);
  const auto &p = o.parts[1];
  EXPECT_EQ(p.type, kTypeText);
  EXPECT_STREQ(p.subtype, "plain");
  EXPECT_EQ(p.encoding, kEncoding7bit);
  EXPECT_STREQ(p.boundary, "");
  EXPECT_EQ(FileContents(p.contentPath), "no sections\n--abcdef\nhere\n");
}

// The nested multipart gets an entry of its own, without a content file, and its parts follow it.
// Its raw file holds only its section line and header block, up to where its first section starts.
TEST_F(Parser, NestedMultipartStandsBeforeItsParts) {
  auto &o = Parse(
      "To: x\nContent-Type: multipart/mixed; boundary=out\n\n"
      "--out\nContent-Type: multipart/alternative; boundary=in\n\n"
      "--in\n\ninner plain\n--in--\n"
      "--out\nContent-Type: image/png; name=p.png\nContent-Transfer-Encoding: base64\n\niVBORw==\n"
      "--out--\n");
  ASSERT_EQ(o.parts.size(), 4u);
  EXPECT_EQ(o.parts[1].type, kTypeMultipart);
  // A nested multipart that is walked carries its own boundary, whereas a part that is no
  // multipart carries the one of the multipart around it, as parts[3] does with "--out".
  EXPECT_STREQ(o.parts[1].boundary, "--in");
  EXPECT_STREQ(o.parts[1].contentPath, "");
  EXPECT_EQ(FileContents(o.parts[1].rawPath), "--out\nContent-Type: multipart/alternative; boundary=in\n\n");
  EXPECT_STREQ(o.parts[2].boundary, "--in");
  EXPECT_EQ(FileContents(o.parts[2].contentPath), "inner plain");
  EXPECT_STREQ(o.parts[3].boundary, "--out");
  EXPECT_EQ(FileContents(o.parts[3].contentPath), std::string("\x89PNG", 4));
}

// The walk of the inner multipart must stop at a line it does not own and leave it unread. If it
// took the "--out" line for itself, the outer walk would miss the start of the next part.
TEST_F(Parser, NestedMultipartWithoutCloserEndsAtTheOuterBoundary) {
  auto &o = Parse(
      "To: x\nContent-Type: multipart/mixed; boundary=out\n\n"
      "--out\nContent-Type: multipart/alternative; boundary=in\n\n"
      "--in\n\ninner\n"
      "--out\n\nkept: the outer boundary line is left to the outer walk\n"
      "--out--\n");
  ASSERT_EQ(o.parts.size(), 4u);
  EXPECT_EQ(FileContents(o.parts[2].contentPath), "inner");
  EXPECT_STREQ(o.parts[3].boundary, "--out");
  EXPECT_EQ(FileContents(o.parts[3].contentPath), "kept: the outer boundary line is left to the outer walk");
}

// The first part's header block runs straight into "--b". The part is still recorded, with an
// empty content file, and the line starts the second part.
TEST_F(Parser, APartWithoutAnEmptyLineStillEndsAtTheNextBoundary) {
  auto &o = Parse(
      "To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n--b\n\nsecond\n--b--\n");
  ASSERT_EQ(o.parts.size(), 3u);
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "");
  EXPECT_EQ(FileContents(o.parts[2].contentPath), "second");
}

TEST_F(Parser, EnclosedMessageGetsAHeaderPartOfItsOwn) {
  auto &o = Parse("To: x\nContent-Type: message/rfc822\n\nSubject: inner\nX-Y: z\n\ninner body\n");
  // The enclosed message has no recognised header: its header part takes
  // the rest, and its scan decides parts[0].rfc822.
  ASSERT_EQ(o.parts.size(), 2u);
  // The outer header has a To line, which by itself gives -1. The 0 therefore comes from the scan
  // of the enclosed message.
  EXPECT_EQ(o.parts[0].rfc822, 0);
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "Subject: inner\nX-Y: z\n\ninner body\n");
}

// Each of the 200 levels is a header block followed by the section line that opens the next level,
// and no level has a closing line. This needs kMaxNesting to be below 200.
TEST_F(Parser, DeepNestingIsBounded) {
  std::string message = "To: x\n";
  std::string deepest;  // from the multipart past the limit on
  for (int i = 0; i < 200; ++i) {
    const std::string section =
        "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
    message += section;
    // The header block at this index belongs to the kept part itself, so the expected body starts
    // only at its section line. The levels further in are added whole.
    if (i == mimvola::kMaxNesting) deepest = "--b" + std::to_string(i) + "\n";
    if (i > mimvola::kMaxNesting) deepest += section;
  }
  message += "\nend\n";
  // The line end after "end" is left out: the last line end of a section is dropped also where the
  // message stops without a section line.
  deepest += "\nend";
  auto &o = Parse(message);
  // The header part, the nested multiparts (the message's own is none),
  // and the one past the limit, which keeps its body as it stands.
  ASSERT_EQ(o.parts.size(), static_cast<size_t>(mimvola::kMaxNesting) + 1);
  const auto &last = o.parts.back();
  EXPECT_EQ(last.type, kTypeMultipart);
  EXPECT_STREQ(last.boundary, ("--b" + std::to_string(mimvola::kMaxNesting - 1)).c_str());
  EXPECT_EQ(FileContents(last.contentPath), deepest);
  // The sections entry of a part has one element for each multipart around it, here kMaxNesting of
  // them.
  EXPECT_EQ(o.sections.back().size(), static_cast<size_t>(mimvola::kMaxNesting));
}

// The body mixes base64, a quoted-printable escape, a trailing blank and CR LF, so decoding it
// under any of the labels or rewriting its line ends would show in the content file.
TEST_F(Parser, AMultipartPastTheLimitKeepsItsBodyWhateverItsEncoding) {
  const std::string body = "--in\r\n\r\nSGVsbG8=\r\na=41 \r\n--in--";
  for (const char *encoding : {"base64", "quoted-printable", "7bit"}) {
    std::string message = "To: x\n";
    // Opens kMaxNesting levels, the message's own included, so that the multipart added next is
    // the first one past the limit.
    for (int d = 0; d < mimvola::kMaxNesting; ++d)
      message += "Content-Type: multipart/mixed; boundary=b" + std::to_string(d) + "\n\n--b" + std::to_string(d) + "\n";
    message += "Content-Type: multipart/mixed; boundary=in\nContent-Transfer-Encoding: " + std::string(encoding) +
               "\n\n" + body + "\r\n--b" + std::to_string(mimvola::kMaxNesting - 1) + "--\n";
    auto &o = Parse(message);
    const auto &last = o.parts.back();
    EXPECT_EQ(last.type, kTypeMultipart) << encoding;
    EXPECT_EQ(FileContents(last.contentPath), body) << encoding;
  }
}

TEST_F(Parser, DestroyingTheObjectRemovesEveryFile) {
  Parse(kAlternative);
  Parse("To: x\nContent-Type: multipart/mixed\n\nno boundary parameter\n");
  // Many names, and one in no part.
  const size_t before = FilesLeft();
  // Opens with the Content-Type line and no To or From: that field is enough for a recognised
  // header, or the 200 sections would not become parts.
  auto &many = Parse("Content-Type: multipart/mixed; boundary=b\n\n" + Repeat("--b\n\npart\n", 200) + "--b--\n");
  EXPECT_EQ(many.parts.size(), 201u);
  char loose[kPathWidth];
  // makeTempName also creates the file it names, which is why it counts in the sum below.
  ASSERT_TRUE(many.makeTempName("cnt", loose));
  // One header file, a raw and a content file for each of the 200 parts, and the loose file that
  // no part names. The object has to remember the loose one as well, since the destroy below must
  // remove it.
  EXPECT_EQ(FilesLeft(), before + 1 + 2 * 200 + 1);
  for (auto *o : objects_) mimvola::DestroyMimeObject(o);
  // Without this TearDown would destroy the same objects a second time.
  objects_.clear();
  EXPECT_EQ(FilesLeft(), 0u);
}

TEST_F(Parser, AHeaderFileThatCannotBeMadeFailsTheParse) {
  // Appending the empty path gives the trailing separator. The directory is never created, so no
  // file can be made in it.
  work_ = (dir_ / "missing" / "").string();
  auto &o = Parse("To: x\n\nbody\n", false);
  // The header part is recorded although its file could not be made, and the parse goes no
  // further: the body gets no part.
  EXPECT_EQ(o.parts.size(), 1u);
}

namespace mime_cases {

// A part as a test names it: its type, subtype and decoded content.
struct Leaf {
  int type;
  // Borrowed, not copied: a leaf made by Leaves refers to the part's subtype, so it is to be used
  // while the object still lives.
  const char *subtype;
  std::string content;
};

// Starts at 1 to pass over the header part. A nested multipart that was walked has an empty
// contentPath, and its content is given as an empty string without opening a file.
std::vector<Leaf> Leaves(const mimvola::MimeObject &o) {
  std::vector<Leaf> leaves;
  for (size_t i = 1; i < o.parts.size(); ++i)
    leaves.push_back(
        {o.parts[i].type, o.parts[i].subtype, o.parts[i].contentPath[0] ? FileContents(o.parts[i].contentPath) : ""});
  return leaves;
}

// Turns the leaves into one text, a line for each, so that a single comparison covers number,
// order, type and content, and a failure prints both lists in readable form.
std::string Describe(const std::vector<Leaf> &leaves) {
  std::string text;
  for (const auto &l : leaves) text += std::to_string(l.type) + "/" + l.subtype + " [" + l.content + "]\n";
  return text;
}

}  // namespace mime_cases

// How the parser reads real-world mail that bends the rules: each case is a
// message and the parts after the header part, with their decoded content.
TEST_F(Parser, MessagesThatBendTheRules) {
  using mime_cases::Leaf;
  // What "iVBORw==" decodes to: "iVBO" gives 89 50 4E and "Rw==" the single byte 47.
  const std::string png = std::string("\x89PNG", 4);
  struct Case {
    const char *name;
    // A std::string and not a char pointer, since one body holds a zero byte, which would end a C
    // string early.
    std::string message;
    // Two rules recur. A line that is no header field ends a header block and is the first line of
    // the body: "AAEC" right after the headers decodes to the bytes 0, 1, 2. A multipart without a
    // usable boundary becomes one text/plain part: boundary "OUT--" gives the line "--OUT--",
    // which, case aside, is the closing line of the outer "out", so no section can start there.
    std::vector<Leaf> leaves;
  } cases[] = {
      {"no blank after the colon of any header",
       "From: a@b\nTo: c@d\nContent-Type:multipart/mixed; boundary=b1\n\n--b1\nContent-Type:text/plain\n\nbody one\n"
       "--b1\nContent-Type:image/png; name=p.png\nContent-Transfer-Encoding:base64\nContent-Disposition:inline;"
       " filename=p.png\n\niVBORw==\n--b1--\n",
       {{kTypeText, "plain", "body one"}, {kTypeImage, "png", png}}},
      {"TABs and blanks after the colon",
       "To: x\nContent-Type:\t multipart/mixed;\tboundary=b\n\n--b\n\none\n--b--\n",
       {{kTypeText, "plain", "one"}}},
      {"multipart without a boundary parameter keeps its body",
       "From: a@b\nTo: c@d\nContent-Type: multipart/mixed\n\nthis body must not vanish\nsecond line\n",
       {{kTypeText, "plain", "this body must not vanish\nsecond line\n"}}},
      {"empty boundary parameter",
       "To: x\nContent-Type: multipart/mixed; boundary=\"\"\n\n--\n\ntext\n",
       {{kTypeText, "plain", "--\n\ntext\n"}}},
      {"a parameter that only ends in boundary is none",
       "To: x\nContent-Type: multipart/mixed; xboundary=b\n\n--b\n\ntext\n--b--\n",
       {{kTypeText, "plain", "--b\n\ntext\n--b--\n"}}},
      {"blanks around the = of the boundary",
       "To: x\nContent-Type: multipart/mixed; boundary = \"b1\"\n\n--b1\n\none\n--b1--\n",
       {{kTypeText, "plain", "one"}}},
      {"nested multipart without a boundary keeps its body, and the next part stays",
       "To: x\nContent-Type: multipart/mixed; boundary=out\n\n--out\nContent-Type: multipart/alternative\n\n"
       "inner text\n--out\nContent-Type: text/html\n\n<p>next</p>\n--out--\n",
       {{kTypeText, "plain", "inner text"}, {kTypeText, "html", "<p>next</p>"}}},
      {"nested boundary whose line is the outer closing line keeps its body",
       "To: x\nContent-Type: multipart/mixed; boundary=out\n\n--out\nContent-Type: multipart/related; "
       "boundary=OUT--\n\ninner text\n--out--\n--out\n\nepilogue, no part\n",
       {{kTypeText, "plain", "inner text"}}},
      {"section lines with transport padding",
       "From: a@b\nTo: c@d\nContent-Type: multipart/mixed; boundary=b1\n\n--b1 \nContent-Type: text/plain\n\nfirst "
       "part\n"
       "--b1\t\nContent-Type: text/plain\n\nsecond part\n--b1-- \t\n--b1\n\nepilogue, no part\n",
       {{kTypeText, "plain", "first part"}, {kTypeText, "plain", "second part"}}},
      {"nested multipart with no section of its own meets the outer boundary",
       "To: x\nContent-Type: multipart/mixed; boundary=out\n\n--out\nContent-Type: multipart/related; boundary=in\n\n"
       "only text\n--out\nContent-Type: image/png; name=a.png\nContent-Transfer-Encoding: "
       "base64\n\niVBORw==\n--out--\n",
       {{kTypeText, "plain", "only text"}, {kTypeImage, "png", png}}},
      {"nested multipart without closer meets the outer closer",
       "To: x\nContent-Type: multipart/mixed; boundary=out\n\n--out\nContent-Type: multipart/alternative; "
       "boundary=in\n\n"
       "--in\n\nplain\n--in\nContent-Type: text/html\n\n<p>h</p>\n--out--\n--out\n\nafter the end\n",
       {{kTypeMultipart, "alternative", ""}, {kTypeText, "plain", "plain"}, {kTypeText, "html", "<p>h</p>"}}},
      {"part without the empty line after its headers",
       "To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: application/octet-stream; name=a.bin\n"
       "Content-Transfer-Encoding: base64\nAAEC\n--b\nContent-Type: text/plain\nplain text\n\nmore\n--b--\n",
       {{kTypeApplication, "octet-stream", std::string("\0\1\2", 3)}, {kTypeText, "plain", "plain text\n\nmore"}}},
      {"part without any header lines",
       "To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nstraight text\n--b--\n",
       {{kTypeText, "plain", "straight text"}}},
      {"continued header before the body",
       "To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain;\n "
       "charset=utf-8\nbody\n--b--\n",
       {{kTypeText, "plain", "body"}}},
      {"top-level body without the empty line",
       "From: a@b\nTo: c@d\nhello\nworld\n",
       {{kTypeText, "plain", "hello\nworld\n"}}},
      {"bodies keep their bytes",
       "To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\r\nContent-Transfer-Encoding: binary\r\n\r\n"
       "a\r\nb\rc\nd" +
           std::string("\0e\r\n", 4) + "\r\n--b\r\nContent-Transfer-Encoding: 8bit\r\n\r\nno end\r\n--b--\r\n",
       {{kTypeText, "plain", "a\r\nb\rc\nd" + std::string("\0e\r\n", 4)}, {kTypeText, "plain", "no end"}}},
      {"top-level body runs to the end as it stands", "To: x\n\nline\r\nlast", {{kTypeText, "plain", "line\r\nlast"}}},
      {"a message cut short inside a section",
       "To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\ncut\n",
       {{kTypeText, "plain", "cut"}}},
      {"nested multipart reusing its parent's boundary",
       "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=b\n\n"
       "--b\nContent-Type: text/plain\n\ninner\n--b\nContent-Type: text/plain\n\nafter\n--b--\n",
       {{kTypeMultipart, "mixed", ""}, {kTypeText, "plain", "inner"}, {kTypeText, "plain", "after"}}},
  };
  for (const auto &c : cases) {
    auto &o = Parse(c.message);
    EXPECT_EQ(mime_cases::Describe(mime_cases::Leaves(o)), mime_cases::Describe(c.leaves)) << c.name;
  }
}

// A body ends only at a section line of its own multipart or of one
// enclosing it: a line that merely begins with a boundary line is a line of
// the part it stands in.
TEST_F(Parser, OnlySectionLinesEndABody) {
  using mime_cases::Leaf;
  // Ends right behind "boundary=", so each case begins with the boundary it uses.
  const std::string mixed = "From: a@b\nContent-Type: multipart/mixed; boundary=";
  // A section line is the boundary line, or that line with "--" behind it, followed by nothing but
  // blanks and TABs. So "--b-- \t" closes the multipart, while "--b \tx", "--bX" and "--b-- x"
  // stay in the body.
  struct Case {
    const char *name;
    std::string message;
    // The cases with boundaries "n3" and "n33" show why the whole line must be compared: "--n33"
    // begins with "--n3", yet inside either multipart it must count for "n33" alone, and "--n3X"
    // for neither.
    std::vector<Leaf> leaves;
  } cases[] = {
      {"a body line that begins with the boundary line",
       mixed + "b\n\n--b\nContent-Type: text/plain\n\nkeep me\n--bX is a line of the body\nand me\n--b\n"
               "Content-Type: text/plain\n\nsecond part\n--b--\n",
       {{kTypeText, "plain", "keep me\n--bX is a line of the body\nand me"}, {kTypeText, "plain", "second part"}}},
      {"a body line that begins with the closing line",
       mixed + "b\n\n--b\n\none\n--b--x\n--b-- x\ntwo\n--b--\n", {{kTypeText, "plain", "one\n--b--x\n--b-- x\ntwo"}}},
      {"text after the padding", mixed + "b\n\n--b\n\none\n--b \tx\ntwo\n--b--\n",
       {{kTypeText, "plain", "one\n--b \tx\ntwo"}}},
      {"padded opener and closer", mixed + "b\n\n--b \n\none\n--b\t\n\ntwo\n--b-- \t\n--b\n\nepilogue, no part\n",
       {{kTypeText, "plain", "one"}, {kTypeText, "plain", "two"}}},
      {"unpadded, with CR LF", mixed + "b\r\n\r\n--b\r\n\r\none\r\n--bb\r\n--b--\r\n--b\r\n\r\nepilogue\r\n",
       {{kTypeText, "plain", "one\r\n--bb"}}},
      {"a line of a nested part that begins with the outer boundary line",
       mixed + "out\n\n--out\nContent-Type: multipart/mixed; boundary=in\n\n--in\n\ninner\n--outX\n--out--x\n--in\n\n"
               "second\n--in--\n--out\n\nouter\n--out--\n",
       {{kTypeMultipart, "mixed", ""},
        {kTypeText, "plain", "inner\n--outX\n--out--x"},
        {kTypeText, "plain", "second"},
        {kTypeText, "plain", "outer"}}},
      {"a header block line that begins with the boundary line",
       mixed + "b\n\n--b\nContent-Type: text/html\n--bX\nbody\n--b--\n", {{kTypeText, "html", "--bX\nbody"}}},
      {"the outer boundary a prefix of the inner one",
       mixed + "n3\n\n--n3\nContent-Type: multipart/mixed; boundary=n33\n\n--n33\n\ninner\n--n3X\n--n33\n\nsecond\n"
               "--n33--\n--n3\n\nouter\n--n3--\n",
       {{kTypeMultipart, "mixed", ""},
        {kTypeText, "plain", "inner\n--n3X"},
        {kTypeText, "plain", "second"},
        {kTypeText, "plain", "outer"}}},
      {"the inner boundary a prefix of the outer one",
       mixed + "n33\n\n--n33\nContent-Type: multipart/mixed; boundary=n3\n\n--n3\n\ninner\n--n33X\n--n3--\n--n33\n\n"
               "outer\n--n33--\n",
       {{kTypeMultipart, "mixed", ""}, {kTypeText, "plain", "inner\n--n33X"}, {kTypeText, "plain", "outer"}}},
      {"a multipart whose header block ends at its own section line",
       mixed + "b\n\n--b\nContent-Type: multipart/mixed; boundary=b\n--b\n\ninner\n--b--\n--b\n\nafter\n--b--\n",
       {{kTypeMultipart, "mixed", ""}, {kTypeText, "plain", "inner"}, {kTypeText, "plain", "after"}}},
      {"a multipart whose header block ends at the outer closing line",
       mixed + "out\n\n--out\nContent-Type: multipart/mixed; boundary=in\n--out--\n--out\n\nepilogue\n",
       {{kTypeText, "plain", ""}}},
      {"an enclosed message whose header block ends at a section line",
       mixed + "b\n\n--b\nContent-Type: message/rfc822\n--b\n\nnext\n--b--\n",
       {{kTypeText, "plain", ""}, {kTypeText, "plain", "next"}}},
  };
  for (const auto &c : cases) {
    auto &o = Parse(c.message);
    EXPECT_EQ(mime_cases::Describe(mime_cases::Leaves(o)), mime_cases::Describe(c.leaves)) << c.name;
  }
}

// Nested at every depth, with lines that begin with the boundary lines at
// each: every level's parts are kept, and a multipart past the limit holds
// its body as it stands, up to the next section line of one further out,
// also where every level has the one boundary: its closing lines then close
// the levels inside it that wrote them.
TEST_F(Parser, EveryLevelIsKeptAtAnyDepth) {
  using mime_cases::Leaf;
  const int limit = mimvola::kMaxNesting;
  // With depth equal to the limit every multipart is still walked; limit + 1 is the first depth
  // with one that is kept whole.
  for (int depth : {2, limit, limit + 1, limit + 2, limit + 8}) {
    const NestedMessage numbered{depth, NumberedBoundary};
    const NestedMessage shrinking{depth, ShrinkingBoundary(depth)};
    const NestedMessage same{depth, SameBoundary};
    for (const NestedMessage *m : {&numbered, &shrinking, &same}) {
      const std::string name = "depth " + std::to_string(depth) + ", boundaries " + m->boundary(0) + "...";
      std::vector<Leaf> expected;
      // Builds the expected leaves in the parser's order: a level's text part, the multipart
      // nested in it with all it holds, then its HTML part. The innermost level has the text part
      // alone. It is a std::function because a lambda cannot call itself by name.
      std::function<void(int)> walk = [&](int d) {
        expected.push_back({kTypeText, "plain", m->text(d)});
        if (d + 1 == depth) return;
        // Level d + 1 lies past the limit: its whole body is expected as the content of one part,
        // and the walk does not go into it, so nothing further in is listed.
        if (d + 1 >= limit) {
          std::string body = m->body(d + 1);
          body.pop_back();  // the line end before the section line
          expected.push_back({kTypeMultipart, "mixed", body});
        } else {
          expected.push_back({kTypeMultipart, "mixed", ""});
          walk(d + 1);
        }
        // Comes after the nested multipart. If the parser ended a kept part too early or too late,
        // this part would be missing or different.
        expected.push_back({kTypeText, "html", m->html(d)});
      };
      walk(0);
      auto &o = Parse(m->message());
      EXPECT_EQ(mime_cases::Describe(mime_cases::Leaves(o)), mime_cases::Describe(expected)) << name;
    }
  }
}

// A part kept whole past the limit inside multiparts that all have the
// boundary A: it ends where its own structure does, so that the text part
// after it is a section of the multipart around it.
TEST_F(Parser, APartPastTheLimitEndsWhereWhatItHoldsEnds) {
  using mime_cases::Leaf;
  // A kept part cannot simply run to the next "--A", as its own section lines may look the same.
  // In the first case "--A--" closes the kept part's own multipart and so belongs to it, and the
  // "--A" after it opens the next section of the multipart around it.
  const int limit = mimvola::kMaxNesting;
  std::string around = "To: x\n";
  // Opens as many levels as are walked, all with boundary A, so whatever follows stands one level
  // past the limit.
  for (int d = 0; d < limit; ++d) around += "Content-Type: multipart/mixed; boundary=A\n\n--A\n";
  const std::string after = "--A\nContent-Type: text/plain\n\nafter\n";
  const std::string mixedA = "Content-Type: multipart/mixed; boundary=A\n";
  struct Case {
    const char *name;
    std::string kept;  // the kept part's header block and body
    Leaf leaf;
  } cases[] = {
      {"its own boundary is A", mixedA + "\n--A\n\nin\n--A--\n", {kTypeMultipart, "mixed", "--A\n\nin\n--A--"}},
      {"its header block ends at its own first section line", mixedA + "--A\n\nin\n--A--\n",
       {kTypeMultipart, "mixed", "--A\n\nin\n--A--"}},
      {"a multipart inside it has A",
       "Content-Type: multipart/mixed; boundary=K\n\n--K\n" + mixedA + "\n--A\n\nin\n--A--\n--K--\n",
       {kTypeMultipart, "mixed", "--K\n" + mixedA + "\n--A\n\nin\n--A--\n--K--"}},
      {"a multipart inside it lacks its closing line",
       "Content-Type: multipart/mixed; boundary=K\n\n--K\n" + mixedA + "\n--A\n\nin\n--K--\n",
       {kTypeMultipart, "mixed", "--K\n" + mixedA + "\n--A\n\nin\n--K--"}},
      {"a multipart inside it with A and no section of its own leaves its closing line to its parent",
       mixedA + "\n--A\n" + mixedA + "\npreamble\n--A--\nepilogue\n",
       {kTypeMultipart, "mixed", "--A\n" + mixedA + "\npreamble\n--A--\nepilogue"}},
      {"continuation lines and a header block cut short inside it",
       "Content-Type: multipart/mixed;\n boundary=K\n\n--K\nContent-Type: multipart/mixed;\n\tboundary=A\n--A\n\nin\n"
       "--A--\n--K--\n",
       {kTypeMultipart, "mixed",
        "--K\nContent-Type: multipart/mixed;\n\tboundary=A\n--A\n\nin\n--A--\n--K--"}},
      {"an enclosed message that holds a multipart with A",
       "Content-Type: message/rfc822\n\n" + mixedA + "\n--A\n\nin\n--A--\n",
       {kTypeMessage, "rfc822", mixedA + "\n--A\n\nin\n--A--"}},
      {"an enclosed message cut short by a line that is no header field is text",
       "Content-Type: message/rfc822\nnot a field\n" + mixedA + "\n",
       {kTypeMessage, "rfc822", "not a field\n" + mixedA}},
  };
  for (const auto &c : cases) {
    auto &o = Parse(around + c.kept + after);
    auto leaves = mime_cases::Leaves(o);
    // The header part is not counted. The message's own multipart gets no part, which leaves limit
    // - 1 nested ones, the kept part and the text part after it.
    EXPECT_EQ(leaves.size(), static_cast<size_t>(limit + 1)) << c.name;
    // EXPECT does not stop the test, and the range below needs two leaves to step back over.
    if (leaves.size() < 2) continue;
    const std::vector<Leaf> got(leaves.end() - 2, leaves.end());
    const std::vector<Leaf> expected = {c.leaf, {kTypeText, "plain", "after"}};
    EXPECT_EQ(mime_cases::Describe(got), mime_cases::Describe(expected)) << c.name;
  }
}

// Made-up parts of every shape the walk past the limit reads: multiparts
// whose boundaries repeat A (also as A-- and in other case), enclosed
// messages, header blocks with continuation lines or cut short, missing
// closing lines, stray section lines.
std::string MadeUpPart(std::mt19937 &random, int depth) {
  // Each choice in a statement of its own, so that the order of draws is
  // the same with every compiler.
  auto pick = [&](std::initializer_list<const char *> choices) {
    // An entry that is listed more than once is drawn more often. Each call uses up one number, so
    // a choice added or removed changes the parts made from there on.
    return std::string(choices.begin()[random() % choices.size()]);
  };
  // How the header block ends: with an empty line, with nothing, with a line that is no field, or
  // with a line of blanks. It is drawn before the kind is known and goes unused for enclosed
  // messages.
  const std::string headersEnd = pick({"\n", "\n", "", "not a field\n", " \t\n"});
  std::string out;
  // The "--A" here stands behind a TAB and so is a continuation line of the field above it, not a
  // section line.
  if (random() % 4 == 0) out = pick({"X-Y: z\n cont\n", "Content-ID: <x>\n\t--A\n", "X-Y: z\n  \n"});
  // Of 20 values, 0 to 5 make a text part, 6 to 8 an enclosed message and the other 11 a
  // multipart.
  const unsigned kind = random() % 20;
  // The depth check ends the recursion: from depth 9 on only text parts are made.
  if (depth > 8 || kind < 6) {
    out += "Content-Type: text/plain\n" + headersEnd;
    return out + pick({"text\n", "--A\n", "--A--\n", "--a-- \n", ""});
  }
  if (kind < 9) {
    out += "Content-Type: message/rfc822\n" + pick({"\n", "", "x\n"});
    return out + MadeUpPart(random, depth + 1);
  }
  const std::string boundary = pick({"A", "A", "A", "a", "A--", "C"});
  out += "Content-Type: multipart/mixed;" + pick({" ", "\n "});
  out += "boundary=" + boundary + "\n" + headersEnd;
  if (random() % 4 == 0) out += pick({"preamble\n", "--A--\n", "--A\n"});
  // No section up to three. A multipart without any is wanted too, since it is read as text.
  for (unsigned n = random() % 4; n > 0; --n) {
    out += "--" + boundary + pick({"\n", "\t\n"});
    out += MadeUpPart(random, depth + 1);
  }
  // The closing line is missing one time in five, so that the part has to be ended by a line of
  // something around it.
  if (random() % 5) out += "--" + boundary + "--\n";
  if (random() % 4 == 0) out += pick({"epilogue\n", "--A--\n", "--A\n"});
  return out;
}

// A part past the limit ends where the same part ends one level below a
// multipart with its parent's boundary A: the text part after it then is a
// section of that multipart at both depths, or at neither.
TEST_F(Parser, APartPastTheLimitEndsWhereItEndsNestedLess) {
  // The fixed seed gives the same parts in each run. The standard fixes the numbers mt19937 yields
  // but not those of the distribution classes, so the draws take remainders directly.
  std::mt19937 random(20270101);
  const int limit = mimvola::kMaxNesting;
  for (int n = 0; n < 150; ++n) {
    std::string part = MadeUpPart(random, 0);
    // One part in three is given CR LF line ends; the lines wrapped around it keep LF.
    if (n % 3 == 0) {
      std::string crLf;
      for (char c : part) crLf += c == '\n' ? std::string("\r\n") : std::string(1, c);
      part = crLf;
    }
    // Puts the part into a multipart with boundary A that stands inside a number of multiparts
    // with boundary Z. Only that number differs between the two messages compared, and Z is no
    // boundary a made-up part uses.
    auto wrapped = [&](int outer) {
      std::string message = "To: x\n";
      for (int d = 0; d < outer; ++d) message += "Content-Type: multipart/mixed; boundary=Z\n\n--Z\n";
      message += "Content-Type: multipart/mixed; boundary=A\n\n--A\n" + part +
                 "--A\nContent-Type: text/plain\n\nafter\n--A--\n";
      for (int d = 0; d < outer; ++d) message += "--Z--\n";
      return message;
    };
    // Looks for a text part with the content "after" that has exactly the given number of
    // multiparts around it. If the made-up part swallowed the section, or it was read at another
    // level, there is no such part.
    auto afterIsASection = [](const mimvola::MimeObject &o, size_t sections) {
      for (size_t i = 1; i < o.parts.size(); ++i)
        if (o.sections[i].size() == sections && o.parts[i].type == kTypeText && o.parts[i].contentPath[0] &&
            FileContents(o.parts[i].contentPath) == "after")
          return true;
      return false;
    };
    // One Z and the A make two enclosing multiparts, and limit - 1 of Z plus the A make limit,
    // where a multipart inside the part is kept whole instead of walked. The test asks only that
    // both agree, not which answer is right.
    const bool shallow = afterIsASection(Parse(wrapped(1)), 2);
    const bool deep = afterIsASection(Parse(wrapped(limit - 1)), limit);
    EXPECT_EQ(deep, shallow) << "part " << n << ":\n" << part;
    // Destroyed in each round, so that the objects and files of 150 rounds do not pile up; the
    // list is cleared to keep TearDown off them.
    for (auto *o : objects_) mimvola::DestroyMimeObject(o);
    objects_.clear();
  }
}

// The multipart has no boundary, so its body becomes text although it looks like a header block.
// Scanning it as an enclosed message's header would change parts[0].rfc822 from -1.
TEST_F(Parser, FallbackTextIsNoHeaderBlock) {
  auto &o = Parse("From: a@b\nContent-Type: multipart/mixed\n\nContent-Transfer-Encoding: x\n\ntext\n");
  ASSERT_EQ(o.parts.size(), 2u);
  EXPECT_EQ(o.parts[0].rfc822, -1);
  EXPECT_EQ(o.parts[1].rfc822, 0);
}

// The content file's name comes from the raw file's name by changing the prefix. Here the
// directory holds "raw" as well, so a change at the first match in the path would point into
// another directory.
TEST_F(Parser, ContentFileSitsBesideTheRawFileInAWorkPathNamedRaw) {
  for (const char *name : {"rawmail", "raw"}) {
    work_ = (dir_ / name).string() + static_cast<char>(fs::path::preferred_separator);
    fs::create_directories(work_);
    auto &o = Parse(kAlternative);
    ASSERT_EQ(o.parts.size(), 3u) << name;
    for (size_t i = 1; i < 3; ++i) {
      const fs::path content = o.parts[i].contentPath, raw = o.parts[i].rawPath;
      EXPECT_EQ(content.parent_path(), raw.parent_path()) << name;
      // work_ ends in a separator, so its parent_path is the work directory itself.
      EXPECT_EQ(content.parent_path(), fs::path(work_).parent_path()) << name;
      EXPECT_EQ("cnt" + raw.filename().string().substr(3), content.filename().string()) << name;
    }
    EXPECT_EQ(FileContents(o.parts[1].contentPath), "plain text") << name;
  }
}

TEST_F(Parser, TemporaryFilesAreAlwaysNew) {
  auto *o = mimvola::NewMimeObject(work_.c_str());
  objects_.push_back(o);
  // A name is a prefix of three letters, a hexadecimal number and ".tmp". For "cnt1A2B.tmp" the
  // prefix is cut off and stoul stops at the dot, giving 0x1A2B.
  auto numberOf = [](const std::string &path) {
    return std::stoul(fs::path(path).filename().string().substr(3), nullptr, 16);
  };
  // The reverse of numberOf: builds the path for a prefix and a number, in upper-case hexadecimal
  // without leading zeros.
  auto nameFor = [&](const char *prefix, unsigned long n) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%lX.tmp", n);
    return (dir_ / (std::string(prefix) + tail)).string();
  };
  char first[kPathWidth] = {};
  ASSERT_TRUE(o->makeTempName("cnt", first));
  // The numbers below are counted from this one and wrap around: with n = 0xFFFF, after(1) is
  // (0xFFFF + 0) % 0xFFFF + 1 = 1, so 0 is not used.
  const unsigned long n = numberOf(first);
  // The k-th number after the first (numbers run from 1 to 0xFFFF).
  auto after = [n](unsigned long k) { return (n + k - 1) % 0xFFFF + 1; };
  // Files of another object stand where the next names would be.
  for (unsigned long k : {after(1), after(2), after(4)}) std::ofstream(nameFor("cnt", k)) << "other";
  char next[kPathWidth] = {};
  // The names for after(1) and after(2) are taken, so the object has to step over both without
  // touching the files.
  ASSERT_TRUE(o->makeTempName("cnt", next));
  EXPECT_EQ(numberOf(next), after(3));
  // A part's content file is named after its raw file unless another file
  // has that name: then it gets a new name of its own.
  std::ofstream(nameFor("cnt", after(5))) << "other";
  mimvola::MemorySource source(kAlternative);
  mimvola::LineReader reader(source);
  ASSERT_TRUE(mimvola::ParseMimeStream(*o, reader));
  ASSERT_EQ(o->parts.size(), 3u);
  // The file standing at after(4) has the prefix "cnt" and the header file another one, so the
  // number is free for it.
  EXPECT_EQ(numberOf(o->parts[0].contentPath), after(4));
  EXPECT_EQ(numberOf(o->parts[1].rawPath), after(5));
  // The raw file took after(5), but "cnt" with that number exists already, so the content file
  // moves on to after(6). The next part then starts at after(7), where both names are free and
  // share the number.
  EXPECT_EQ(numberOf(o->parts[1].contentPath), after(6));
  EXPECT_EQ(numberOf(o->parts[2].rawPath), after(7));
  EXPECT_EQ(numberOf(o->parts[2].contentPath), after(7));
  EXPECT_EQ(FileContents(o->parts[1].contentPath), "plain text");
  for (unsigned long k : {after(1), after(2), after(4), after(5)})
    EXPECT_EQ(FileContents(nameFor("cnt", k)), "other") << k;
}

// Objects alive at once start their names apart; natively an object made
// after another was destroyed names its files as that one did.
TEST_F(Parser, TemporaryNamesOfObjectsAliveAtOnceAndOneAfterAnother) {
  // Makes an object, registers it for TearDown and returns the first name it gives out; the object
  // itself is handed back through the parameter.
  auto firstName = [&](mimvola::MimeObject *&o) {
    o = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(o);
    char name[kPathWidth] = {};
    EXPECT_TRUE(o->makeTempName("cnt", name));
    return std::string(name);
  };
  mimvola::MimeObject *a, *b, *c;
  const std::string first = firstName(a);
  const std::string whileAlive = firstName(b);
  EXPECT_NE(whileAlive, first);
  mimvola::DestroyMimeObject(a);
  // The destroyed object has to leave the list, or TearDown would destroy it again. The other
  // objects stay registered.
  objects_.erase(std::find(objects_.begin(), objects_.end(), a));
  const std::string afterwards = firstName(c);
  EXPECT_NE(afterwards, whileAlive);
#ifndef _WIN32
  EXPECT_EQ(afterwards, first);
#endif
}

TEST_F(Parser, TwoObjectsInOneWorkDirectoryKeepTheirOwnFiles) {
  auto &a = Parse(kAlternative);
  auto &b = Parse(kAlternative);
  std::vector<std::string> names;
  for (auto *o : {&a, &b})
    for (const auto &p : o->parts)
      for (const char *path : {p.contentPath, p.rawPath})
        if (*path) names.push_back(path);
  // Sorting brings equal names together, so adjacent_find reports any path used twice, be it by
  // one object or by both.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  mimvola::DestroyMimeObject(&a);
  // The first entry is the object just destroyed, as it was parsed first. b stays valid, since the
  // list holds pointers.
  objects_.erase(objects_.begin());
  // Destroying one object must delete only the names it made itself; the files of the other in the
  // same directory are still readable.
  EXPECT_EQ(FileContents(b.parts[1].contentPath), "plain text");
  EXPECT_EQ(FileContents(b.parts[2].rawPath),
            "--abc\nContent-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n<p>caf=C3=A9</p>\n");
}

// The work directory is looked up by its name at each call: a directory put
// in its place after the parse is the one the destroy deletes the names in.
TEST_F(Parser, DestroyDeletesTheNamesInTheDirectoryThatStandsThereThen) {
  // This object is not put into objects_, as the test destroys it itself at the point it wants to
  // observe.
  const fs::path work = dir_ / "work", moved = dir_ / "moved";
  fs::create_directory(work);
  std::string workPath = work.string();
  workPath += fs::path::preferred_separator;
  auto *object = mimvola::NewMimeObject(workPath.c_str());
  mimvola::MemorySource source(kAlternative);
  mimvola::LineReader reader(source);
  ASSERT_TRUE(mimvola::ParseMimeStream(*object, reader));
  std::vector<std::string> names;
  // The names are noted before the rename, because afterwards the directory at this path is a new,
  // empty one.
  for (const auto &entry : fs::directory_iterator(work)) names.push_back(entry.path().filename().string());
  ASSERT_FALSE(names.empty());
  fs::rename(work, moved);
  fs::create_directory(work);
  // Files with the same names but not made by the object, so their removal shows that the destroy
  // goes by path.
  for (const auto &name : names) std::ofstream(work / name) << "stands in its place";
  mimvola::DestroyMimeObject(object);
  for (const auto &name : names) {
    EXPECT_FALSE(fs::exists(work / name)) << name;
    EXPECT_TRUE(fs::exists(moved / name)) << name;
  }
}

// Bodies go to their files in runs of whole lines where the read buffer
// holds them and line by line elsewhere: every buffer size gives the same
// files as reading one byte at a time.
TEST_F(Parser, EveryReadBufferSizeGivesTheSameFiles) {
  // The three sections mix CR LF, LF and lone CR as line ends and hold lines that look like
  // section lines, so that small blocks split line ends, escapes, base64 groups and boundaries at
  // many places.
  const std::string message =
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "soft=\r\nbreak =3D\rlone CR=\r--not a boundary\n=4\r\n\r\n"
      "--b\nContent-Transfer-Encoding: base64\n\n"
      "aGVsbG8g\r\nd29y\rbGQ=\n" + std::string(80, 'x') + " text labelled base64\nYQ==\n"
      "--b\r\n\r\nplain\r\n-- signature\r\n--bb\r\nends in a lone CR\r"
      "--b--\r\nepilogue\n";
  const auto filesOf = [&](uint32_t block) {
    auto *object = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(object);
    mimvola::MemorySource source(message);
    mimvola::LineReader reader(source, block);
    EXPECT_TRUE(mimvola::ParseMimeStream(*object, reader)) << "block " << block;
    std::vector<std::string> files;
    // Two entries for each of the four parts, the content at even places and the raw file at odd
    // ones: 2, 4 and 6 are the contents of the three sections. A missing file counts as an empty
    // string.
    for (const auto &p : object->parts)
      for (const char *path : {p.contentPath, p.rawPath}) files.push_back(*path ? FileContents(path) : "");
    return files;
  };
  const std::vector<std::string> bytewise = filesOf(1);
  ASSERT_EQ(bytewise.size(), 8u);
  // "soft=" joins the next line, the lone CR after "=3D" is a line end written as LF, "CR=" before
  // a lone CR is a soft break too, and "=4" gives "@".
  EXPECT_EQ(bytewise[2], "softbreak =\nlone CR--not a boundary\n@\n\n");
  // "aGVsbG8g", "d29y" and "bGQ=" give "hello world". The long line with blanks is copied as text
  // with CR LF, and decoding goes on after it: "YQ==" gives "a".
  EXPECT_EQ(bytewise[4], "hello world" + std::string(80, 'x') + " text labelled base64\r\na");
  // "-- signature" and "--bb" are body lines. The lone CR before the closing line is the line end
  // that belongs to it, so it is dropped.
  EXPECT_EQ(bytewise[6], "plain\r\n-- signature\r\n--bb\r\nends in a lone CR");
  // The small blocks cut inside lines, and 65536 takes the message in at once. The expected files
  // come from the run with one byte at a time, whose contents are checked above.
  for (uint32_t block : {2u, 3u, 5u, 16u, 61u, 200u, 65536u})
    EXPECT_EQ(filesOf(block), bytewise) << "block " << block;
}

// Parts of megabytes, whose files are written in many pieces of odd sizes
// as their lines are read: each file holds every byte once, in order, at
// any read buffer size.
TEST_F(Parser, LargePartsKeepEveryByte) {
  std::mt19937 random(18);
  std::string bytes(2'500'000, '\0');
  for (char &c : bytes) c = static_cast<char>(random());
  // Base64 makes 4 characters of each 3 bytes begun: 2,500,000 bytes give 833,334 groups or
  // 3,333,336 characters. The one byte more is no part of the text and is taken off after the
  // call.
  std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  Base64(&encoded[0], bytes.data(), static_cast<int>(bytes.size()));
  encoded.pop_back();
  std::string base64Body;
  for (size_t i = 0; i < encoded.size(); i += 76) base64Body += encoded.substr(i, 76) + "\r\n";
  std::string qpBody, qpContent, plainBody;
  for (int i = 0; qpBody.size() < 2'500'000; ++i) {
    const std::string words = "line " + std::to_string(i) + " of the text";
    qpBody += words + (i % 3 ? " caf=C3=A9\r\n" : " soft=\r\n");
    qpContent += words + (i % 3 ? " caf\xc3\xa9\n" : " soft");
    plainBody += words + "\r\n";
  }
  const std::string sections[] = {
      "--b\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Body,
      "--b\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n" + qpBody,
      "--b\r\nContent-Type: text/plain\r\n\r\n" + plainBody,
  };
  // Only the plain text loses its last CR LF to the section line behind it. The base64 content is
  // the bytes themselves, and the quoted-printable content keeps its last line end.
  const std::string contents[] = {bytes, qpContent, plainBody.substr(0, plainBody.size() - 2)};
  const std::string message = "Content-Type: multipart/mixed; boundary=b\r\n\r\n" + sections[0] + sections[1] +
                              sections[2] + "--b--\r\n";
  // With 4093 the block edges fall at ever other places within the lines; the larger size holds
  // many whole lines at once.
  for (uint32_t block : {4093u, 65536u}) {
    auto *object = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(object);
    mimvola::MemorySource source(message);
    mimvola::LineReader reader(source, block);
    ASSERT_TRUE(mimvola::ParseMimeStream(*object, reader)) << "block " << block;
    ASSERT_EQ(object->parts.size(), 4u) << "block " << block;
    for (size_t i = 0; i < 3; ++i) {
      const auto &part = object->parts[i + 1];
      // EXPECT_TRUE, not EXPECT_EQ: a failure should not print megabytes.
      EXPECT_TRUE(FileContents(part.rawPath) == sections[i]) << "raw file of part " << i + 1 << ", block " << block;
      EXPECT_TRUE(FileContents(part.contentPath) == contents[i])
          << "content file of part " << i + 1 << ", block " << block;
    }
  }
}

#ifndef _WIN32
// Files may grow to a limit (as on a full disk): a write past it, even one
// the system takes in part, fails the parse.
TEST_F(Parser, AFileThatCannotBeWrittenFailsTheParse) {
  // The header file takes 43 bytes and the part's content about 1500. So a limit of 20 already
  // stops the header file, 1000 lets it pass and stops the part's files, and 1 << 20 is above them
  // all.
  const std::string message =
      "Content-Type: multipart/mixed; boundary=b\n\n--b\n\n" + Repeat("a line of text\n", 100) + "--b--\n";
  const struct {
    rlim_t limit;
    bool ok;
    const char *what;
  } cases[] = {
      {20, false, "the header file"},
      {1000, false, "the part's files, the first write taken in part"},
      {1 << 20, true, "every file"},
  };
  for (const auto &c : cases) {
    auto *object = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(object);
    mimvola::MemorySource source(message);
    mimvola::LineReader reader(source);
    bool parsed;
    DWORD error;
    {
      // The limit lives only in this block, so it does not hold for the checks and the clean-up
      // that follow.
      const FileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.set()) << c.what;
      // Cleared so that an error left by something earlier cannot pass for the one expected from
      // the parse.
      SetLastError(0);
      parsed = mimvola::ParseMimeStream(*object, reader);
      // Read straight after the parse and still inside the block, before the end of the limit or
      // another call can change it.
      error = GetLastError();
    }
    EXPECT_EQ(parsed, c.ok) << c.what;
    if (!c.ok) {
      EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT)) << c.what;
    }
  }
  // A failed parse may leave files cut short; the destroy has to remove those as well as the
  // complete ones.
  for (auto *o : objects_) mimvola::DestroyMimeObject(o);
  objects_.clear();
  EXPECT_EQ(FilesLeft(), 0u);
}
#endif

// A source whose reads fail once a number of bytes has been read.
class FailingSource : public mimvola::ByteSource {
 public:
  FailingSource(std::string bytes, uint32_t goodBytes) : inner_(std::move(bytes)), left_(goodBytes) {}
  // Passes reads on but cuts them to the bytes still allowed: with 10 good bytes and a block of
  // 16, the first read yields 10 and the next one fails. The failing read sets its error and
  // reports 0 bytes.
  bool read(void *buffer, uint32_t size, uint32_t *got) override {
    if (left_ == 0) {
      SetLastError(ERROR_READ_FAULT);
      *got = 0;
      return false;
    }
    const bool ok = inner_.read(buffer, size < left_ ? size : left_, got);
    // Cannot run below zero, since the size asked for was cut to left_ just before.
    left_ -= *got;
    return ok;
  }
  // Seeking does not give bytes back: left_ counts what was handed out, so bytes read twice count
  // twice.
  bool seekTo(uint32_t position) override { return inner_.seekTo(position); }

 private:
  mimvola::MemorySource inner_;
  uint32_t left_;
};

TEST_F(Parser, AReadErrorFailsTheParse) {
  // The last failure lies in the closing line, the last the parse reads: the
  // epilogue after it belongs to no part and is never read.
  const std::string message = kAlternative;
  // 0 fails the very first read, 10 ends exactly behind the From line, 120 lies in the header
  // block of the first section, and the last value lies behind "--a" of the closing line.
  for (uint32_t good : {0u, 10u, 120u, static_cast<uint32_t>(message.find("--abc--")) + 3}) {
    auto *object = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(object);
    FailingSource source(message, good);
    mimvola::LineReader reader(source, 16);
    SetLastError(0);
    EXPECT_FALSE(mimvola::ParseMimeStream(*object, reader)) << good;
    // The error the source set must still be there after the parse: what the parser does on its
    // way out, such as closing files, must not replace it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_READ_FAULT)) << good;
  }
}

}  // namespace
