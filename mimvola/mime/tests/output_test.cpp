// What the library writes from a parsed message: the body text file in the
// form the options ask for, and a MIME file rebuilt from the parts, with the
// uuencoded-block handling of single-part messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "environment.h"
#include "file_contents.h"
#include "file_size_limit.h"
#include "line_reader.h"
#include "link_tree.h"
#include "mime_api.h"
#include "mime_object.h"
#include "nested_message.h"
#include "parser.h"
#include "repeat_text.h"
#include "server_file.h"
#include "test_dir.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;

// The login the stand-in server library reports: kind, and for a user (1)
// the account's ShowEmailHeaders.
void SetLogin(int kind, int showHeaders) {
  // Both settings live in the process environment and stay until changed, so the fixture puts back
  // 0 and 1 before and after each test.
  SetEnv("ZVSRV2_LOGIN_KIND", std::to_string(kind).c_str());
  SetEnv("ZVSRV2_USER_HEADERS", std::to_string(showHeaders).c_str());
}

// The writer adds this as the last line of the top header block of a rebuilt MIME file. The body
// text file does not get it.
const char kMark[] = "X-ZvMimvola: v8.0.454.9\n";

// multipart/alternative: a plain and an HTML version.
const char kAlternative[] =
    "From: a@b\n"
    "To: c@d\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain body\n"
    "--alt\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>html body</p>\n"
    "--alt--\n";
// In the body text file the MIME headers turn into X-Orig- lines, since that file holds one body
// and no longer the multipart they describe. From and To stay as they are, and the empty line at
// the end separates the headers from the body.
const char kAlternativeHeaders[] =
    "From: a@b\n"
    "To: c@d\n"
    "X-Orig-MIME-Version: 1.0\n"
    "X-Orig-Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n";

// multipart/mixed: a plain text and an attachment.
const char kMixed[] =
    "From: a@b\n"
    "Content-Type: multipart/mixed; boundary=mix\n"
    "\n"
    "--mix\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain body\n"
    "--mix\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAEC\n"
    "--mix--\n";

// Ends right after the header block, so the only typed part is the header part itself. That is why
// the norfc case below still expects header lines.
const char kHeadersOnly[] = "From: a@b\nContent-Type: text/plain\n\n";

// No header lines: the header part holds the whole text.
const char kNoHeaders[] = "hello world\nMIME-Version: 1.0\n\nbody\n";

// A part whose type has no subtype.
const char kNoSubtype[] =
    "From: a@b\n"
    "Content-Type: multipart/mixed; boundary=mix\n"
    "\n"
    "--mix\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain body\n"
    "--mix\n"
    "Content-Type: application\n"
    "\n"
    "bare\n"
    "--mix--\n";
const char kNoSubtypeHeaders[] = "From: a@b\nX-Orig-Content-Type: multipart/mixed; boundary=mix\n\n";

class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "work");
    work_ = (dir_ / "work").string();
    work_ += fs::path::preferred_separator;
    SetLogin(0, 1);
  }
  void TearDown() override {
    for (auto *o : objects_) mimvola::DestroyMimeObject(o);
    SetLogin(0, 1);
  }

  mimvola::MimeObject &Parse(const std::string &message, const std::string &work = std::string()) {
    auto *object = mimvola::NewMimeObject(work.empty() ? work_.c_str() : work.c_str());
    objects_.push_back(object);
    mimvola::MemorySource source(message);
    mimvola::LineReader reader(source);
    EXPECT_TRUE(mimvola::ParseMimeStream(*object, reader));
    return *object;
  }

  std::string Out() const { return (dir_ / "out.eml").string(); }

  // Destroys an object that Parse made, before the test ends.
  void Discard(mimvola::MimeObject &object) {
    objects_.erase(std::find(objects_.begin(), objects_.end(), &object));
    mimvola::DestroyMimeObject(&object);
  }

  TestDir scratch_{"mimvola-output"};
  fs::path dir_{native(scratch_.root())};
  std::string work_;
  std::vector<mimvola::MimeObject *> objects_;
};

// The word before the first semicolon names the wanted subtype, in any letter case; rfc or norfc
// after it forces the header block in or out. With neither, a server login gets the headers and a
// user gets them according to the account. A subtype that no part has falls back to plain, so
// "html" on a message without HTML yields the plain text and hasHtml 0.
TEST_F(Output, BodyTextInTheFormTheOptionsAskFor) {
  struct Case {
    const char *name;
    const char *message;
    const char *options;
    int loginKind;  // 1: a user, whose account shows headers when showHeaders
    int showHeaders;
    std::string expected;
    int hasHtml;
  } cases[] = {
      {"html, user shows headers", kAlternative, "html", 1, 1,
       std::string(kAlternativeHeaders) + "<p>html body</p>", 1},
      {"html, user hides headers", kAlternative, "html", 1, 0, "<p>html body</p>", 1},
      {"upper-case options", kAlternative, "HTML;NoRfc", 0, 1, "<p>html body</p>", 1},
      {"plain, server login", kAlternative, "plain", 0, 1, std::string(kAlternativeHeaders) + "plain body", 0},
      {"plain, user hides headers", kAlternative, "plain", 1, 0, "plain body", 0},
      {"rfc overrides the account", kAlternative, "plain;rfc", 1, 0,
       std::string(kAlternativeHeaders) + "plain body", 0},
      {"norfc overrides the server login", kAlternative, "plain;norfc", 0, 1, "plain body", 0},
      {"unknown subtype falls back to plain", kAlternative, "xyz;rfc", 1, 0,
       std::string(kAlternativeHeaders) + "plain body", 0},
      {"empty preference, no part without subtype", kAlternative, ";rfc", 0, 1,
       std::string(kAlternativeHeaders) + "plain body", 0},
      {"empty preference chooses the part without subtype", kNoSubtype, ";rfc", 0, 1,
       std::string(kNoSubtypeHeaders) + "bare", 0},
      {"html wanted, none there, norfc", kMixed, "html;norfc", 0, 1, "plain body", 0},
      {"headers only, norfc: the only typed part", kHeadersOnly, "plain;norfc", 0, 1,
       "From: a@b\nX-Orig-Content-Type: text/plain\n\n", 0},
      {"no header lines: written unchanged", kNoHeaders, "html;norfc", 0, 1, kNoHeaders, 0},
  };
  for (const auto &c : cases) {
    // The login has to be in place before the extraction, which depends on it when the options
    // name neither rfc nor norfc.
    SetLogin(c.loginKind, c.showHeaders);
    auto &o = Parse(c.message);
    EXPECT_TRUE(mimvola::ExtractBodyText(o, c.options)) << c.name;
    EXPECT_EQ(std::string(o.bodyTextPath), work_ + "MimeMail.dat") << c.name;
    // The cases share one file name, so each must replace what the last one wrote. The bodies end
    // without an LF because the line end before a boundary line belongs to the boundary: "plain
    // body\n--alt" gives "plain body".
    EXPECT_EQ(FileContents(work_ + "MimeMail.dat"), c.expected) << c.name;
    EXPECT_EQ(o.hasHtml, c.hasHtml) << c.name;
  }
}

