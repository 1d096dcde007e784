// RFC 822 header lines and blocks, and mail addresses: counts of sixteen
// well-known header names, tests whether a text or a stream starts with a
// message's header block, and the parts of an address with a display name.
#pragma once

#include <cstdio>
#include <string>

#include "zvwin.h"

// One counter per name, in this order: To, Date, From, Received, Cc, Bcc,
// Message-Id, Reply-To, Sender, Subject, Received-SPF, Dkim-Signature,
// DomainKey-Signature, Content-Type, Content-Transfer-Encoding,
// Content-Disposition. Whoever starts a count zeroes it.
struct HeaderCounts {
  DWORD counts[16];
};

enum HeaderIndex {
  kHeaderTo = 0,
  kHeaderDate = 1,
  kHeaderFrom = 2,
  kHeaderReceived = 3,
  kHeaderCc = 4,
  kHeaderBcc = 5,
  kHeaderReceivedSpf = 10,
  kHeaderContentDisposition = 15,
};

// Fields of at most 255 characters each.
struct AddressParts {
  char address[256];  // local part, "@" and domain
  char user[256];     // before "@"
  char name[256];     // display name or comment
  char domain[256];   // after "@"
};

// Raises the counter of the first name the line begins with (case ignored).
void CountHeaderLine(HeaderCounts *counts, const char *line);
// CountHeaderLine, then: From and Date both seen.
BOOL HasFromAndDate(HeaderCounts *counts, const char *line);
// ... and To, Cc or Bcc seen too.
BOOL HasAddresseeFromAndDate(HeaderCounts *counts, const char *line);
// ... To seen, and Date, Received or From.
BOOL HasToAndOrigin(HeaderCounts *counts, const char *line);

// TRUE when the stream starts with a header block that passes
// HasToAndOrigin (IsMessageFileEx: HasFromAndDate when mode is nonzero).
BOOL IsMessageFile(FILE *stream);
BOOL IsMessageFileEx(FILE *stream, int mode);
// The same over a text of lines ended by line feeds. IsMessageTextEx allows
// a "From " separator first and checks the header lines' form; mode 0
// HasToAndOrigin, 1 HasAddresseeFromAndDate, 2 HasFromAndDate, any other
// HasToAndOrigin once at the block's end.
BOOL IsMessageText(const char *text);
BOOL IsMessageTextEx(const char *text, int mode);

// "Name <user@domain>", "user@domain (Name)", "\"Name\" <user@domain>":
// TRUE when the text holds "@" (the parts are filled either way).
BOOL SplitAddress(const char *text, AddressParts *parts);
// Strict: with angle, the text must be "<...>"; a domain with a second "@"
// is refused (the record is zeroed).
BOOL ParseMailbox(const char *text, AddressParts *parts, BOOL angle);
// 0 no match (or either without "@"), 1 same address, 2 same domain,
// 3 same user; case ignored.
int CompareAddresses(const char *a, const char *b);
BOOL SameAddress(const char *a, const char *b);
// The bare address of a header value, into output (size bytes).
char *CleanAddress(char *output, int size, const char *text);
void UnwrapAngles(char *text);
// The value after the first key (case counts) up to ";", blanks removed.
std::string ParameterValue(const char *text, const char *key);
