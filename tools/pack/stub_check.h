// What makes a file usable as the stub an installer starts with: a 32-bit
// Windows GUI program for i386 (PE32), with no package behind it already. A
// package behind anything else would be written without complaint and never
// run, so the build refuses it before any compression.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Empty when stub is usable, otherwise what is wrong with it, in a few words.
std::string StubProblem(const std::vector<uint8_t>& stub);
