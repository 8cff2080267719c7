// `pack list FILE`: the header, the actions and the file table of an installer
// as the installer's reader loads them, texts in UTF-8, with sizes, chunk
// counts, flags and compression ratios; `--json` gives the same for scripts.
#pragma once

#include <optional>
#include <ostream>
#include <string>

struct ListOptions {
  std::string path;
  std::optional<unsigned> codePage;  // none: try 932, then 950
  bool json = false;
};

// Throws PackError when the installer's reader refuses the file.
void RunList(const ListOptions& options, std::ostream& out);
