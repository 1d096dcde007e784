// A SYSTEMTIME from its calendar parts; the day of the week and the
// milliseconds stay zero.
#pragma once

#include "zvwin.h"

SYSTEMTIME SystemTimeOf(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0);
