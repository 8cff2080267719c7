// When the progress dialog is worth painting. Each paint costs a few
// milliseconds on some systems, more than writing a small file, so a change is
// shown only once it is visible (the bar moved a pixel, or another file's
// name) and a moment passed since the last paint: an update of thousands of
// small files paints at the screen's pace, not once per file.
#pragma once

#include <cstdint>

class ProgressPaintPacing {
 public:
  // Milliseconds between two paints.
  static constexpr uint32_t kIntervalMs = 50;
  // A new range on a bar of the given pixel width (0 when unknown: each
  // position then counts as a move): the next position is due.
  void Reset(uint32_t total, int barWidth);
  // Another file's name waits to be shown.
  void NameChanged() { namePending_ = true; }
  // Whether to paint now: something is pending and the last paint is
  // kIntervalMs old, or it is the first paint of a range, or the bar's last
  // position.
  bool Due(uint32_t position, uint32_t nowMs) const;
  // Whether a paint would change what the dialog shows.
  bool Pending(uint32_t position) const;
  // Notes the position (and the name) as shown at that time.
  void Painted(uint32_t position, uint32_t nowMs);

 private:
  int64_t PixelOf(uint32_t position) const;

  uint32_t total_ = 0;
  int barWidth_ = 0;
  bool painted_ = false;  // since the last Reset
  bool namePending_ = false;
  int64_t paintedPixel_ = 0;
  uint32_t paintedAtMs_ = 0;
  bool everPainted_ = false;
};
