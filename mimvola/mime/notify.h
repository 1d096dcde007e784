// Notifications through the server client library: a page on the channel
// "System.Page", and the return receipt for a message that has been read.
#pragma once

#include "records.h"
#include "zvwin.h"

namespace mimvola {

constexpr int32_t kMailFlagReturnReceipt = 0x02000000;
constexpr DWORD kErrorReceiptForReceipt = 0x20000012;

// Up to three lines of text (split at CR and LF; empty lines don't count)
// from sender, or from the logged-in user or kind when sender is NULL or
// empty. The result of the channel write.
BOOL SendPage(DWORD recipient, const char *text, const char *sender);
// Fills receipt and adds it as a private message to message's sender.
BOOL SendReturnReceiptEx(const records::MessageHeader &message, records::MessageHeader &receipt);
BOOL SendReturnReceipt(const records::MessageHeader &message);

}  // namespace mimvola
