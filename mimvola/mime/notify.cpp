/*
 * Builds two kinds of notice from fixed-width records: a short page written to the "System.Page"
 * channel, and a mail receipt telling a sender that a message was read. Each record is zeroed
 * before its fields are filled, so unused fields go out as zeros. Text from other records is
 * measured with strnlen, as it may fill its field without a terminating null.
 */
#include "notify.h"

#include <cstring>
#include <string>

#include "core_util.h"
#include "part.h"
#include "zvsrv2.h"

namespace mimvola {

BOOL SendPage(DWORD recipient, const char *text, const char *sender) {
  records::PageMessage page;
  std::memset(&page, 0, sizeof page);
  if (text) {
    int line = 0;
    const char *p = text;
    while (*p && line < 3) {
      // A run of CR and LF counts as one break, so blank lines use up no row: "a", two CR LF pairs
      // and "b" fill rows 0 and 1. Text after the third row is dropped.
      const size_t run = std::strcspn(p, "\r\n");
      if (run > 0) CopyField(page.message[line++], std::string(p, run).c_str());
      p += run;
      p += std::strspn(p, "\r\n");
    }
  }
  if (sender && *sender) {
    CopyField(page.From, sender);
  } else {
    records::User user;
    std::memset(&user, 0, sizeof user);
    const char *from = "";
    switch (ZelvaneLoggedIn(&user)) {
      case 0: from = "Zelvane! Server"; break;
      case 1: from = user.Info.Name; break;
      case 2: from = "Zelvane! System"; break;
      case 3: from = "Zelvane! Configuration"; break;
      default: break;
    }
    CopyField(page.From, std::string(from, strnlen(from, sizeof user.Info.Name)).c_str());
  }
  const DWORD channel = OpenChannel("System.Page");
  return WriteChannel(channel, recipient, 0, &page, sizeof page);
}

BOOL SendReturnReceiptEx(const records::MessageHeader &message, records::MessageHeader &receipt) {
  std::memset(&receipt, 0, sizeof receipt);
  // A receipt is never answered with another, which keeps two mailboxes from exchanging them
  // endlessly. The caller's receipt is already zeroed at this point.
  if (message.MailFlags & kMailFlagReturnReceipt) {
    SetLastError(kErrorReceiptForReceipt);
    return FALSE;
  }
  receipt.Conference = message.Conference;
  receipt.To = message.From;
  receipt.Private = TRUE;
  receipt.Reference = message.Id;
  CopyField(receipt.From.Name, "Zelvane! Mail Room");
  CopyField(receipt.Subject, "Return receipt");
  const std::string to(message.To.Name, strnlen(message.To.Name, sizeof message.To.Name));
  const std::string subject(message.Subject, strnlen(message.Subject, sizeof message.Subject));
  const std::string date = DateText(nullptr), time = TimeText(nullptr);
  std::string body = "Your message to " + to + ", regarding \"" + subject + "\"\nwas read on " + date + " at " + time +
                     ".";
  if (!AddMessage(&receipt, body.c_str())) return FALSE;
  // Marks the stored message as a receipt; this is the flag the test at the top looks for when it
  // is read in turn.
  receipt.MailFlags |= kMailFlagReturnReceipt;
  UpdateMessageFlags(&receipt);
  return TRUE;
}

BOOL SendReturnReceipt(const records::MessageHeader &message) {
  records::MessageHeader receipt;
  return SendReturnReceiptEx(message, receipt);
}

}  // namespace mimvola
