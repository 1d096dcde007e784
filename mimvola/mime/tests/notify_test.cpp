// Pages and return receipts through the stand-in server client library,
// seen in its call log (ZVSRV2_LOG). The program runs twice: as it is, and
// with the server calls scripted to fail (ZVSRV2_SCRIPT, the Scripted tests
// only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core_util.h"
#include "environment.h"
#include "file_contents.h"
#include "notify.h"

namespace {

// The stand-in's log from the point where the object was made.
class CallLog {
 public:
  // Notes the length of the log at construction, so the object has to be made just before the
  // calls to be examined. path_ is declared first and is therefore set before All() reads it.
  CallLog() : path_(std::getenv("ZVSRV2_LOG") ? std::getenv("ZVSRV2_LOG") : "") { start_ = All().size(); }
  // The file is read anew each time. It may only grow while a test runs: substr throws once start_
  // lies beyond the end.
  std::string Since() const { return All().substr(start_); }
  bool Usable() const { return !path_.empty(); }

 private:
  std::string All() const { return FileContents(path_); }
  std::string path_;
  size_t start_ = 0;
};

// Takes lower-case hex only: 'a' gives 97 - 97 + 10 = 10, while 'A' would give -22.
int Nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The page record that the last WriteChannel of the log carried, and the
// text of that call before the record.
bool LastPage(const std::string &log, records::PageMessage &page, std::string &call) {
  const size_t at = log.rfind("WriteChannel(");
  if (at == std::string::npos) return false;
  const size_t end = log.find(")\n", at);
  // Searching backwards from the end of the call finds the comma before its last argument, the
  // record in hex. When end is npos this searches the whole log, and the check below rejects the
  // result.
  const size_t comma = log.rfind(", ", end);
  if (end == std::string::npos || comma == std::string::npos) return false;
  const std::string hex = log.substr(comma + 2, end - comma - 2);
  // Two digits stand for one byte, "4a" for 4 * 16 + 10 = 74. A record of another length is turned
  // down before page is touched, which also keeps the index into hex in range.
  if (hex.size() != 2 * sizeof page) return false;
  auto *bytes = reinterpret_cast<unsigned char *>(&page);
  for (size_t i = 0; i < sizeof page; ++i) bytes[i] = static_cast<unsigned char>(Nibble(hex[2 * i]) * 16 + Nibble(hex[2 * i + 1]));
  call = log.substr(at, comma - at);
  return true;
}

// strnlen stops at the field's width, so a field filled to its last byte without a NUL is not read
// past its end.
std::string Field(const char *text, size_t width) { return std::string(text, strnlen(text, width)); }

class Notify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CallLog().Usable()) << "ZVSRV2_LOG is not set";
    SetEnv("ZVSRV2_LOGIN_KIND", "0");
  }
  // The environment belongs to the whole process; a login kind left behind would change the sender
  // name in later tests.
  void TearDown() override { SetEnv("ZVSRV2_LOGIN_KIND", "0"); }
};

// CR, LF and CR LF each end a line. Empty lines are skipped, the first three others are kept, and
// each is cut to 79 characters, which leaves room for the NUL in a field of 80.
TEST_F(Notify, PageTextBecomesThreeLines) {
  const std::string longLine(120, 'x');
  struct Case {
    const char *name;
    const char *text;
    const char *lines[3];
  } cases[] = {
      {"five lines, the second empty", "one\r\n\r\nthree\r\nfour\r\nfive", {"one", "three", "four"}},
      {"one long line", longLine.c_str(), {"", "", ""}},
      {"CR and LF alone", "a\rb\nc", {"a", "b", "c"}},
      {"leading line ends", "\n\r\nx\n", {"x", "", ""}},
      {"empty text", "", {"", "", ""}},
      {"no text", nullptr, {"", "", ""}},
  };
  for (const auto &c : cases) {
    CallLog log;
    EXPECT_TRUE(mimvola::SendPage(42, c.text, "Sender")) << c.name;
    const std::string calls = log.Since();
    EXPECT_EQ(calls.find("OpenChannel(\"System.Page\")\n"), 0u) << c.name << ": " << calls;
    records::PageMessage page;
    std::string call;
    ASSERT_TRUE(LastPage(calls, page, call)) << c.name << ": " << calls;
    EXPECT_EQ(call, "WriteChannel(7, 42, 0") << c.name;
    // The long line is recognised by its pointer, since its expected text is computed and the
    // table holds an empty string in its place.
    const std::string first = c.text == longLine.c_str() ? longLine.substr(0, 79) : c.lines[0];
    EXPECT_EQ(Field(page.message[0], 80), first) << c.name;
    EXPECT_EQ(Field(page.message[1], 80), c.lines[1]) << c.name;
    EXPECT_EQ(Field(page.message[2], 80), c.lines[2]) << c.name;
    EXPECT_EQ(Field(page.From, 28), "Sender") << c.name;
    EXPECT_EQ(page.InviteToChat, 0) << c.name;
  }
}

