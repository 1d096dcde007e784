// The library's one binding to the server's local endpoint, made while the
// library is loaded and freed while it is unloaded.
#pragma once

#include <windows.h>

namespace zvfront {

extern const char kUpEventName[];

// Binds hFeBinding to the server if its up-event exists and it is
// listening; returns 1 when the binding is set, else 0 (binding null).
int FeOpenBinding();

// Frees hFeBinding if it is set.
void FeCloseBinding();

}  // namespace zvfront
