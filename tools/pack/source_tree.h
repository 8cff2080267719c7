// The files of a folder item, found as a publisher sees the folder: every name
// is its path below the folder as written, links included. A link to a file
// brings the file's content under the link's name; a link to a folder is
// followed, inside or outside the folder (and reported when it leads outside);
// a link that leads back into a folder being walked is a loop and refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tools/pack/name_pattern.h"

struct TreeFilter {
  std::vector<NamePattern> exclude;  // files and folders left out
  std::vector<NamePattern> include;  // when not empty, only files matching one of these
};

struct TreeFile {
  std::string relative;  // generic path below the folder, as written, in UTF-8
  std::string path;      // where to read it (through any links)
  uint64_t size = 0;
};

struct TreeLink {
  std::string relative;  // the link, below the folder
  std::string target;    // the folder it leads to
};

struct TreeWalk {
  std::vector<TreeFile> files;                                      // in byte order of their relative paths
  std::vector<std::string> hidden;                                  // taken-in files with a name starting with '.'
  std::vector<std::pair<std::string, std::size_t>> versionControl;  // such folders and the files taken from them
  std::vector<TreeLink> outsideLinks;                               // links followed out of the folder
  std::string problem;                                              // empty when the walk succeeded
};

TreeWalk WalkTree(const std::filesystem::path& root, const TreeFilter& filter);

// True for the names of version-control folders (.git, .svn, .hg, ...).
bool IsVersionControlFolder(std::string_view name);
