// Bytes as lower-case hex, as the stand-ins report them and as failure
// messages show them, and back; and bytes as readable text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

std::string HexOf(const void *data, size_t size);
std::string HexOf(const std::string &bytes);
// Empty when the text is not hex.
std::vector<uint8_t> BytesOfHex(const std::string &hex);

// Printable ASCII as it is, every other byte as \xNN.
std::string EscapedText(const std::string &bytes);
