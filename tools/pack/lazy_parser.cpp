// The lazy parse: at each position the longest match (nearest among equally
// long ones); a literal instead when the match one position on is longer.
#include "tools/pack/lazy_parser.h"

#include "tools/pack/match_finder.h"

std::vector<StreamToken> ParseLazy(const uint8_t* data, std::size_t size) {
  std::vector<StreamToken> tokens;
  tokens.reserve(size / 4 + 16);
  MatchFinder finder(data, size);
  std::size_t position = 0;
  Match current;  // no match at the start: nothing lies before it
  while (position < size) {
    if (current.length >= kMinMatch) {
      // Only a strictly longer match one on matters.
      const Match next = finder.Longest(position + 1, current.length);
      if (next.length <= current.length) {
        tokens.push_back({current.length, current.distance});
        position += current.length;
        current = finder.Longest(position);
        continue;
      }
      tokens.push_back({1, 0});
      ++position;
      current = next;
      continue;
    }
    tokens.push_back({1, 0});
    ++position;
    current = finder.Longest(position);
  }
  return tokens;
}
