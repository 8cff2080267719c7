// The pixel and time rules for painting the progress dialog.
#include "ui/progress_paint_pacing.h"

// The time of the last paint and a pending name survive a new range.
void ProgressPaintPacing::Reset(uint32_t total, int barWidth) {
  total_ = total;
  barWidth_ = barWidth > 0 ? barWidth : 0;
  painted_ = false;
}

int64_t ProgressPaintPacing::PixelOf(uint32_t position) const {
  if (total_ == 0) return 0;
  const uint64_t shown = position < total_ ? position : total_;
  if (barWidth_ == 0) return static_cast<int64_t>(shown);  // width unknown: every step may show
  // Widened to 64 bits before multiplying, so total 1000 on a 200-pixel bar maps position 499 to
  // pixel 99 without overflow.
  return static_cast<int64_t>(shown * static_cast<uint64_t>(barWidth_) / total_);
}

bool ProgressPaintPacing::Pending(uint32_t position) const {
  return !painted_ || namePending_ || PixelOf(position) != paintedPixel_;
}

bool ProgressPaintPacing::Due(uint32_t position, uint32_t nowMs) const {
  if (!Pending(position)) return false;
  if (!painted_ || !everPainted_) return true;
  const bool barMoved = PixelOf(position) != paintedPixel_;
  // With total 10, position 9 paints at once when the bar moved, so the full bar is not held for
  // the interval; total_ != 0 keeps total_ - 1 from wrapping.
  if (barMoved && total_ != 0 && position >= total_ - 1) return true;
  return nowMs - paintedAtMs_ >= kIntervalMs;  // unsigned: right across the tick count's wrap
}

void ProgressPaintPacing::Painted(uint32_t position, uint32_t nowMs) {
  painted_ = true;
  everPainted_ = true;
  namePending_ = false;
  paintedPixel_ = PixelOf(position);
  paintedAtMs_ = nowMs;
}
