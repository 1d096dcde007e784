// The Win32 subset that the shared sources use. On Windows this is the real
// <windows.h>; on Linux a small layer of our own provides the same names.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include "linux/win32_subset.h"
#endif
