// One-step lazy longest-match parsing, as the packages in the field were made:
// take the longest match unless the next position has a strictly longer one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pack/stream_token.h"

std::vector<StreamToken> ParseLazy(const uint8_t* data, std::size_t size);
