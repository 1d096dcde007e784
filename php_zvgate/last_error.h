// The module's failure store: the last gateway error, kept module-wide and
// in the script's global variable $zvlasterror.
#pragma once

#include <cstdint>

// Stores code in the module-wide value and in $zvlasterror of the current
// request's global symbol table. A reference there is assigned through, so
// every variable bound to it sees the code; any other value is replaced.
void SetGateLastError(int32_t code);

// The code stored last, 0 until a failure was stored.
int32_t GetGateLastError();
