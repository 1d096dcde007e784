/*
 * Converts times, finds and parses IPv4 addresses, and copies a local file to a server. The Unix
 * time functions all end in FileTimeToUnixTime, while the Julian date is computed from the ticks
 * directly. Text goes into the caller's buffer, which is also returned. A failed copy gives FALSE,
 * a failed address 0xFFFFFFFF.
 */
#include "extension_helpers.h"

#include <cstdio>
#include <cstring>

#include "file_time.h"
#include "zvsrv2.h"

#include <netdb.h>
#include <unistd.h>

namespace {

constexpr double kTicksPerDay = 864000000000.0;
// Julian days begin at noon, so the midnight from which FILETIME counts falls on a half.
constexpr double kJulianDateOf1601 = 2305813.5;
constexpr DWORD kCopyBlock = 16384;
constexpr DWORD kNoServerFile = 0xFFFFFFFF;

// The local host's own entry, looked up by its name.
hostent *localHostEntry() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return nullptr;
  return gethostbyname(name);
}

// Copies the rest of local into server; FALSE with the last-error code when a
// read fails or a write fails or writes less than it was given.
BOOL copyBlocks(HANDLE local, DWORD server) {
  char block[kCopyBlock];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(local, block, sizeof block, &read, nullptr)) return FALSE;
    if (read == 0) return TRUE;
    DWORD written = 0;
    if (!ZvWriteFile(server, block, read, &written)) return FALSE;
    if (written != read) {
      SetLastError(ERROR_WRITE_FAULT);
      return FALSE;
    }
  }
}

}  // namespace

LONG CurrentUnixTime() {
  SYSTEMTIME now;
  FILETIME time;
  GetSystemTime(&now);
  SystemTimeToFileTime(&now, &time);
  return FileTimeToUnixTime(time);
}

LONG FileTimeToUnixEx(const FILETIME *time, BOOL isLocal) {
  FILETIME utc = *time;
  // If the local conversion fails, the time is used as it stands, as if it were UTC.
  if (isLocal && !LocalFileTimeToFileTime(time, &utc)) utc = *time;
  return FileTimeToUnixTime(utc);
}

char *FileTimeToUnixText(const FILETIME *time, char *buffer) {
  // The buffer needs 11 bytes: up to ten digits, as in 4294967295, and the NUL.
  snprintf(buffer, 11, "%u", static_cast<unsigned>(FileTimeToUnixTime(*time)));
  return buffer;
}

char *FormatUnixTimeStampMs(const SYSTEMTIME &utc, char *buffer) {
  // The seconds come from the whole second alone: converting the time with
  // its milliseconds would round up from 500 ms to a second not yet begun.
  SYSTEMTIME second = utc;
  second.wMilliseconds = 0;
  FILETIME time;
  SystemTimeToFileTime(&second, &time);
  // Needs 14 bytes: ten digits, three for the milliseconds and the NUL. The zero padding matters:
  // second 5 with 7 ms gives 5007.
  snprintf(buffer, 14, "%u%03u", static_cast<unsigned>(FileTimeToUnixTime(time)),
           static_cast<unsigned>(utc.wMilliseconds));
  return buffer;
}

char *UnixTimeStampMs(char *buffer) {
  SYSTEMTIME now;
  GetSystemTime(&now);
  return FormatUnixTimeStampMs(now, buffer);
}

double FileTimeToJulianDate(const FILETIME *time) {
  FILETIME now;
  if (!time) {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    SystemTimeToFileTime(&utc, &now);
    time = &now;
  }
  const double ticks = time->dwHighDateTime * 4294967296.0 + time->dwLowDateTime;
  return ticks / kTicksPerDay + kJulianDateOf1601;
}

uint32_t LocalHostAddress() {
  const hostent *entry = localHostEntry();
  if (!entry || entry->h_addrtype != AF_INET || !entry->h_addr_list || !entry->h_addr_list[0]) return 0xFFFFFFFF;
  uint32_t address;
  memcpy(&address, entry->h_addr_list[0], sizeof address);
  return address;
}

uint32_t DottedToAddress(const char *text) {
  int a = 0, b = 0, c = 0, d = 0;
  if (sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) < 2) return 0xFFFFFFFF;
  return (a & 255u) | (b & 255u) << 8 | (c & 255u) << 16 | static_cast<uint32_t>(d & 255) << 24;
}

BOOL CopyLocalFileToServer(const char *localName, const char *serverName) {
  HANDLE local = CreateFileA(localName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (local == INVALID_HANDLE_VALUE) return FALSE;
  const DWORD server = ZvCreateFile(serverName, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (server == kNoServerFile) {
    // Saved first, because closing the local file may change the last-error code the caller needs.
    const DWORD code = GetLastError();
    CloseHandle(local);
    SetLastError(code);
    return FALSE;
  }
  const BOOL copied = copyBlocks(local, server);
  const DWORD code = GetLastError();
  ZvCloseHandle(server);
  CloseHandle(local);
  if (!copied) SetLastError(code);
  return copied;
}
