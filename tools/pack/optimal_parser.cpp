// Shortest path over positions: literal edges, and from each position match
// edges of every length up to each improving match the finder reports. Past a
// very long match the search resumes at its end, which costs little and keeps
// runs from taking quadratic time.
#include "tools/pack/optimal_parser.h"

#include <algorithm>
#include <limits>

#include "package/format.h"
#include "tools/pack/match_finder.h"
#include "tools/pack/stream_code.h"

namespace {

// A match at least this long is taken as it is, without looking inside it.
constexpr uint32_t kTakeWholeLength = 256;
// The decoder reads any distance, and looking eight times as far back as the
// streams in the field do saves about a tenth of the size on top of the
// parse itself; a number of up to 16 bits of distance costs 32 bits, which
// the parse weighs like any other cost.
constexpr uint32_t kWindow = kMaxWideDistance;
// Candidates looked at per position beyond the nearest: tables of records
// share long prefixes at thousands of places, and looking at all of them
// buys almost nothing.
constexpr uint32_t kMaxCandidates = 32;

struct Step {
  uint32_t cost = std::numeric_limits<uint32_t>::max();  // bits from the start
  StreamToken arrival{1, 0};                             // the token that ends here
};

std::vector<StreamToken> PathTo(const std::vector<Step>& steps) {
  std::vector<StreamToken> tokens;
  for (std::size_t position = steps.size() - 1; position > 0; position -= steps[position].arrival.length) {
    tokens.push_back(steps[position].arrival);
  }
  std::reverse(tokens.begin(), tokens.end());
  return tokens;
}

}  // namespace

std::vector<StreamToken> ParseOptimal(const uint8_t* data, std::size_t size,
                                      const std::array<uint32_t, 256>& literalCost) {
  std::array<uint32_t, kMaxMatch + 1> lengthCost{};
  for (uint32_t length = kMinMatch; length <= kMaxMatch; ++length) {
    lengthCost[length] = NumberCost(length - format::kStreamMinMatchLength);
  }

  std::vector<Step> steps(size + 1);
  steps[0].cost = 0;
  MatchFinder finder(data, size, kWindow);
  std::vector<Match> matches;
  std::size_t searchFrom = 0;
  for (std::size_t position = 0; position < size; ++position) {
    const uint32_t here = steps[position].cost;
    auto relax = [&](std::size_t to, uint32_t cost, StreamToken token) {
      if (cost < steps[to].cost) steps[to] = {cost, token};
    };
    relax(position + 1, here + literalCost[data[position]], {1, 0});
    if (position < searchFrom) continue;

    finder.InsertUpTo(position);
    finder.Improving(position, matches, kMaxCandidates);
    if (matches.empty()) continue;
    const Match longest = matches.back();
    if (longest.length >= kTakeWholeLength) {
      relax(position + longest.length,
            here + NumberCost(format::kStreamMatchBase + longest.distance) + lengthCost[longest.length],
            {longest.length, longest.distance});
      searchFrom = position + longest.length;
      continue;
    }
    uint32_t length = kMinMatch;
    for (const Match& match : matches) {
      const uint32_t base = here + NumberCost(format::kStreamMatchBase + match.distance);
      for (; length <= match.length; ++length) {
        relax(position + length, base + lengthCost[length], {length, match.distance});
      }
    }
  }
  return PathTo(steps);
}
