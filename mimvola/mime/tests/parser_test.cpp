// The parser over small messages: the parts it records and the files it
// leaves for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_contents.h"
#include "line_reader.h"
#include "mime_object.h"
#include "parser.h"

namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string &s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

class Parser : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mimvola-parser-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    work_ = dir_.string();
    work_ += fs::path::preferred_separator;
  }
  void TearDown() override {
    for (auto *o : objects_) mimvola::DestroyMimeObject(o);
    fs::remove_all(dir_);
  }

  mimvola::MimeObject &Parse(const std::string &message, bool expectOk = true) {
    auto *object = mimvola::NewMimeObject(work_.c_str());
    objects_.push_back(object);
    mimvola::MemorySource source(message);
    mimvola::LineReader reader(source, 7);  // small blocks: lines straddle reads
    EXPECT_EQ(mimvola::ParseMimeStream(*object, reader, nullptr, nullptr, nullptr), expectOk);
    return *object;
  }

  size_t FilesLeft() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }

  fs::path dir_;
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
  EXPECT_EQ(FileContents(header.contentPath), "From: a@b\nSubject: hi\nContent-Transfer-Encoding: 7bit\n\n");
  EXPECT_NE(std::string(header.contentPath).find("rfc"), std::string::npos) << header.contentPath;
  const auto &body = o.parts[1];
  EXPECT_EQ(body.rfc822, 0);
  EXPECT_EQ(body.encoding, kEncoding7bit);
  EXPECT_STREQ(body.boundary, "");
  EXPECT_STREQ(body.rawPath, "");
  EXPECT_EQ(FileContents(body.contentPath), "line one\nline two\n");
}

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

TEST_F(Parser, ContentTypeValues) {
  struct Case {
    const char *header;
    int type;
    const char *typeName;
    const char *subtype;
    const char *params;
  } cases[] = {
      {"Content-Type: text/html; charset=utf-8", kTypeText, "text", "html", "charset=utf-8"},
      {"Content-Type:text/plain", kTypeUnknown, "", "plain", ""},  // the character after ':' is skipped
      {"Content-Type: text/plain ; charset=x", kTypeText, "text", "plain ", "charset=x"},
      {"Content-Type: IMAGE/png;\tname=\"a b.png\"", kTypeImage, "image", "png", "name=\"a b.png\""},
      {"Content-Type: x-custom/thing", kTypeUnknown, "", "thing", ""},
      {"Content-Type: application/octet-stream;\n name=f.bin", kTypeApplication, "application", "octet-stream",
       "name=f.bin"},
  };
  for (const auto &c : cases) {
    auto &o = Parse(std::string("To: x\n") + c.header + "\n\nbody\n");
    ASSERT_EQ(o.parts.size(), 2u) << c.header;
    const auto &p = o.parts[1];
    EXPECT_EQ(p.type, c.type) << c.header;
    EXPECT_STREQ(p.typeName, c.typeName) << c.header;
    EXPECT_STREQ(p.subtype, c.subtype) << c.header;
    EXPECT_STREQ(p.params, c.params) << c.header;
  }
}

TEST_F(Parser, ParametersFarBehindTheTypeAreKept) {
  const std::string filler(400, 'x');
  auto &o = Parse("To: x\nContent-Type: multipart/mixed; a=" + filler +
                  "; boundary=zz\n\n--zz\n\npart\n--zz--\n");
  ASSERT_EQ(o.parts.size(), 2u);
  EXPECT_STREQ(o.parts[1].boundary, "--zz");
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "part\n");
}

TEST_F(Parser, TransferEncodings) {
  struct Case {
    const char *value;
    int encoding;
  } cases[] = {{"7bit", 1}, {"8BIT", 4}, {"base64", 3}, {"Base64x", 3}, {"binary", 5}, {"quoted-printable", 2},
               {"  quoted-printable", 2}, {"x-uue", 0}};
  for (const auto &c : cases) {
    auto &o = Parse(std::string("To: x\nContent-Transfer-Encoding: ") + c.value + "\n\n\n");
    ASSERT_EQ(o.parts.size(), 2u) << c.value;
    EXPECT_EQ(o.parts[1].encoding, c.encoding) << c.value;
  }
}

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
      {"8bit copied line by line", "8bit", "caf\xc3\xa9\r\nend", "caf\xc3\xa9\nend\n"},
  };
  for (const auto &c : cases) {
    auto &o = Parse(std::string("To: x\nContent-Transfer-Encoding: ") + c.encoding + "\n\n" + c.body);
    ASSERT_EQ(o.parts.size(), 2u) << c.name;
    EXPECT_EQ(FileContents(o.parts[1].contentPath), c.content) << c.name;
  }
}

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
  EXPECT_EQ(FileContents(plain.contentPath), "plain text\n");
  EXPECT_NE(std::string(plain.contentPath).find("cnt"), std::string::npos) << plain.contentPath;
  EXPECT_STREQ(html.subtype, "html");
  EXPECT_EQ(html.encoding, kEncodingQuotedPrintable);
  EXPECT_EQ(FileContents(html.rawPath),
            "--abc\nContent-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n<p>caf=C3=A9</p>\n");
  EXPECT_EQ(FileContents(html.contentPath), "<p>caf\xc3\xa9</p>\n");
  // The content file sits beside the raw file with the same unique part.
  std::string expected = html.rawPath;
  expected.replace(expected.rfind("raw"), 3, "cnt");
  EXPECT_EQ(std::string(html.contentPath), expected);
}

