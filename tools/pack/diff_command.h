// `pack diff OLD NEW`: the manifest of an update from one version to the next.
// OLD and NEW are each a folder or a manifest. The result holds exactly the
// files of NEW that OLD lacks or holds with other content; files that NEW no
// longer has are listed, since the package format cannot delete them.
#pragma once

#include <filesystem>
#include <ostream>

struct DiffOptions {
  std::filesystem::path oldVersion;
  std::filesystem::path newVersion;
  std::filesystem::path outputPath;  // empty: the manifest goes to out
};

// With NEW a manifest the result is a whole manifest (NEW's settings, header
// and actions, then the files); with NEW a folder, [[files]] tables to add to
// one. Notes (the removed files) go to notes; throws PackError.
void RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& notes);
