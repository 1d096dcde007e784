// A text made of one piece repeated.
#pragma once

#include <string>

// text n times over; empty for n <= 0.
std::string Repeat(const std::string &text, int n);
