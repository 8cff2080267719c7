// `pack build MANIFEST --stub STUB -o OUTPUT`: the stub followed by the package
// that the manifest describes, its files cut into chunks that are compressed
// on all cores, written to a temporary file that replaces OUTPUT at the end.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "tools/pack/progress_reporter.h"
#include "tools/pack/stream_encoder.h"

struct BuildOptions {
  std::filesystem::path manifestPath;
  std::filesystem::path stubPath;  // empty: the installed stub (InstalledStubCandidates)
  std::filesystem::path outputPath;
  std::optional<CompressionLevel> level;  // overrides the manifest's compression
  unsigned threads = 0;                   // 0: one per hardware thread
  bool json = false;                      // the summary as JSON, with the output's SHA-256
};

// Where `pack build` looks for installer.exe without --stub, in order: beside
// the running pack as installed (../share/pack/installer.exe), then the
// install prefix pack was built for.
std::vector<std::filesystem::path> InstalledStubCandidates();

// Prints a one-line summary (or a JSON object) to out and the manifest's notes (hidden files taken
// in, empty sources) to notes, one line each; throws PackError.
void RunBuild(const BuildOptions& options, std::ostream& out, ProgressReporter& progress, std::ostream& notes);
