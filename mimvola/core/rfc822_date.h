// Dates of RFC 822 mail headers ("Tue, 15 Jan 2019 10:30:00 +0100") and of
// mailbox "From " lines ("Jan 15 10:30:00 2019"), and zone names and
// offsets as minutes. Zone offsets count minutes east of UTC; the parsers'
// FILETIMEs are local time. The writers' buffers hold at least 40 bytes.
#pragma once

#include <string>

#include "zvwin.h"

// A record with a day of week of 7 or more or a month outside 1..12 is
// first replaced by the local time. "Tue, 15 Jan 2019".
char *Rfc822DateText(SYSTEMTIME *time, char *buffer);
// "Tue, 15 Jan 2019 10:30:00".
char *Rfc822DateTimeText(const SYSTEMTIME &time, char *buffer);
// Now, in UTC with " GMT" or local with the zone offset.
char *Rfc822NowText(char *buffer, BOOL utc);
// The value as it stands (no zone conversion), with the zone offset on request.
char *Rfc822FileTimeText(const FILETIME &time, char *buffer, BOOL addZone);
// Appends " +hhmm" / " -hhmm": local time's current offset from UTC.
char *AppendZoneOffset(char *buffer);
// Minutes west of UTC now (UTC = local + bias), daylight time included.
LONG ZoneBiasMinutes();
// "GMT" at UTC, else "+hhmm" / "-hhmm".
char *ZoneOffsetText(char *buffer);
// "STD" for 1, "DST" for 2, "???" otherwise.
const char *ZoneIdName(DWORD zoneId);
// Minutes east of UTC of a zone name (UT, GMT and UTC are 0), military
// letter or +hhmm text; a number past int's range is first held at its end.
int ZoneMinutes(const char *text);
// TRUE and the local FILETIME of a header date; FALSE (out untouched) for a
// missing or out-of-range field or a day that the month does not have. The
// zone is ZoneMinutes's with its number read in 64 bits: one that moves the
// time out of the FILETIME range, however long, is refused.
BOOL ParseRfc822Date(FILETIME *out, const char *text);
// The same for "Jan 15 10:30:00 2019 [zone]".
BOOL ParseMboxDate(FILETIME *out, const char *text);
// "Jan 15 10:30:00 2019 GMT" of a local FILETIME (1970 to 2038), else
// "n/a HHHHHHHH:LLLLLLLL".
std::string MboxDateText(const FILETIME &local);
