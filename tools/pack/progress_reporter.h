// Progress of long work on stderr: bytes done of the total, the rate and the
// time left, redrawn in place on one line. Shown only on a terminal and
// without --quiet, so scripts and logs never see carriage returns.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class ProgressReporter {
 public:
  // A reporter that draws on out; a null out draws nothing.
  explicit ProgressReporter(std::FILE* out = nullptr) : out_(out) {}
  ~ProgressReporter() { Finish(); }
  ProgressReporter(const ProgressReporter&) = delete;
  ProgressReporter& operator=(const ProgressReporter&) = delete;

  // stderr when it is a terminal and quiet is false, else silent.
  static ProgressReporter ForStderr(bool quiet);

  void Start(const std::string& label, uint64_t totalBytes);
  void Advance(uint64_t bytes);
  // Clears the line; further Advance calls draw nothing until the next Start.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;
  void Draw(bool force);

  std::FILE* out_;
  std::string label_;
  uint64_t total_ = 0;
  uint64_t done_ = 0;
  bool active_ = false;
  Clock::time_point start_{};
  Clock::time_point lastDraw_{};
  std::size_t lastWidth_ = 0;
};

// "1.5 MiB", "512 B": binary units, one decimal above a KiB.
std::string FormatBytes(uint64_t bytes);

// One progress line: "label  12.0 MiB / 40.0 MiB  30%  8.0 MiB/s  0:04 left".
// Rate and time left appear once some time has passed and bytes were done.
std::string FormatProgressLine(const std::string& label, uint64_t done, uint64_t total, double seconds);