// Inside the work directory, as the temporary files are, whether or not its
// path ends in a separator.
TEST_F(Output, BodyTextInsideAWorkPathWithoutSeparator) {
  const std::string work = (dir_ / "work").string();
  auto &o = Parse(kMixed, work);
  EXPECT_TRUE(mimvola::ExtractBodyText(o, "plain;norfc"));
  EXPECT_EQ(std::string(o.bodyTextPath), work + "\\MimeMail.dat");
  EXPECT_EQ(FileContents(native(work + "\\MimeMail.dat")), "plain body");
  EXPECT_FALSE(fs::exists(work + "MimeMail.dat")) << "nothing beside the directory";
}

// Whatever stands under the body text's name is replaced, never written
// through: a link to a file goes itself; where a directory or a link to one
// stands, no body text is written. No temporary file is left either way.
TEST_F(Output, BodyTextIsNeverWrittenThroughWhatStandsUnderItsName) {
  const struct {
    const char *caseName;
    const char *work;  // the work directory below the case's directory
    bool written;
  } cases[] = {
      {"bodytext-over-a-file-link", "work\\", true},
      {"bodytext-over-a-directory-link", "work\\sub\\", false},
  };
  for (const auto &c : cases) {
    const std::string tree = LinkTree(c.caseName);
    ASSERT_FALSE(tree.empty());
    const fs::path work = native(tree + "\\" + c.work);
    std::set<std::string> before;
    for (const auto &entry : fs::directory_iterator(work)) before.insert(entry.path().filename().string());
    auto &o = Parse(kMixed, tree + "\\" + c.work);
    SetLastError(0);
    EXPECT_EQ(mimvola::ExtractBodyText(o, "plain;norfc"), c.written ? TRUE : FALSE) << c.caseName;
    EXPECT_TRUE(LinkTargetsIntact(tree)) << c.caseName << ": written through a link";
    if (c.written) {
      EXPECT_EQ(FileContents(work / "MimeMail.dat"), "plain body") << c.caseName;
    } else {
      EXPECT_NE(GetLastError(), 0u) << c.caseName << ": the reason";
      EXPECT_TRUE(fs::is_directory(work / "MimeMail.dat")) << c.caseName;
    }
    Discard(o);
    EXPECT_TRUE(LinkTargetsIntact(tree)) << c.caseName << ": deleted through a link";
    std::set<std::string> after;
    for (const auto &entry : fs::directory_iterator(work)) after.insert(entry.path().filename().string());
    if (c.written) before.erase("MimeMail.dat");
    EXPECT_EQ(after, before) << c.caseName << ": the object's files are gone, and only they";
    RemoveLinkTree(tree);
  }
  fs::create_directories(dir_ / "work" / "MimeMail.dat");
  auto &o = Parse(kMixed);
  EXPECT_FALSE(mimvola::ExtractBodyText(o, "plain;norfc")) << "a directory of that name";
  Discard(o);
  EXPECT_TRUE(fs::is_directory(dir_ / "work" / "MimeMail.dat"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "work"), fs::directory_iterator()), 1) << "files left";
}

// An object deletes the body text only while it is the file the object
// wrote: not once another object wrote its own, nor once another file took
// the name.
TEST_F(Output, AnObjectDeletesOnlyTheBodyTextItWrote) {
  const fs::path bodyText = dir_ / "work" / "MimeMail.dat";
  auto &first = Parse(kMixed);
  auto &second = Parse(kAlternative);
  ASSERT_TRUE(mimvola::ExtractBodyText(first, "plain;norfc"));
  ASSERT_TRUE(mimvola::ExtractBodyText(second, "html;norfc"));
  EXPECT_EQ(FileContents(bodyText), "<p>html body</p>") << "the last one wins";
  Discard(first);
  EXPECT_EQ(FileContents(bodyText), "<p>html body</p>") << "the first object took the second one's body text";
  Discard(second);
  EXPECT_FALSE(fs::exists(bodyText));

  auto &third = Parse(kMixed);
  ASSERT_TRUE(mimvola::ExtractBodyText(third, "plain;norfc"));
  // Made before the name is taken, so that it cannot be given the number
  // of the file it replaces.
  std::ofstream(dir_ / "other.txt") << "another program's";
  fs::rename(dir_ / "other.txt", bodyText);
  Discard(third);
  EXPECT_EQ(FileContents(bodyText), "another program's");
}

TEST_F(Output, BodyTextThatCannotBeCreated) {
  auto &o = Parse(kAlternative);
  o.workPath = (dir_ / "missing").string() + static_cast<char>(fs::path::preferred_separator);
  EXPECT_FALSE(mimvola::ExtractBodyText(o, "html"));
  EXPECT_EQ(std::string(o.bodyTextPath), o.workPath + "MimeMail.dat");
  EXPECT_EQ(o.hasHtml, 0);
}

#ifndef _WIN32
// A body text that cannot be written whole (a full disk) is not put in
// place: FALSE with the reason, whatever stood under the name stays, and no
// temporary file is left.
TEST_F(Output, ABodyTextCutShortIsNotPutInPlace) {
  const std::string html = "<p>" + Repeat("html body ", 2000) + "</p>\n";
  const std::string message = "Content-Type: multipart/alternative; boundary=\"alt\"\n\n--alt\n"
                              "Content-Type: text/html\n\n" + html + "--alt--\n";
  auto &o = Parse(message);
  const fs::path bodyText = dir_ / "work" / "MimeMail.dat";
  std::ofstream(bodyText) << "the body text before";
  std::set<std::string> before;
  for (const auto &entry : fs::directory_iterator(dir_ / "work")) before.insert(entry.path().filename().string());
  BOOL written;
  DWORD error;
  {
    const FileSizeLimit limit(html.size() / 2);
    ASSERT_TRUE(limit.set());
    SetLastError(0);
    written = mimvola::ExtractBodyText(o, "html;norfc");
    error = GetLastError();
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_WRITE_FAULT));
  EXPECT_EQ(o.hasHtml, 0);
  EXPECT_EQ(FileContents(bodyText), "the body text before");
  std::set<std::string> after;
  for (const auto &entry : fs::directory_iterator(dir_ / "work")) after.insert(entry.path().filename().string());
  EXPECT_EQ(after, before) << "a temporary file left";
  Discard(o);
  EXPECT_EQ(FileContents(bodyText), "the body text before") << "deleted by an object that did not write it";
}
#endif

