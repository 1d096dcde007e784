/*
 * Looks up IPv4 addresses and host names through Winsock, words its error codes, and converts URL
 * escapes and yes/no words. ResolveHostText formats what ResolveHostAddress finds; the functions
 * after the Windows block need no socket library. winsock2.h stands first because windows.h, if
 * included earlier, can bring in the older winsock.h, whose declarations clash with it.
 */
#ifdef _WIN32
#include <winsock2.h>
#endif

#include "host_util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "string_util.h"

namespace {

// The -1 lets UrlDecode check both digits before it uses either value.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool sameNoCase(const char *a, const char *b) {
  for (; *a && *b; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  // Holds only when both texts ended together, so "T" does not match "TRUE".
  return *a == *b;
}

}  // namespace

#ifdef _WIN32
DWORD ResolveHostAddress(const char *host) {
  if (host && *host) {
    // inet_addr gives INADDR_NONE for text that is no dotted address; such text goes on to the
    // name lookup.
    const unsigned long address = inet_addr(host);
    if (address != INADDR_NONE) return address;
  }
  const hostent *entry = gethostbyname(host && *host ? host : nullptr);
  if (!entry || !entry->h_addr_list || !entry->h_addr_list[0]) return INADDR_NONE;
  DWORD address;
  // The list holds char pointers to raw address bytes; copying them keeps network byte order and
  // needs no alignment.
  std::memcpy(&address, entry->h_addr_list[0], sizeof address);
  return address;
}

BOOL ResolveHostText(const char *host, char *buffer) {
  buffer[0] = '\0';
  const DWORD address = ResolveHostAddress(host);
  if (address == INADDR_NONE) return FALSE;
  in_addr in;
  in.s_addr = address;
  std::snprintf(buffer, 16, "%s", inet_ntoa(in));
  return TRUE;
}

std::string LocalHostName() {
  const hostent *entry = gethostbyname(nullptr);
  return entry && entry->h_name ? entry->h_name : "";
}
#endif

std::string DottedAddressText(const BYTE *bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

char *WinsockErrorText(char *buffer, int size, int code) {
  static const struct {
    int code;
    const char *text;
  } kTexts[] = {
      {10014, "The namelen argument is incorrect."},
      {10022, "The socket is not already bound to an address."},
      {10024, "No more file descriptors are available."},
      {10035,
       "The socket is marked as nonblocking and the connection cannot be completed immediately. It is possible to "
       "select the socket while it is connecting by selecting it for writing."},
      {10036, "A blocking Windows Sockets call is in progress."},
      {10038, "The descriptor is not a socket."},
      {10039, "Address is required."},
      {10047, "Addresses in the specified family cannot be used with this socket."},
      {10048, "The specified address is already in use"},
      {10049, "Address is not available from the local computer."},
      {10050, "The network subsystem has failed."},
      {10051, "The network can't be reached from this host at this time."},
      {10055, "No buffer space is available. The socket cannot be connected."},
      {10056, "The socket is already connected."},
      {10060, "Timed out without establishing a connection."},
      {10061, "Connection refused by remote."},
      {10065, "Host is unreachable."},
      {10093, "Winsock not initialized"},
      {11001, "Authoritative Answer: Host not found"},
      {11002, "Non-Authoritative: Host not found, or DNS failure"},
      {11003, "Non recoverable errors"},
      {11004, "Host not found!"},
  };
  if (!buffer || size <= 0) return buffer;
  char unknown[40];
  const char *text = nullptr;
  for (const auto &entry : kTexts)
    if (entry.code == code) text = entry.text;
  if (!text) {
    std::snprintf(unknown, sizeof unknown, "Unknown Error [%d]", code);
    text = unknown;
  }
  // strncpy writes no terminator when the text fills the space, so the next line sets it.
  std::strncpy(buffer, text, static_cast<size_t>(size - 1));
  buffer[size - 1] = '\0';
  return buffer;
}

std::string UrlEncode(const std::string &text) {
  static const char digits[] = "0123456789ABCDEF";
  std::string result;
  // The worst case is three characters for each byte.
  result.reserve(text.size() * 3);
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127; byte 0xE9 becomes "%E9".
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') {
      result += static_cast<char>(c);
    } else if (c == ' ') {
      result += '+';
    } else {
      result += '%';
      result += digits[c >> 4];
      result += digits[c & 15];
    }
  }
  return result;
}

std::string UrlDecode(const std::string &text, BOOL plusToBlank) {
  std::string result;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Both digits must lie inside the text, so "%4" at the end stays as it is. "%41" gives 4 * 16
    // + 1 = 65, the letter A, and the index skips the two digits.
    if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      c = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else if (c == '+' && plusToBlank) {
      c = ' ';
    }
    if (c == '\0') break;
    result += c;
  }
  return result;
}

BOOL ParseBool(const char *text, BOOL defaultValue) {
  if (!text || !*text) return defaultValue;
  // Numbers are tried before words, so the value alone decides for them: "0" is FALSE and "2" is
  // TRUE.
  if (IsIntegerText(text)) return std::strtol(text, nullptr, 10) != 0;
  for (const char *yes : {"T", "Y", "TRUE", "YES", "ON", "SI"})
    if (sameNoCase(text, yes)) return TRUE;
  for (const char *no : {"F", "N", "FALSE", "NO", "OFF"})
    if (sameNoCase(text, no)) return FALSE;
  return defaultValue;
}
