// Drawing of the progress line, at most ten times a second.
#include "tools/pack/progress_reporter.h"

#include <unistd.h>

#include <cinttypes>

namespace {
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Rounds to the nearest second: 3725.4 s gives "1:02:05" and 65 s gives "1:05".
std::string FormatDuration(double seconds) {
  const uint64_t whole = static_cast<uint64_t>(seconds + 0.5);
  char buffer[32];
  if (whole >= 3600) {
    std::snprintf(buffer, sizeof buffer, "%" PRIu64 ":%02u:%02u", whole / 3600, unsigned(whole / 60 % 60),
                  unsigned(whole % 60));
  } else {
    std::snprintf(buffer, sizeof buffer, "%u:%02u", unsigned(whole / 60), unsigned(whole % 60));
  }
  return buffer;
}
}  // namespace

std::string FormatBytes(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  // Below 1024 the count is exact; above, the units stop at TiB, so 2^50 bytes shows "1024.0 TiB".
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
  return buffer;
}

std::string FormatProgressLine(const std::string& label, uint64_t done, uint64_t total, double seconds) {
  std::string line = label + "  " + FormatBytes(done) + " / " + FormatBytes(total);
  // Integer division rounds down, so 99.9% shows as 99%.
  if (total > 0) line += "  " + std::to_string(done * 100 / total) + "%";
  // No rate before half a second has passed. Worked case: 12 MiB in 1.5 s gives 8 MiB/s, and 28
  // MiB left takes 3.5 s, shown as "0:04 left".
  if (seconds >= 0.5 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    line += "  " + FormatBytes(static_cast<uint64_t>(rate)) + "/s";
    // Skipped when done exceeds total, where total - done would wrap around.
    if (total >= done) line += "  " + FormatDuration(static_cast<double>(total - done) / rate) + " left";
  }
  return line;
}

ProgressReporter ProgressReporter::ForStderr(bool quiet) {
  return ProgressReporter(!quiet && ::isatty(STDERR_FILENO) ? stderr : nullptr);
}

void ProgressReporter::Start(const std::string& label, uint64_t totalBytes) {
  // Erases any earlier line first; with a null out, active_ stays false, so Draw and Finish do
  // nothing until a Start with a real stream.
  Finish();
  label_ = label;
  total_ = totalBytes;
  done_ = 0;
  active_ = out_ != nullptr;
  start_ = Clock::now();
  lastDraw_ = start_;
  Draw(true);
}

void ProgressReporter::Advance(uint64_t bytes) {
  done_ += bytes;
  Draw(false);
}

void ProgressReporter::Finish() {
  if (!active_) return;
  // Blanks as many columns as the last line had and returns the carriage, leaving the cursor at
  // the start of an empty line.
  std::fprintf(out_, "\r%*s\r", static_cast<int>(lastWidth_), "");
  std::fflush(out_);
  active_ = false;
  lastWidth_ = 0;
}

void ProgressReporter::Draw(bool force) {
  if (!active_) return;
  const Clock::time_point now = Clock::now();
  // Advance draws at most once per 100 ms; Start forces a draw.
  if (!force && now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const std::string line = FormatProgressLine(label_, done_, total_, seconds);
  // Pad with blanks over the rest of a longer previous line.
  const int pad = lastWidth_ > line.size() ? static_cast<int>(lastWidth_ - line.size()) : 0;
  std::fprintf(out_, "\r%s%*s", line.c_str(), pad, "");
  std::fflush(out_);
  lastWidth_ = line.size();
}