TEST_F(Output, BodyTextSkipsAPartWhoseContentIsGone) {
  auto &o = Parse(kAlternative);
  // Part 0 is the header block, part 1 the plain text and part 2 the HTML; the index below relies
  // on this order.
  ASSERT_EQ(o.parts.size(), 3u);
  fs::remove(o.parts[1].contentPath);
  // Success all the same: the header block is written, and the body that cannot be read adds
  // nothing to it.
  EXPECT_TRUE(mimvola::ExtractBodyText(o, "plain;rfc"));
  EXPECT_EQ(FileContents(o.bodyTextPath), kAlternativeHeaders);
}

// multipart/mixed holding a multipart/alternative and an attachment.
const char kNested[] =
    "From: a@b\n"
    "Content-Type: multipart/mixed; boundary=\"mix\"\n"
    "\n"
    "--mix\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain body\n"
    "--alt\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>x</p>\n"
    "--alt--\n"
    "--mix\n"
    "Content-Type: text/plain; name=\"n.txt\"\n"
    "Content-Disposition: attachment; filename=\"n.txt\"\n"
    "\n"
    "attached text\n"
    "--mix--\n";
// A rebuilt file is MIME again, so Content-Type keeps its name here instead of turning into an
// X-Orig- line. The pieces that follow repeat the source text of the message, so a case can leave
// one out and expect the rest byte for byte.
const char kNestedHeader[] = "From: a@b\nContent-Type: multipart/mixed; boundary=\"mix\"\nX-ZvMimvola: v8.0.454.9\n\n";
const char kNestedAlternative[] = "--mix\nContent-Type: multipart/alternative; boundary=\"alt\"\n\n";
const char kNestedPlain[] = "--alt\nContent-Type: text/plain\n\nplain body\n";
const char kNestedHtml[] = "--alt\nContent-Type: text/html\n\n<p>x</p>\n";
const char kNestedAttachment[] =
    "--mix\nContent-Type: text/plain; name=\"n.txt\"\nContent-Disposition: attachment; filename=\"n.txt\"\n\n"
    "attached text\n";

const char kAlternativeHeader[] =
    "From: a@b\nTo: c@d\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=\"alt\"\n"
    "X-ZvMimvola: v8.0.454.9\n\n";

TEST_F(Output, MimeFileFromParts) {
  const std::string s = kNestedHeader;
  struct Case {
    const char *name;
    const char *message;
    int flags;
    const char *top;
    const char *bottom;
    std::string expected;
  } cases[] = {
      {"single part with texts", "From: a@b\nContent-Transfer-Encoding: quoted-printable\n\ncaf=C3=A9\nsecond\n", 0,
       "T1\r\nT2", "B",
       std::string("From: a@b\nX-Orig-Content-Transfer-Encoding: quoted-printable\n") + kMark +
           "\nT1\nT2\ncaf\xC3\xA9\nsecond\n\nB\n\n"},
      {"alternative as it was", kAlternative, 0, nullptr, "",
       std::string(kAlternativeHeader) + "--alt\nContent-Type: text/plain\n\nplain body\n" +
           "--alt\nContent-Type: text/html\n\n<p>html body</p>\n--alt--\n"},
      {"alternative without html", kAlternative, 1, nullptr, nullptr,
       std::string(kAlternativeHeader) + "--alt\nContent-Type: text/plain\n\nplain body\n--alt--\n"},
      {"alternative with texts", kAlternative, 0, "T", "B",
       std::string(kAlternativeHeader) + "--alt\nContent-Type: text/plain\n\nT\n\nplain body\n\nB\n\n" +
           "--alt\nContent-Type: text/html\n\n<html><pre>T</pre></html>\n\n<p>html body</p>\n"
           "\n<html><pre>B</pre></html>\n\n--alt--\n"},
      {"nested as it was", kNested, 0, nullptr, nullptr,
       s + kNestedAlternative + kNestedPlain + kNestedHtml + "--alt--\n" + kNestedAttachment + "--mix--\n"},
      {"nested without html: inner section closed where html stood", kNested, 1, nullptr, nullptr,
       s + kNestedAlternative + kNestedPlain + "--alt--\n" + kNestedAttachment + "--mix--\n"},
      {"nested without attachments: both sections closed", kNested, 2, nullptr, nullptr,
       s + kNestedAlternative + kNestedPlain + kNestedHtml + "--alt--\n--mix--\n"},
      {"texts go into no attachment", kNested, 1, "T", nullptr,
       s + kNestedAlternative + "--alt\nContent-Type: text/plain\n\nT\n\nplain body\n--alt--\n" + kNestedAttachment +
           "--mix--\n"},
      {"flags 1 and 2 and other bits", kMixed, 3 | 0x100, nullptr, nullptr,
       std::string("From: a@b\nContent-Type: multipart/mixed; boundary=mix\n") + kMark +
           "\n--mix\nContent-Type: text/plain\n\nplain body\n--mix--\n"},
      {"alternative with a bottom text alone", kAlternative, 0, nullptr, "B",
       std::string(kAlternativeHeader) + "--alt\nContent-Type: text/plain\n\nplain body\n\nB\n\n" +
           "--alt\nContent-Type: text/html\n\n<p>html body</p>\n\n<html><pre>B</pre></html>\n\n--alt--\n"},
      {"an empty top text is none", kAlternative, 1, "", "B",
       std::string(kAlternativeHeader) + "--alt\nContent-Type: text/plain\n\nplain body\n\nB\n\n--alt--\n"},
      {"single part with a bottom text alone", "From: a@b\n\nbody\n", 0, "", "B",
       std::string("From: a@b\n") + kMark + "\nbody\n\nB\n\n"},
      {"base64 text with a bottom text alone",
       "From: a@b\nContent-Type: multipart/mixed; boundary=\"mix\"\n\n--mix\nContent-Type: text/plain\n"
       "Content-Transfer-Encoding: base64\n\naGVsbG8KCndvcmxkCg==\n--mix--\n",
       0, nullptr, "B",
       std::string("From: a@b\nContent-Type: multipart/mixed; boundary=\"mix\"\n") + kMark +
           "\n--mix\nContent-Transfer-Encoding: 8bit\nContent-Type: text/plain\n\nhello\n\nworld\n\nB\n\n"
           "--mix--\n"},
      {"base64 text in a multipart is written decoded",
       "From: a@b\nContent-Type: multipart/mixed; boundary=\"mix\"\n\n--mix\nContent-Type: text/plain\n"
       "Content-Transfer-Encoding: base64\n\naGVsbG8KCndvcmxkCg==\n--mix--\n",
       0, "T", "B",
       std::string("From: a@b\nContent-Type: multipart/mixed; boundary=\"mix\"\n") + kMark +
           "\n--mix\nContent-Transfer-Encoding: 8bit\nContent-Type: text/plain\n\nhello\n\nT\n\nworld\n\nB\n\n"
           "--mix--\n"},
  };
  for (const auto &c : cases) {
    auto &o = Parse(c.message);
    EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), c.flags, c.top, c.bottom), -1) << c.name;
    EXPECT_EQ(FileContents(Out()), c.expected) << c.name;
  }
}

