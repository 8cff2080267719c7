// The cheapest parse in bits: every number of the stream costs a known number
// of bits, so the best token sequence is a shortest path over the positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/pack/stream_token.h"

// literalCost[b]: the bits a literal of byte value b takes under the byte
// table the stream will carry.
std::vector<StreamToken> ParseOptimal(const uint8_t* data, std::size_t size,
                                      const std::array<uint32_t, 256>& literalCost);
