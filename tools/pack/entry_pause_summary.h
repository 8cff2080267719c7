// What the installer's pause after each entry adds to an install, for the
// build summary: a publisher of thousands of files must see that the default
// pause alone makes the install last an hour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// "4,058 entries × 1 s: at least 67 min", or "none" for a pause of 0. An
// empty pauseMs is the installer's default.
std::string DescribeEntryPause(std::size_t entries, std::optional<uint32_t> pauseMs);