// multipart/mixed: a multipart/alternative, then two attachments.
const char kAlternativeThenAttachments[] =
    "From: a@b\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain body\n"
    "--inner\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>x</p>\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/octet-stream; name=\"a.bin\"\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\n"
    "\n"
    "AAEC\n"
    "--outer\n"
    "Content-Type: image/png; name=\"b.png\"\n"
    "\n"
    "iVBO\n"
    "--outer--\n";

// multipart/mixed: two multipart/alternative one after the other, with the
// boundaries inner1 and inner2 (which may be the same), then an attachment.
std::string TwoAlternatives(const std::string &inner1, const std::string &inner2) {
  // n goes into both bodies, so the texts of the first and second alternative can be told apart
  // even when the two use the same boundary.
  auto alternative = [](const std::string &b, const std::string &n) {
    return "--outer\nContent-Type: multipart/alternative; boundary=" + b + "\n\n--" + b +
           "\nContent-Type: text/plain\n\nplain " + n + "\n--" + b + "\nContent-Type: text/html\n\n<p>" + n +
           "</p>\n--" + b + "--\n";
  };
  // The outer boundary stands here without quotes. The rebuilt header keeps that spelling, which
  // is why the test below has a separate header string for these messages.
  return "From: a@b\nContent-Type: multipart/mixed; boundary=outer\n\n" + alternative(inner1, "1") +
         alternative(inner2, "2") +
         "--outer\nContent-Type: text/plain; name=\"n.txt\"\nContent-Disposition: attachment; filename=\"n.txt\"\n\n"
         "attached\n--outer--\n";
}

// One part of a multipart/mixed: a plain text, an HTML text, an attachment.
const char kFlatMixed[] =
    "From: a@b\n"
    "Content-Type: multipart/mixed; boundary=mix\n"
    "\n"
    "--mix\n"
    "Content-Type: text/plain\n"
    "\n"
    "plain body\n"
    "--mix\n"
    "Content-Type: text/html\n"
    "\n"
    "<p>x</p>\n"
    "--mix\n"
    "Content-Type: text/plain; name=\"n.txt\"\n"
    "Content-Disposition: attachment; filename=\"n.txt\"\n"
    "\n"
    "attached\n"
    "--mix--\n";

// Leaving parts out never leaves a section open nor closes one twice, at
// any depth: the closing lines come where each section ends, innermost first.
TEST_F(Output, MimeFileClosesEverySectionOnce) {
  // The expected files are put together from these pieces in message order. A piece carries its
  // opening boundary line but no closing line, so each closing line in the table is stated on its
  // own.
  const std::string outer =
      std::string("From: a@b\nContent-Type: multipart/mixed; boundary=\"outer\"\n") + kMark + "\n";
  const std::string alternative = "--outer\nContent-Type: multipart/alternative; boundary=\"inner\"\n\n";
  const std::string plain = "--inner\nContent-Type: text/plain\n\nplain body\n";
  const std::string html = "--inner\nContent-Type: text/html\n\n<p>x</p>\n";
  // Both parts count as attachments, although the image has a name but no Content-Disposition;
  // flag 2 drops the two together.
  const std::string attachments =
      "--outer\nContent-Type: application/octet-stream; name=\"a.bin\"\n"
      "Content-Disposition: attachment; filename=\"a.bin\"\n\nAAEC\n"
      "--outer\nContent-Type: image/png; name=\"b.png\"\n\niVBO\n";

  const std::string two = std::string("From: a@b\nContent-Type: multipart/mixed; boundary=outer\n") + kMark + "\n";
  // With two alternatives each piece occurs twice, so these take the boundary, and the text pieces
  // also the number, as arguments.
  auto alt = [](const std::string &b) {
    return "--outer\nContent-Type: multipart/alternative; boundary=" + b + "\n\n";
  };
  auto text = [](const std::string &b, const std::string &n) {
    return "--" + b + "\nContent-Type: text/plain\n\nplain " + n + "\n";
  };
  auto markup = [](const std::string &b, const std::string &n) {
    return "--" + b + "\nContent-Type: text/html\n\n<p>" + n + "</p>\n";
  };
  const std::string attached =
      "--outer\nContent-Type: text/plain; name=\"n.txt\"\nContent-Disposition: attachment; filename=\"n.txt\"\n\n"
      "attached\n";

  // All parts of this message are siblings under one boundary. Dropping the HTML part in the
  // middle must not write a closing line there, as that would end the multipart before the
  // attachment.
  const std::string flat = std::string("From: a@b\nContent-Type: multipart/mixed; boundary=mix\n") + kMark + "\n";

  // Traced for flags 3 on the first message: the HTML part is dropped and the inner section closed
  // where that part stood, then both attachments are dropped and the outer section is closed. In
  // the case with one shared boundary the names alone cannot tell the two alternatives apart, yet
  // the first has to be closed before the second begins.
  struct Case {
    const char *name;
    std::string message;
    int flags;
    std::string expected;
  } cases[] = {
      {"alternative, attachments: all", kAlternativeThenAttachments, 0,
       outer + alternative + plain + html + "--inner--\n" + attachments + "--outer--\n"},
      {"alternative, attachments: no html", kAlternativeThenAttachments, 1,
       outer + alternative + plain + "--inner--\n" + attachments + "--outer--\n"},
      {"alternative, attachments: no attachments", kAlternativeThenAttachments, 2,
       outer + alternative + plain + html + "--inner--\n--outer--\n"},
      {"alternative, attachments: neither", kAlternativeThenAttachments, 3,
       outer + alternative + plain + "--inner--\n--outer--\n"},
      {"two alternatives: all", TwoAlternatives("in1", "in2"), 0,
       two + alt("in1") + text("in1", "1") + markup("in1", "1") + "--in1--\n" + alt("in2") + text("in2", "2") +
           markup("in2", "2") + "--in2--\n" + attached + "--outer--\n"},
      {"two alternatives: no html", TwoAlternatives("in1", "in2"), 1,
       two + alt("in1") + text("in1", "1") + "--in1--\n" + alt("in2") + text("in2", "2") + "--in2--\n" + attached +
           "--outer--\n"},
      {"two alternatives: no attachments", TwoAlternatives("in1", "in2"), 2,
       two + alt("in1") + text("in1", "1") + markup("in1", "1") + "--in1--\n" + alt("in2") + text("in2", "2") +
           markup("in2", "2") + "--in2--\n--outer--\n"},
      {"two alternatives: neither", TwoAlternatives("in1", "in2"), 3,
       two + alt("in1") + text("in1", "1") + "--in1--\n" + alt("in2") + text("in2", "2") + "--in2--\n--outer--\n"},
      {"two alternatives with one boundary: neither", TwoAlternatives("same", "same"), 3,
       two + alt("same") + text("same", "1") + "--same--\n" + alt("same") + text("same", "2") + "--same--\n" +
           "--outer--\n"},
      {"html between text and attachment, no html", kFlatMixed, 1,
       flat + "--mix\nContent-Type: text/plain\n\nplain body\n" +
           "--mix\nContent-Type: text/plain; name=\"n.txt\"\nContent-Disposition: attachment; filename=\"n.txt\"\n\n"
           "attached\n--mix--\n"},
      {"html between text and attachment, neither", kFlatMixed, 3,
       flat + "--mix\nContent-Type: text/plain\n\nplain body\n--mix--\n"},
  };
  for (const auto &c : cases) {
    auto &o = Parse(c.message);
    EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), c.flags, nullptr, nullptr), -1) << c.name;
    // The whole file is compared, so a closing line that is lacking, doubled or out of order shows
    // up.
    EXPECT_EQ(FileContents(Out()), c.expected) << c.name;
  }
}

