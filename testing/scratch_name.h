// Names for a test's scratch directory. The same suites run at once in
// several build trees (native and sanitizer side by side), so a name carries
// the process id as well as the running test's name.
#pragma once

#include <string>

// "<prefix>-<process id>-<current test's name>".
std::string ScratchName(const std::string &prefix);
