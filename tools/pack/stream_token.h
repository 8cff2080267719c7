// One token of a packed stream as the parsers produce it: a literal byte or a
// copy of earlier data.
#pragma once

#include <cstdint>

struct StreamToken {
  uint32_t length;    // 1 for a literal
  uint32_t distance;  // 0 for a literal (the byte is the data at the token's position)
};