// A block starts at a line with begin in either letter case, three octal digits and a blank, and
// it counts only if the next line decodes to at least one byte. The bottom text then goes in front
// of it between empty lines. Otherwise, as with the modes 0644 and 648, the text goes to the end
// of the body.
TEST_F(Output, TheBottomTextGoesBeforeTheFirstUuencodedBlock) {
  const std::string header = std::string("From: a@b\n") + kMark + "\n";
  // '#' is 35, and 35 - 32 = 3 is the number of bytes on the line: "86)C" decodes to "abc". The
  // grave accent below it is a line of length zero.
  const std::string block = "#86)C\n`\nend\n";
  struct Case {
    const char *name;
    std::string body;      // of the message, after its header lines
    std::string expected;  // what follows the header block
  } cases[] = {
      {"block after text", "Some text\nbegin 644 f.txt\n" + block,
       "T\nSome text\n\nB\n\nbegin 644 f.txt\n" + block},
      {"upper-case begin, lines ending in CR LF", "Some text\r\nBEGIN 600 f.txt\r\n#86)C\r\n`\r\nend\r\n",
       "T\nSome text\n\nB\n\nBEGIN 600 f.txt\n" + block},
      {"only the first block", "a\nbegin 644 x\n" + block + "begin 644 y\n" + block,
       "T\na\n\nB\n\nbegin 644 x\n" + block + "begin 644 y\n" + block},
      {"four octal digits", "Some text\nbegin 0644 f.txt\n" + block,
       "T\nSome text\nbegin 0644 f.txt\n" + block + "\nB\n\n"},
      {"a digit that is not octal", "begin 648 f.txt\n" + block, "T\nbegin 648 f.txt\n" + block + "\nB\n\n"},
      {"no blank after the mode", "begin 644\n" + block, "T\nbegin 644\n" + block + "\nB\n\n"},
      {"next line is no uuencoded line", "begin 644 f.txt\nhello there\n",
       "T\nbegin 644 f.txt\nhello there\n\nB\n\n"},
      {"next line holds no data", "begin 644 f.txt\n`\nend\n", "T\nbegin 644 f.txt\n`\nend\n\nB\n\n"},
      {"begin as the last line", "text\nbegin 644 f.txt\n", "T\ntext\nbegin 644 f.txt\n\nB\n\n"},
  };
  for (const auto &c : cases) {
    // The message has no Content-Type and so is a single part. In the case with CR LF the lines
    // come out with LF alone, those of the uuencoded block included.
    auto &o = Parse("From: a@b\n\n" + c.body);
    EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 0, "T", "B"), -1) << c.name;
    EXPECT_EQ(FileContents(Out()), header + c.expected) << c.name;
  }
}

TEST_F(Output, MimeFileOfAnObjectWithoutPartsIsOnlyDeleted) {
  // The temporary stream closes at the end of this statement. Were it still open, Windows could
  // refuse to delete the file in the call below.
  std::ofstream(Out()) << "old";
  // Made without parsing, so its part list is empty and there is nothing to write; the old file
  // goes and the call still reports success. It joins objects_ so that TearDown destroys it too.
  auto *o = mimvola::NewMimeObject(work_.c_str());
  objects_.push_back(o);
  EXPECT_EQ(mimvola::MakeMimeFile(*o, Out().c_str(), 0, "T", "B"), -1);
  EXPECT_FALSE(fs::exists(Out()));
}

TEST_F(Output, MimeFileFailures) {
  {
    // A closing line cannot be appended to an output that is not there:
    // without the header part nothing is written before it.
    auto &o = Parse(kAlternative);
    ASSERT_EQ(o.parts.size(), 3u);
    o.parts.erase(o.parts.begin());
    o.sections.erase(o.sections.begin());
    o.parts[0].rawPath[0] = o.parts[0].contentPath[0] = '\0';
    SetLastError(0);
    EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 1, nullptr, nullptr), 0) << "closing line";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "closing line";
  }
  {
    // A part copied whole whose file is gone.
    auto &o = Parse(kMixed);
    ASSERT_EQ(o.parts.size(), 3u);
    fs::remove(o.parts[2].rawPath);
    EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 0, nullptr, nullptr), 0) << "whole part";
    EXPECT_NE(GetLastError(), 0u) << "whole part";
    EXPECT_FALSE(fs::exists(Out())) << "whole part: no half-written result is left";
  }
}

// A header block or a text part whose source cannot be read fails the
// write as every other part does: a message without it is no rewrite.
TEST_F(Output, AnUnreadableSourceFailsTheWrite) {
  const std::string base64Text =
      "From: a@b\nContent-Type: multipart/mixed; boundary=\"mix\"\n\n--mix\nContent-Type: text/plain\n"
      "Content-Transfer-Encoding: base64\n\naGVsbG8K\n--mix--\n";
  enum Source { kContent, kRaw };
  struct Case {
    const char *name;
    std::string message;
    size_t part;
    Source source;
    bool held;  // held open without sharing; else deleted
    const char *top;
    const char *bottom;
  } cases[] = {
      {"header block deleted", kMixed, 0, kContent, false, nullptr, nullptr},
      {"header block held", kMixed, 0, kContent, true, nullptr, nullptr},
      {"header block held, with texts", kMixed, 0, kContent, true, "T", "B"},
      {"text part deleted, with a top text", kMixed, 1, kRaw, false, "T", nullptr},
      {"text part held, with a bottom text", kMixed, 1, kRaw, true, nullptr, "B"},
      {"body of a single part held", "From: a@b\n\nbody\n", 1, kContent, true, "T", "B"},
      {"decoded Base64 text held", base64Text, 1, kContent, true, "T", nullptr},
  };
  for (const auto &c : cases) {
    std::ofstream(Out()) << "an old file of that name";
    auto &o = Parse(c.message);
    ASSERT_GT(o.parts.size(), c.part) << c.name;
    const char *path = c.source == kRaw ? o.parts[c.part].rawPath : o.parts[c.part].contentPath;
    ServerFile holder;
    ServerFileInit(&holder);
    if (c.held)
      ASSERT_TRUE(ServerFileOpen(&holder, path, GENERIC_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) << c.name;
    else
      fs::remove(path);
    SetLastError(0);
    EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 0, c.top, c.bottom), 0) << c.name;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.held ? ERROR_SHARING_VIOLATION : ERROR_FILE_NOT_FOUND)) << c.name;
    EXPECT_FALSE(fs::exists(Out())) << c.name;
    if (c.held) ServerFileClose(&holder);
  }
}