TEST_F(Parser, BoundaryParameterForms) {
  for (const char *param : {"boundary=\"abc\"", "boundary=abc;x=y", "boundary=abc more", "BOUNDARY=abc\tx"}) {
    auto &o = Parse(std::string("To: x\nContent-Type: multipart/mixed; ") + param + "\n\n--abc\n\nbody\n--abc--\n");
    ASSERT_EQ(o.parts.size(), 2u) << param;
    EXPECT_STREQ(o.parts[1].boundary, "--abc") << param;
  }
}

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

TEST_F(Parser, ALineThatBeginsWithTheBoundaryEndsTheBody) {
  auto &o = Parse("To: x\nContent-Type: multipart/mixed; boundary=abc\n\n--abc\n\none\n--abcdef\ntwo\n--abc--\n");
  ASSERT_EQ(o.parts.size(), 2u);
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "one\n");
}

TEST_F(Parser, NestedMultipartStandsBeforeItsParts) {
  auto &o = Parse(
      "To: x\nContent-Type: multipart/mixed; boundary=out\n\n"
      "--out\nContent-Type: multipart/alternative; boundary=in\n\n"
      "--in\n\ninner plain\n--in--\n"
      "--out\nContent-Type: image/png; name=p.png\nContent-Transfer-Encoding: base64\n\niVBORw==\n"
      "--out--\n");
  ASSERT_EQ(o.parts.size(), 4u);
  EXPECT_EQ(o.parts[1].type, kTypeMultipart);
  EXPECT_STREQ(o.parts[1].boundary, "--in");
  EXPECT_STREQ(o.parts[1].contentPath, "");
  EXPECT_EQ(FileContents(o.parts[1].rawPath), "--out\nContent-Type: multipart/alternative; boundary=in\n\n");
  EXPECT_STREQ(o.parts[2].boundary, "--in");
  EXPECT_EQ(FileContents(o.parts[2].contentPath), "inner plain\n");
  EXPECT_STREQ(o.parts[3].boundary, "--out");
  EXPECT_EQ(FileContents(o.parts[3].contentPath), std::string("\x89PNG", 4));
}

TEST_F(Parser, NestedMultipartWithoutCloserEndsAtTheOuterBoundary) {
  auto &o = Parse(
      "To: x\nContent-Type: multipart/mixed; boundary=out\n\n"
      "--out\nContent-Type: multipart/alternative; boundary=in\n\n"
      "--in\n\ninner\n"
      "--out\n\nlost: its opener was taken by the inner walk\n"
      "--out--\n");
  ASSERT_EQ(o.parts.size(), 3u);
  EXPECT_EQ(FileContents(o.parts[2].contentPath), "inner\n");
}

TEST_F(Parser, APartWithoutAnEmptyLineStillEndsAtTheNextBoundary) {
  auto &o = Parse("To: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain\n--b\n\nsecond\n--b--\n");
  ASSERT_EQ(o.parts.size(), 3u);
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "");
  EXPECT_EQ(FileContents(o.parts[2].contentPath), "second\n");
}

TEST_F(Parser, EnclosedMessageGetsAHeaderPartOfItsOwn) {
  auto &o = Parse("To: x\nContent-Type: message/rfc822\n\nSubject: inner\nX-Y: z\n\ninner body\n");
  // The enclosed message has no recognised header: its header part takes
  // the rest, and its scan decides parts[0].rfc822.
  ASSERT_EQ(o.parts.size(), 2u);
  EXPECT_EQ(o.parts[0].rfc822, 0);
  EXPECT_EQ(FileContents(o.parts[1].contentPath), "Subject: inner\nX-Y: z\n\ninner body\n");
}

TEST_F(Parser, DeepNestingIsBounded) {
  std::string message = "To: x\n";
  for (int i = 0; i < 200; ++i) message += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\n\n--b" + std::to_string(i) + "\n";
  message += "\nend\n";
  auto &o = Parse(message);
  EXPECT_GT(o.parts.size(), 1u);
  EXPECT_LE(o.parts.size(), static_cast<size_t>(mimvola::kMaxNesting) + 2);
}

TEST_F(Parser, DestroyingTheObjectRemovesEveryFile) {
  Parse(kAlternative);
  Parse("To: x\nContent-Type: multipart/mixed\n\nno boundary parameter\n");
  EXPECT_GT(FilesLeft(), 0u);
  for (auto *o : objects_) mimvola::DestroyMimeObject(o);
  objects_.clear();
  EXPECT_EQ(FilesLeft(), 0u);
}

TEST_F(Parser, AHeaderFileThatCannotBeMadeFailsTheParse) {
  work_ = (dir_ / "missing" / "").string();
  auto &o = Parse("To: x\n\nbody\n", false);
  EXPECT_EQ(o.parts.size(), 1u);
}

}  // namespace
