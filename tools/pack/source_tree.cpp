// A recursive walk with lstat and stat: lstat tells a link from what it
// names, stat gives what a reader of the path would get. Names are built from
// the directory entries, never from resolved paths, so links keep their names.
#include "tools/pack/source_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

namespace {
// Equality looks only at device and inode; relative is carried for the message, so the same folder
// reached under another name through a link still matches.
struct FolderIdentity {
  dev_t device;
  ino_t inode;
  std::string relative;
  bool operator==(const FolderIdentity& other) const { return device == other.device && inode == other.inode; }
};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Falls back to the path as given when it cannot be resolved, so IsInside then compares an
// unresolved path.
std::string RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

struct FolderCloser {
  void operator()(DIR* folder) const { ::closedir(folder); }
};

// Compares whole components: "/a/b" is inside "/a" but "/ab" is not, as the next character must be
// '/'; a folder ending in '/', such as "/", contains every path that starts with it.
bool IsInside(const std::string& path, const std::string& folder) {
  return path == folder || (path.starts_with(folder) && (folder.ends_with('/') || path[folder.size()] == '/'));
}

class TreeWalker {
 public:
  TreeWalker(const fs::path& root, const TreeFilter& filter) : filter_(filter), root_(root.string()) {
    realRoot_ = RealPath(root_);
  }

  // A root that cannot be stat'ed fails at once; otherwise files and hidden are sorted so the
  // result does not depend on directory order.
  TreeWalk Walk() {
    struct stat status;
    if (::stat(root_.c_str(), &status) != 0) return Failed(Quoted(root_) + ": " + std::strerror(errno));
    WalkFolder(root_, "", status, -1);
    std::sort(result_.files.begin(), result_.files.end(),
              [](const TreeFile& a, const TreeFile& b) { return a.relative < b.relative; });
    std::sort(result_.hidden.begin(), result_.hidden.end());
    return std::move(result_);
  }

 private:
  TreeWalk Failed(std::string problem) {
    result_.problem = std::move(problem);
    return std::move(result_);
  }

  // A pattern that matches paths sees the relative path, any other pattern only the entry's own
  // name.
  bool Excluded(std::string_view name, std::string_view relative) const {
    for (const NamePattern& pattern : filter_.exclude)
      if (pattern.Matches(pattern.MatchesPaths() ? relative : name)) return true;
    return false;
  }

  // An empty include list takes every file; includes are checked only for files, while excludes
  // also prune whole folders.
  bool Included(std::string_view name, std::string_view relative) const {
    if (filter_.include.empty()) return true;
    for (const NamePattern& pattern : filter_.include)
      if (pattern.Matches(pattern.MatchesPaths() ? relative : name)) return true;
    return false;
  }