// Real-looking messages for the round trip: every shape of nesting, every
// transfer encoding, and broken section lines.
using namespace std::string_literals;

const std::string kRoundTripMessages[] = {
    // A forwarded mail: multipart/mixed holding alternative text, a
    // message/rfc822 part and attachments in every encoding.
    "Received: from mx.example.org by mail.example.com\n"
    "From: \"Ann Example\" <ann@example.org>\n"
    "To: bob@example.com\n"
    "Subject: Fwd: report\n"
    "Date: Mon, 3 Jun 2024 09:12:44 +0200\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed;\n boundary=\"----=_Part_17_1\"\n"
    "\n"
    "This is a multi-part message in MIME format.\n"
    "------=_Part_17_1\n"
    "Content-Type: multipart/alternative; boundary=\"----=_Part_17_2\"\n"
    "\n"
    "------=_Part_17_2\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "Hi Bob,=0Ahere is the caf=C3=A9 report, a long line that is cut here =\n"
    "and goes on.\n"
    "------=_Part_17_2\n"
    "Content-Type: text/html ; charset=utf-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "PGh0bWw+PGJvZHk+PHA+SGkgQm9iLDwvcD48L2JvZHk+PC9odG1sPg==\n"
    "------=_Part_17_2--\n"
    "\n"
    "------=_Part_17_1\n"
    "Content-Type: message/rfc822\n"
    "Content-Disposition: inline\n"
    "\n"
    "From: carol@example.net\n"
    "To: ann@example.org\n"
    "Subject: report\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "The original text.\n"
    "------=_Part_17_1\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\n"
    "Content-Transfer-Encoding: base64\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\n"
    "\n"
    "JVBERi0xLjQKJcfsj6IKNSAwIG9iago8PC9MZW5ndGggNiAwIFI+PgpzdHJlYW0K\n"
    "eJwrVAhUKFQwAEIFQwMjBV0DCAA=\n"
    "------=_Part_17_1\n"
    "Content-Type: text/csv; name=data.csv\n"
    "Content-Transfer-Encoding: 8bit\n"
    "Content-Disposition: attachment; filename=data.csv\n"
    "\n"
    "a;b\n1;\xc3\xa4\n"
    "------=_Part_17_1\n"
    "Content-Type: application/octet-stream; name=blob.bin\n"
    "Content-Transfer-Encoding: binary\n"
    "Content-Disposition: attachment; filename=blob.bin\n"
    "\n"
    "\x01\x02\r\x03\n"
    "------=_Part_17_1\n"
    "Content-Type: text/plain; name=notes.txt\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "Content-Disposition: attachment; filename=notes.txt\n"
    "\n"
    "note=20one=\n"
    "\n"
    "------=_Part_17_1--\n"
    "epilogue\n",
    // multipart/related inside multipart/alternative: an HTML page with an
    // inline image.
    "From: news@example.com\n"
    "To: reader@example.org\n"
    "Content-Type: multipart/alternative; boundary=alt\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain\n"
    "\n"
    "Read it online.\n"
    "--alt\n"
    "Content-Type: multipart/related; boundary=rel; type=\"text/html\"\n"
    "\n"
    "--rel\n"
    "Content-Type: text/html\n"
    "\n"
    "<img src=\"cid:logo@x\">\n"
    "--rel\n"
    "Content-Type: image/gif; name=logo.gif\n"
    "Content-ID: <logo@x>\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=\n"
    "--rel--\n"
    "--alt--\n",
    // A digest of two messages.
    "From: list@example.com\n"
    "To: member@example.org\n"
    "Content-Type: multipart/digest; boundary=\"dig\"\n"
    "\n"
    "--dig\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: one@example.com\n"
    "Subject: first\n"
    "\n"
    "first body\n"
    "--dig\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: two@example.com\n"
    "Subject: second\n"
    "Content-Type: multipart/mixed; boundary=inner\n"
    "\n"
    "--inner\n"
    "\n"
    "second body\n"
    "--inner\n"
    "Content-Type: image/png; name=p.png\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "iVBORw0KGgo=\n"
    "--inner--\n"
    "--dig--\n",
    // A top-level message/rfc822 whose enclosed message is encoded.
    "From: gateway@example.com\n"
    "To: x@example.org\n"
    "Content-Type: message/rfc822\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "From: inner@example.com\n"
    "Content-Type: text/plain\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "aW5uZXIgdGV4dAo=\n",
    // Single-part bodies in each encoding.
    "From: a@example.com\nTo: b@example.com\nContent-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: quoted-printable\n\nS=C3=BC=C3=9F\nnext=\nline\n",
    "From: a@example.com\nTo: b@example.com\nContent-Type: image/jpeg; name=photo.jpg\n"
    "Content-Transfer-Encoding: base64\n\n/9j/4AAQSkZJRgABAQ==\n",
    "From: a@example.com\nTo: b@example.com\n\nplain\nno final line end",
    // Broken section lines: padding, a nested multipart without its closing
    // line, a multipart without boundary, a lost final closing line.
    "From: a@example.com\nContent-Type: multipart/mixed; boundary=b1\n\n"
    "--b1 \nContent-Type: text/plain\n\nfirst\n"
    "--b1\t\nContent-Type: multipart/alternative; boundary=b2\n\n--b2\n\ninner\n--b2\nContent-Type: "
    "text/html\n\n<p>i</p>\n"
    "--b1\nContent-Type: multipart/mixed\n\nno boundary here\n"
    "--b1\nContent-Type: application/zip; name=a.zip\nContent-Disposition: attachment; filename=a.zip\n"
    "Content-Transfer-Encoding: base64\n\nUEsFBgAAAAAAAAAAAAAAAAAAAAAAAA==\n",
    // A nested multipart that reuses its parent's boundary.
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=b\n\n"
    "--b\nContent-Type: text/plain\n\ninner\n--b\nContent-Type: text/plain\n\nafter\n--b--\n",
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/alternative; boundary=b\n\n"
    "--b\nContent-Type: text/plain\n\ninner\n--b\nContent-Type: text/html\n\n<p>x</p>\n--b--\n"
    "--b\nContent-Type: image/png; name=a.png\nContent-Transfer-Encoding: base64\n\niVBORw==\n--b--\n",
    // ... and one that has no section of its own nor the closing line the
    // writer adds: that line stays the parent's.
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/alternative; boundary=b\n\n"
    "text\n",
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=B\n\n"
    "--b\nContent-Type: text/plain\n\nafter\n",
    // ... and one whose boundary line is the parent's closing line, which
    // the writer adds after it.
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=b--\n\n"
    "text",
    // ... and one whose last section is cut inside its header block.
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=b\n\n"
    "--b\nContent-Type: text/plain",
    // A header block ended by a line of blanks rather than an empty line.
    "From: a@b\n \t\nTo: c@d\n\nbody\n",
    // A header block known only by its transfer encoding, which the
    // rewritten block holds under another name.
    "Subject: x\nContent-Transfer-Encoding: quoted-printable\n\ncaf=E9 =\nline\n",
    // A part that ends the message in a NUL byte, in its body or in its
    // header block: the closing line after it stands on a line of its own.
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\nbody\0"s,
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\0"s,
    // Multiparts whose every part a flag leaves out, one reusing its
    // parent's boundary, one holding only a multipart, and a message of
    // nothing else.
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/alternative; boundary=b\n\n"
    "--b\nContent-Type: text/html\n\n<p>x</p>\n--b--\n--b\nContent-Type: text/plain\n\nafter\n--b--\n",
    "From: a@b\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: multipart/mixed; boundary=c\n\n"
    "--c\nContent-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/html\n\n<p>x</p>\n"
    "--b\nContent-Type: image/png; name=a.png\n\nPNG\n--b--\n--c--\n--b--\n",
    "From: a@b\nContent-Type: multipart/alternative; boundary=b\n\n--b\nContent-Type: text/html\n\n<p>x</p>\n--b--\n",
};

