// Checks of vgplant's command-line arguments shared by its commands: paths
// that name a directory or that the server would refuse, and numbers.
#pragma once

#include <cstdint>
#include <string>

namespace vg {

// The longest plant path the server takes (its command line, whole).
constexpr size_t kLongestPlantPath = 255;

// Empty when path can be read as a file; otherwise why not, for example
// "is a directory" or "does not exist".
std::string InputFileProblem(const char* path);

// Empty when a file can be written at path as far as can be told before
// writing; "is a directory" otherwise.
std::string OutputFileProblem(const char* path);

// A whole number 0 to 2^32 - 1: decimal (leading zeros allowed, so 010 is
// ten) or hexadecimal after 0x; nothing else.
bool ParseWholeNumber(const char* text, uint32_t& out);

// True when args holds -h or --help: the command prints its usage.
bool AsksForHelp(int argc, char** argv);

}  // namespace vg
