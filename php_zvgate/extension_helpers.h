// The extension's own plain helpers: FILETIME, Unix seconds, Julian dates
// and text stamps, two IPv4 address helpers, and the copy of a local file
// into a server file. No PHP function calls them; they are the extension's
// utility set beside the record binding.
#pragma once

#include <cstdint>

#include "zvwin.h"

// The current UTC time as Unix seconds.
LONG CurrentUnixTime();
// Unix seconds of time; isLocal: time holds local time, converted to UTC
// first (kept as given when that fails).
LONG FileTimeToUnixEx(const FILETIME *time, BOOL isLocal);
// Writes the Unix seconds of time as unsigned decimal (at most 11 bytes).
char *FileTimeToUnixText(const FILETIME *time, char *buffer);
// Writes the current Unix seconds followed by the milliseconds in three
// digits (at most 14 bytes).
char *UnixTimeStampMs(char *buffer);
// The same stamp for a given UTC time: the second that has begun, then its
// milliseconds.
char *FormatUnixTimeStampMs(const SYSTEMTIME &utc, char *buffer);
// The astronomical Julian date of time, or of now when time is null.
double FileTimeToJulianDate(const FILETIME *time);
// The first IPv4 address of the local host, or 0xFFFFFFFF. Needs a host
// process that has started Windows Sockets.
uint32_t LocalHostAddress();
// "a.b.c.d" (at least two numbers; each keeps its low 8 bits) as the
// address in memory order, or 0xFFFFFFFF.
uint32_t DottedToAddress(const char *text);
// Copies a local file into a server ("zv:") file; FALSE with the
// last-error code when either file cannot be opened, a read fails, or a
// write fails or is short (ERROR_WRITE_FAULT). The server file then keeps
// what was written.
BOOL CopyLocalFileToServer(const char *localName, const char *serverName);