// Messages nested past the nesting limit.
std::vector<std::string> NestedPastTheLimit() {
  const int limit = mimvola::kMaxNesting;
  std::vector<std::string> messages = {NestedMessage{limit + 2, NumberedBoundary}.message(),
                                       NestedMessage{limit + 2, SameBoundary}.message(),
                                       NestedMessage{limit + 8, SameBoundary}.message()};
  // Multiparts that all have the boundary A around a part past the limit
  // that holds sections with A: one whose header block ends at its first
  // section line, one inside a multipart of another boundary and without
  // its closing line, one in an enclosed message.
  std::string around = "From: a@b\n";
  for (int d = 0; d < limit; ++d) around += "Content-Type: multipart/mixed; boundary=A\n\n--A\n";
  // An HTML part after the part past the limit, and closing lines.
  auto closing = [](int lines) {
    std::string text = "--A\nContent-Type: text/html\n\n<p>after</p>\n";
    for (int d = 0; d < lines; ++d) text += "--A--\n";
    return text;
  };
  const std::string mixedA = "Content-Type: multipart/mixed; boundary=A\n";
  for (const std::string &kept :
       {mixedA + "--A\n\nin\n--A--\n", "Content-Type: multipart/mixed; boundary=K\n\n--K\n" + mixedA + "\n--A\n\nin\n--K--\n",
        "Content-Type: message/rfc822\n\n" + mixedA + "\n--A\n\nin\n--A--\n"})
    messages.push_back(around + kept + closing(limit));
  // Parts past the limit that end with a multipart with A inside them still
  // open: at the end of the message, and at a section line of a multipart
  // further out with another boundary, Z, whose section holds A's.
  messages.push_back(around + mixedA + "\n--A\n" + mixedA + "\n--A\n\nopen at the end\n");
  // ... and one whose multipart with A has no section, so that its closing
  // line is the one of the multipart around the part.
  messages.push_back(around + mixedA + "\nno section\n--A--\n" + closing(limit - 1));
  std::string zAround = "From: a@b\n";
  for (int d = 0; d + 2 < limit; ++d) zAround += "Content-Type: multipart/mixed; boundary=A\n\n--A\n";
  zAround += "Content-Type: multipart/mixed; boundary=Z\n\n--Z\n" + mixedA + "\n--A\n";
  messages.push_back(zAround + mixedA + "\n--A\n" + mixedA + "\n--A\n\nopen\n" +
                     "--Z\nContent-Type: text/html\n\n<p>after</p>\n--Z--\n");
  // Enclosed messages down to a multipart past the limit, outside any
  // multipart.
  std::string enclosed;
  for (int d = 0; d <= limit; ++d) enclosed += "From: a@b\nContent-Type: message/rfc822\n\n";
  messages.push_back(enclosed + "From: a@b\nContent-Type: multipart/alternative; boundary=b\n\n--b\n"
                                "Content-Type: text/html\n\n<p>x</p>\n--b--\n");
  return messages;
}

std::vector<std::string> RoundTripMessages() {
  std::vector<std::string> messages(std::begin(kRoundTripMessages), std::end(kRoundTripMessages));
  for (std::string &nested : NestedPastTheLimit()) messages.push_back(std::move(nested));
  return messages;
}

// Puts a CR before each LF and leaves a CR that stands alone as it is: "a\nb" becomes "a\r\nb".
// The text must not hold CR LF already, or that would come out as CR CR LF.
std::string WithCrLf(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// What a part is, for the round trip: its record but for the file names
// and the transfer encoding (a body written decoded has none), and its
// decoded content; header parts by their kind only.
std::string Summary(const tagContentPart &p) {
  // The writer changes the top header block, adding its own line and renaming headers, so a
  // comparison of the text would fail. Only the presence and place of a header part are compared.
  if (p.rfc822) return "header block\n";
  std::string text = std::to_string(p.type) + " " + p.typeName + "/" + p.subtype + "; " + p.params + " | " +
                     p.disposition + " | " + p.contentId + " | " + p.boundary + "\n";
  // The brackets mark where the content starts and ends, so a lost final LF is seen. An empty
  // content file gives "[]", while a part without a content path adds no line.
  if (p.contentPath[0]) text += "[" + FileContents(p.contentPath) + "]\n";
  return text;
}

TEST_F(Output, RoundTripKeepsEveryPartButWhatTheFlagsLeaveOut) {
  int message = 0;
  for (const std::string &text : RoundTripMessages()) {
    ++message;
    for (const std::string &original : {text, WithCrLf(text)}) {
      // CR LF line ends matter to what is copied, not to what is left out.
      for (int flags = 0; flags <= (original == text ? 3 : 0); ++flags) {
        auto &first = Parse(original);
        auto keptByItself = [&](size_t n) {
          const tagContentPart &p = first.parts[n];
          if (p.rfc822) return true;
          if (mimvola::OpensSections(p))
            return n + 1 == first.parts.size() || first.sections[n + 1].size() <= first.sections[n].size();
          const bool html = (flags & 1) && mimvola::SameSubtype(p.subtype, "html");
          const bool attachment = (flags & 2) && mimvola::PartIsAttachment(p);
          return !(html || attachment);
        };
        // A multipart is kept with any part it holds that is kept.
        auto kept = [&](size_t n) {
          if (keptByItself(n)) return true;
          if (!mimvola::OpensSections(first.parts[n])) return false;
          for (size_t m = n + 1; m < first.parts.size() && first.sections[m].size() > first.sections[n].size(); ++m)
            if (keptByItself(m)) return true;
          return false;
        };
        std::string expected;
        for (size_t n = 0; n < first.parts.size(); ++n)
          if (kept(n)) expected += Summary(first.parts[n]);
        ASSERT_EQ(mimvola::MakeMimeFile(first, Out().c_str(), flags, nullptr, nullptr), -1);
        auto &second = Parse(FileContents(Out()));
        std::string got;
        for (const auto &p : second.parts) got += Summary(p);
        EXPECT_EQ(got, expected) << "message " << message << (original == text ? "" : " with CR LF") << ", flags "
                                 << flags << ", written:\n"
                                 << FileContents(Out());
        // Each round's files go with it: a work directory of many files is
        // slow under Wine.
        Discard(first);
        Discard(second);
      }
    }
  }
}

// Nested past the limit, with no preamble or epilogue to leave out, the
// rewritten message holds every line of the message in its place: each part
// past the limit ends where what it holds ends, so no part stands after the
// message's closing line.
TEST_F(Output, MessagesNestedPastTheLimitKeepEveryLine) {
  int message = 0;
  for (const std::string &text : NestedPastTheLimit()) {
    ++message;
    auto &o = Parse(text);
    ASSERT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 0, nullptr, nullptr), -1) << "message " << message;
    std::istringstream lines(text), written(FileContents(Out()));
    std::string line, got;
    size_t number = 0;
    while (std::getline(lines, line)) {
      ++number;
      while (std::getline(written, got) && got != line) {
      }
      if (!written) {
        ADD_FAILURE() << "message " << message << ": line " << number << " (" << line << ") is not in its place in\n"
                      << FileContents(Out());
        break;
      }
    }
    Discard(o);
  }
}