  // hiddenFolder: a folder on the way starts with '.'. versionControl: the
  // index in result_.versionControl of the folder this one lies in, or -1.
  void WalkFolder(const std::string& path, const std::string& relative, const struct stat& status, int versionControl,
                  bool hiddenFolder = false) {
    // Once any problem is recorded, every pending level returns without reading further.
    if (!result_.problem.empty()) return;
    const FolderIdentity identity{status.st_dev, status.st_ino, relative};
    // ancestors_ holds only the folders on the current path, so a folder reached through two
    // separate branches is walked twice; only one that leads back to its own ancestor is a loop.
    const auto earlier = std::find(ancestors_.begin(), ancestors_.end(), identity);
    if (earlier != ancestors_.end()) {
      result_.problem = Quoted(relative) + " is a loop of links: it leads back to " +
                        (earlier->relative.empty() ? std::string("the folder itself") : Quoted(earlier->relative));
      return;
    }
    std::unique_ptr<DIR, FolderCloser> folder(::opendir(path.c_str()));
    if (!folder) {
      result_.problem =
          "cannot read the folder " + Quoted(relative.empty() ? root_ : relative) + ": " + std::strerror(errno);
      return;
    }
    std::vector<std::string> names;
    // readdir returns null both at the end and on error, so errno, cleared here, is the only way
    // to tell them apart.
    errno = 0;
    while (const dirent* item = ::readdir(folder.get())) {
      const std::string_view name = item->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    if (errno != 0) {
      result_.problem =
          "cannot read the folder " + Quoted(relative.empty() ? root_ : relative) + ": " + std::strerror(errno);
      return;
    }
    // Closing before descending keeps only one folder open at a time, however deep the tree.
    folder.reset();
    // In byte order, so that a loop is reported at the same place on every system.
    std::sort(names.begin(), names.end());
    ancestors_.push_back(identity);
    for (const std::string& name : names) {
      if (!result_.problem.empty()) break;
      VisitEntry(path + "/" + name, name, relative.empty() ? name : relative + "/" + name, versionControl,
                 hiddenFolder);
    }
    ancestors_.pop_back();
  }

  void VisitEntry(const std::string& path, const std::string& name, const std::string& relative, int versionControl,
                  bool hiddenFolder) {
    struct stat link;
    struct stat status;
    if (::lstat(path.c_str(), &link) != 0) {
      result_.problem = Quoted(relative) + ": " + std::strerror(errno);
      return;
    }
    const bool isLink = S_ISLNK(link.st_mode);
    // lstat told whether the entry is a link; stat follows it to what a reader would get.
    if (::stat(path.c_str(), &status) != 0) {
      const int error = errno;
      // A broken link that is excluded is skipped quietly; any other unreachable entry ends the
      // walk with a problem.
      if (isLink && Excluded(name, relative)) return;
      std::error_code ignored;
      result_.problem =
          Quoted(relative) +
          (isLink ? " links to " + Quoted(fs::read_symlink(path, ignored).string()) + ", which cannot be reached: "
                  : ": ") +
          std::strerror(error);
      return;
    }
    if (Excluded(name, relative)) return;
    const bool hidden = hiddenFolder || name.starts_with('.');
    if (S_ISDIR(status.st_mode)) {
      if (isLink) {
        // A linked folder whose resolved target lies outside the resolved root is recorded, and is
        // still walked.
        const std::string target = RealPath(path);
        if (!IsInside(target, realRoot_)) result_.outsideLinks.push_back({relative, target});
      }
      // Only the outermost version-control folder opens a count, so files in nested ones add to
      // that same entry.
      if (versionControl < 0 && IsVersionControlFolder(name)) {
        result_.versionControl.push_back({relative, 0});
        versionControl = static_cast<int>(result_.versionControl.size() - 1);
      }
      WalkFolder(path, relative, status, versionControl, hidden);
      return;
    }
    // Comes after the exclusion check, so an excluded device, pipe or socket is skipped rather
    // than reported.
    if (!S_ISREG(status.st_mode)) {
      result_.problem = Quoted(relative) + " is not a regular file (a device, pipe or socket)";
      return;
    }
    if (!Included(name, relative)) return;
    // Files under a version-control folder are counted and still listed in files, but never in
    // hidden; .git/HEAD raises the .git count only.
    if (versionControl >= 0) {
      ++result_.versionControl[static_cast<std::size_t>(versionControl)].second;
    } else if (hidden) {
      result_.hidden.push_back(relative);
    }
    // The size comes from stat, so a link to a file carries its target's size under the link's own
    // name.
    result_.files.push_back({relative, path, static_cast<uint64_t>(status.st_size)});
  }

  const TreeFilter& filter_;
  std::string root_;
  std::string realRoot_;
  std::vector<FolderIdentity> ancestors_;
  TreeWalk result_;
};
}  // namespace

// Exact, case-sensitive comparison: ".GIT" does not match.
bool IsVersionControlFolder(std::string_view name) {
  for (std::string_view known : {".git", ".svn", ".hg", ".bzr", "CVS", "_darcs", ".fossil"})
    if (name == known) return true;
  return false;
}

TreeWalk WalkTree(const fs::path& root, const TreeFilter& filter) { return TreeWalker(root, filter).Walk(); }
