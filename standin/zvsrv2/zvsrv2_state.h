// State of the stand-in server client library shared by its source files.
#pragma once

#include <vector>

#include "standin_control.h"
#include "zvwin.h"

namespace zvsrv2 {

standin::Control &control();
// The libraries registered so far (ZvsrvRegisterDll), oldest first.
std::vector<HMODULE> registeredModules();

}  // namespace zvsrv2