TEST_F(Output, SubtypesWithTrailingBlanksCount) {
  const std::string message =
      "From: a@b\nContent-Type: multipart/alternative; boundary=a\n\n--a\nContent-Type: text/plain ; charset=utf-8\n\n"
      "plain body\n--a\nContent-Type: text/html ;charset=utf-8\n\n<p>h</p>\n--a--\n";
  // One object serves three calls in turn. Each extraction writes over the body text file, and
  // neither uses up the part files, which the rebuild at the end still reads.
  auto &o = Parse(message);
  EXPECT_TRUE(mimvola::ExtractBodyText(o, "plain;norfc"));
  EXPECT_EQ(FileContents(o.bodyTextPath), "plain body");
  EXPECT_TRUE(mimvola::ExtractBodyText(o, "html;norfc"));
  EXPECT_EQ(FileContents(o.bodyTextPath), "<p>h</p>");
  EXPECT_EQ(o.hasHtml, 1);
  // The blank after html must not keep flag 1 from dropping that part. The Content-Type line of
  // the plain part, which stays, is copied with its blank.
  EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 1, "T", nullptr), -1);
  EXPECT_EQ(FileContents(Out()), std::string("From: a@b\nContent-Type: multipart/alternative; boundary=a\n") + kMark +
                                 "\n--a\nContent-Type: text/plain ; charset=utf-8\n\nT\n\nplain body\n--a--\n");
}

TEST_F(Output, TextsKeepALoneCrOfACrCrLf) {
  auto &o = Parse("From: a@b\n\nbody\n");
  // Of several CRs only the one directly before the LF is removed, so "a\r\r\n" becomes "a\r\n".
  // The bottom text is framed by one LF before it and two after it; as "d\r\n" brings an LF of its
  // own, the file ends in three.
  EXPECT_EQ(mimvola::MakeMimeFile(o, Out().c_str(), 0, "a\r\r\nb\r\nc", "d\r\r\n"), -1);
  EXPECT_EQ(FileContents(Out()), std::string("From: a@b\n") + kMark + "\na\r\nb\nc\nbody\n\nd\r\n\n\n");
}

TEST_F(Output, AnOutputThatCannotBeWrittenIsAFailureAndLeavesNothing) {
  auto &o = Parse(kNested);
  // This folder is never created, so the output cannot be opened. All parts are readable, which
  // leaves the output as the only cause of the failure.
  const std::string out = (dir_ / "no-such-dir" / "out.eml").string();
  SetLastError(0);
  EXPECT_EQ(mimvola::MakeMimeFile(o, out.c_str(), 0, "T", "B"), 0);
  EXPECT_NE(GetLastError(), 0u);
  EXPECT_FALSE(fs::exists(out));
}

// The first character less 32 gives the number of bytes, which follow as groups of four characters
// for three bytes each. 'M' is 77 - 32 = 45 and needs 15 groups; '$' announces 4 bytes and needs
// two, so a single group is too few. The result 0 means a valid line without data, and -1 a line
// that is not uuencoded.
TEST(UudecodeLine, Lines) {
  struct Case {
    const char *name;
    std::string line;
    int result;
    // A group "!!!!" is four times the value 1, in six bits 000001, and regroups to the bytes 04
    // 10 41. The grave accent counts as 0, so the last byte of "86)`" is 0x40, '@', where "86)C"
    // has 'c'.
    std::string decoded;  // the first result bytes, when result > 0
  } cases[] = {
      {"three bytes", "#86)C\n", 3, "abc"},
      {"CR before the LF", "#86)C\r\n", 3, "abc"},
      {"45 bytes", "M" + Repeat("!!!!", 15) + "\n", 45, Repeat("\x04\x10\x41", 15)},
      {"grave accent stands for zero", "#86)`\n", 3, "ab@"},
      {"lower-case length", "m" + std::string(60, '!') + "\n", -1, ""},
      {"empty line: blank", " \n", 0, ""},
      {"empty line: grave accent", "`\n", 0, ""},
      {"empty line, one character more", "`x\n", 0, ""},
      {"empty line, two characters more", "`xy\n", -1, ""},
      {"no LF", "#86)C", -1, ""},
      {"two characters after the groups", "#86)Cxy\n", -1, ""},
      {"lower-case data", "#86)c\n", -1, ""},
      {"too few groups", "$86)C\n", -1, ""},
      {"control character first", "\t86)C\n", -1, ""},
  };
  for (const auto &c : cases) {
    // Six bits of length allow at most 63 bytes on a line, so the buffer has room for any of them.
    char out[128] = {};
    EXPECT_EQ(mimvola::UudecodeLine(c.line.c_str(), out), c.result) << c.name;
    if (c.result > 0) {
      // Built with the returned count, because the decoded bytes are data and need not end in a
      // NUL. After 0 or -1 the buffer is not looked at.
      EXPECT_EQ(std::string(out, c.result), c.decoded) << c.name;
    }
  }
}

}  // namespace