// A sender that is given and not empty wins over the login. Otherwise the login kind picks the
// name: 0 the server, 1 the user's name, 2 the system, 3 the configuration, and an unknown kind
// leaves it empty. 27 characters fit beside the NUL in the 28-byte field.
TEST_F(Notify, PageSenderByNameOrLogin) {
  const std::string longName = "Sender with a name of forty characters..";
  struct Case {
    const char *name;
    const char *sender;
    const char *loginKind;
    const char *userName;
    std::string from;
  } cases[] = {
      {"sender given", "Me", "1", "User", "Me"},
      {"long sender", longName.c_str(), "0", "", longName.substr(0, 27)},
      {"server", nullptr, "0", "", "Zelvane! Server"},
      {"empty sender, server", "", "0", "", "Zelvane! Server"},
      {"user", nullptr, "1", "Jane Doe", "Jane Doe"},
      {"user with a long name", nullptr, "1", longName.c_str(), longName.substr(0, 27)},
      {"system", nullptr, "2", "", "Zelvane! System"},
      {"configuration", nullptr, "3", "", "Zelvane! Configuration"},
      {"unknown kind", nullptr, "9", "", ""},
  };
  for (const auto &c : cases) {
    SetEnv("ZVSRV2_LOGIN_KIND", c.loginKind);
    SetEnv("ZVSRV2_USER_NAME", c.userName);
    CallLog log;
    EXPECT_TRUE(mimvola::SendPage(1, "hi", c.sender)) << c.name;
    records::PageMessage page;
    std::string call;
    ASSERT_TRUE(LastPage(log.Since(), page, call)) << c.name;
    EXPECT_EQ(Field(page.From, 28), c.from) << c.name;
    EXPECT_EQ(page.From[27], '\0') << c.name;
  }
}

records::MessageHeader ReadMessage() {
  records::MessageHeader message;
  std::memset(&message, 0, sizeof message);
  message.Conference = 4;
  message.Id = 77;
  message.From.Id = 12;
  std::strcpy(message.From.Name, "Alice");
  std::strcpy(message.From.Title, "Sysop");
  message.To.Id = 13;
  std::strcpy(message.To.Name, "Bob");
  std::strcpy(message.Subject, "Lunch");
  message.MailFlags = 0x10;
  return message;
}

TEST_F(Notify, NoReceiptForAReceipt) {
  records::MessageHeader message = ReadMessage();
  // The same bit that a finished receipt carries in its MailFlags; refusing it keeps one receipt
  // from calling forth another.
  message.MailFlags |= 0x02000000;
  records::MessageHeader receipt;
  // Filled with a pattern rather than zeros, so that the last check proves the refusal clears the
  // record itself.
  std::memset(&receipt, 0xAB, sizeof receipt);
  CallLog log;
  SetLastError(0);
  EXPECT_FALSE(mimvola::SendReturnReceiptEx(message, receipt));
  EXPECT_EQ(GetLastError(), 0x20000012u);
  EXPECT_EQ(log.Since(), "") << "no call reaches the server";
  const records::MessageHeader zero = {};
  EXPECT_EQ(std::memcmp(&receipt, &zero, sizeof receipt), 0) << "the receipt is zeroed";
}

