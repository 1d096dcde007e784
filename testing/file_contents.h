// A whole file's bytes; empty when it cannot be read.
#pragma once

#include <filesystem>
#include <string>

std::string FileContents(const std::filesystem::path &path);
