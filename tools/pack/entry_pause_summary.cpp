// The pause's total, rounded down: "at least" must hold.
#include "tools/pack/entry_pause_summary.h"

#include "package/format.h"

namespace {

// 4058 -> "4,058".
std::string Grouped(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit with a multiple of three digits after it: for "4058", i = 1
    // leaves 3, giving "4,058".
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string Duration(uint64_t milliseconds) {
  // Each unit is used while it stays small and every division rounds down: 999 ms stays in ms,
  // 4,058,000 ms is 4,058 s and then 67 min, and from 120 minutes on the result is hours and
  // minutes.
  if (milliseconds < 1000) return std::to_string(milliseconds) + " ms";
  const uint64_t seconds = milliseconds / 1000;
  if (seconds < 60) return std::to_string(seconds) + " s";
  const uint64_t minutes = seconds / 60;
  if (minutes < 120) return Grouped(minutes) + " min";
  return Grouped(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

}  // namespace

std::string DescribeEntryPause(std::size_t entries, std::optional<uint32_t> pauseMs) {
  // No value means the installer's default pause; an explicit 0 is reported as no pause at all.
  const uint32_t pause = pauseMs.value_or(format::kDefaultEntryPauseMs);
  if (pause == 0) return "none";
  // A pause of whole seconds is shown in s, any other in ms; the total is multiplied in 64 bits so
  // that many entries times a long pause cannot overflow.
  const std::string each = pause % 1000 == 0 ? std::to_string(pause / 1000) + " s" : std::to_string(pause) + " ms";
  return Grouped(entries) + (entries == 1 ? " entry" : " entries") + " × " + each + ": at least " +
         Duration(uint64_t(entries) * pause);
}
