// Host names and addresses (Windows Sockets: the host process must have
// started Winsock, or every lookup fails), Winsock error texts, URL %XX
// encoding and yes/no words. The name lookups are built for Windows only;
// the texts and codecs everywhere.
#pragma once

#include <string>

#include "zvwin.h"

#ifdef _WIN32
// An IPv4 address in network byte order; 0xFFFFFFFF for none. A dotted text
// is taken as it stands; a null or empty text names the local host.
DWORD ResolveHostAddress(const char *host);
// The dotted text into buffer (at least 16 bytes, emptied first).
BOOL ResolveHostText(const char *host, char *buffer);
// The local host's official name; empty when the lookup fails.
std::string LocalHostName();
#endif

// "%u.%u.%u.%u" of four bytes in memory order.
std::string DottedAddressText(const BYTE *bytes);
// The text of a Winsock error code, cut to size - 1 characters; codes
// outside the table give "Unknown Error [code]".
char *WinsockErrorText(char *buffer, int size, int code);
// Letters, digits and "." stay; a blank becomes "+"; every other byte %XX.
std::string UrlEncode(const std::string &text);
// %XX becomes its byte (a "%" without two hex digits stays); "+" becomes a
// blank when plusToBlank is set. A decoded zero byte ends the text.
std::string UrlDecode(const std::string &text, BOOL plusToBlank);
// Integers (nonzero TRUE) and T/Y/TRUE/YES/ON/SI, F/N/FALSE/NO/OFF, case
// ignored; anything else, and a null or empty text, the default.
BOOL ParseBool(const char *text, BOOL defaultValue);
