// `pack verify FILE`: reads the installer back as the installer does (its own
// reader and decoder), decodes every chunk and checks every size. The first
// damage is reported with its file offset.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "tools/pack/progress_reporter.h"

struct VerifyOptions {
  std::string path;
  std::optional<unsigned> codePage;  // none: try 932, then 950
};

// Prints a one-line summary to out; throws PackError naming the first damage.
void RunVerify(const VerifyOptions& options, std::ostream& out, ProgressReporter& progress);
