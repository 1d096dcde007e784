// One call of the configuration interface over the RPC run time's message
// calls, with our own marshalling. Every failure, an exception included,
// comes back as the procedure's result.
#pragma once

#include <windows.h>

#include <cstdint>

#include "message.h"

namespace zvrig {

uint32_t callProcedure(uint32_t procedure, void *contextHandle, const Arg *args);

}  // namespace zvrig
