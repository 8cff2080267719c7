// `pack extract FILE -o DIR`: writes every file of an installer into DIR, names
// in UTF-8, never outside DIR. Each file appears whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "tools/pack/progress_reporter.h"

struct ExtractOptions {
  std::string path;
  std::filesystem::path outputFolder;
  std::optional<unsigned> codePage;  // none: try 932, then 950
};

// Prints a one-line summary to out; throws PackError on damage or a write failure.
void RunExtract(const ExtractOptions& options, std::ostream& out, ProgressReporter& progress);
