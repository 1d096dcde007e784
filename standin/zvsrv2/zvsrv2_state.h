// State of the stand-in server client library shared by its source files.
#pragma once

#include "standin_control.h"

namespace zvsrv2 {

standin::Control &control();

}  // namespace zvsrv2