TEST_F(Notify, ReceiptToTheSender) {
  const records::MessageHeader message = ReadMessage();
  records::MessageHeader receipt;
  std::memset(&receipt, 0xAB, sizeof receipt);
  CallLog log;
  // The date is taken on both sides of the call, so a change of day during it does not fail the
  // test.
  const std::string dateBefore = DateText(nullptr);
  ASSERT_TRUE(mimvola::SendReturnReceiptEx(message, receipt));
  const std::string dateAfter = DateText(nullptr);
  EXPECT_EQ(receipt.Conference, 4);
  EXPECT_EQ(receipt.To.Id, 12);
  EXPECT_STREQ(receipt.To.Name, "Alice");
  EXPECT_STREQ(receipt.To.Title, "Sysop");
  EXPECT_EQ(receipt.From.Id, 0);
  EXPECT_STREQ(receipt.From.Name, "Zelvane! Mail Room");
  EXPECT_STREQ(receipt.From.Title, "");
  EXPECT_STREQ(receipt.Subject, "Return receipt");
  EXPECT_EQ(receipt.Private, TRUE);
  EXPECT_EQ(receipt.Reference, 77);
  EXPECT_NE(receipt.Id, 0) << "the id the server gave";
  // Exactly this bit: the 0x10 in the flags of the message that was read is not carried over.
  EXPECT_EQ(receipt.MailFlags, 0x02000000);
  EXPECT_EQ(receipt.ReceiptRequested, 0);

  const std::string calls = log.Since();
  const std::string added = "AddMessage(4, \"Zelvane! Mail Room\", \"Alice\", \"Return receipt\", \"Your message to Bob, "
                            "regarding \"Lunch\"\nwas read on ";
  ASSERT_EQ(calls.find(added), 0u) << calls;
  const size_t at = calls.find(" at ", added.size());
  ASSERT_NE(at, std::string::npos) << calls;
  const std::string date = calls.substr(added.size(), at - added.size());
  EXPECT_TRUE(date == dateBefore || date == dateAfter) << "got " << date << ", expected " << dateBefore;
  // The call needs the id that the server gave the new message, so it can only follow AddMessage.
  // 33554432 is 0x02000000 in decimal.
  const std::string flags = "\")\nUpdateMessageFlags(" + std::to_string(receipt.Id) + ", 33554432)\n";
  EXPECT_NE(calls.find(flags), std::string::npos) << calls;
  EXPECT_EQ(calls.size(), calls.find(flags) + flags.size()) << "nothing else is called: " << calls;
}

// ZVSRV2_SCRIPT: AddMessage=0/1234;OpenChannel=-1;WriteChannel=0/77
TEST_F(Notify, ScriptedReceiptThatCannotBeAdded) {
  const records::MessageHeader message = ReadMessage();
  records::MessageHeader receipt;
  CallLog log;
  SetLastError(0);
  EXPECT_FALSE(mimvola::SendReturnReceiptEx(message, receipt));
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_STREQ(receipt.To.Name, "Alice") << "the receipt as it was filled";
  // Still zero, because the receipt bit is not recorded for a message that was never added.
  EXPECT_EQ(receipt.MailFlags, 0);
  EXPECT_EQ(log.Since().find("UpdateMessageFlags"), std::string::npos) << log.Since();
  SetLastError(0);
  EXPECT_FALSE(mimvola::SendReturnReceipt(message));
  EXPECT_EQ(GetLastError(), 1234u) << "SendReturnReceipt";
}

TEST_F(Notify, ScriptedPageGetsWhatTheChannelReturns) {
  CallLog log;
  SetLastError(0);
  EXPECT_FALSE(mimvola::SendPage(5, "hi", "Me"));
  EXPECT_EQ(GetLastError(), 77u);
  records::PageMessage page;
  std::string call;
  ASSERT_TRUE(LastPage(log.Since(), page, call)) << log.Since();
  // The handle -1 from OpenChannel is logged as an unsigned 32-bit number. The write is attempted
  // all the same, and its error 77 is the one the caller sees.
  EXPECT_EQ(call, "WriteChannel(4294967295, 5, 0") << "a failed channel is passed on as it came";
}

}  // namespace
