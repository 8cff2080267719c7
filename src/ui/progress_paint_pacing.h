// When the progress bar is worth painting. Each paint of the bar costs a few
// milliseconds on some systems, more than copying a chunk, so a position is
// shown only once the bar moved a pixel and a moment passed since the last paint.
#pragma once

#include <cstdint>

class ProgressPaintPacing {
 public:
  // Milliseconds between two paints of a moving bar.
  static constexpr uint32_t kIntervalMs = 50;

  // A new range on a bar of the given pixel width (0 when unknown: each
  // position then counts as a move): the next position is due.
  void Reset(uint32_t total, int barWidth);
  // Whether the position should be painted now: it moves the bar by a pixel
  // and the last paint is kIntervalMs old, or it is the last of the range.
  bool Due(uint32_t position, uint32_t nowMs) const;
  // Whether a position left unpainted would change the bar.
  bool Pending(uint32_t position) const;
  // Notes the position as shown at that time.
  void Painted(uint32_t position, uint32_t nowMs);

 private:
  int64_t PixelOf(uint32_t position) const;

  uint32_t total_ = 0;
  int barWidth_ = 0;
  bool painted_ = false;
  int64_t paintedPixel_ = 0;
  uint32_t paintedAtMs_ = 0;
};
