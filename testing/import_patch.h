// For tests of our DLLs: replaces what a loaded module imports, so that a
// test can count or answer a platform call the module makes (a message
// box, a binding release) without a switch in the module itself.
#pragma once

#include <windows.h>

// Points module's import of dll!function at replacement; false when the
// module imports no such function by name. dll is compared without case.
bool PatchImport(HMODULE module, const char *dll, const char *function, void *replacement);
