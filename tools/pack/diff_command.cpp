// Both versions become lists of installed names with their sources; names are
// matched as Windows matches them (ASCII letters in either case) and
// contents compared byte for byte when the sizes agree.
#include "tools/pack/diff_command.h"

#include <toml++/toml.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/replacing_output_file.h"
#include "tools/pack/source_tree.h"

namespace fs = std::filesystem;

namespace {
// One file of a version, from a manifest entry or from a folder walk; for a folder, name is the
// relative path and source the file on disk.
struct VersionFile {
  std::string name;    // UTF-8 with '/'
  std::string source;  // empty for an entry kept when present
  uint64_t size = 0;
  std::string shortcut;
  bool skipData = false;
  bool keepWhenPresent = false;
};

struct Version {
  std::vector<VersionFile> files;
  std::optional<Manifest> manifest;
};

// A regular file is read as a manifest; anything else that exists is walked as a folder.
bool IsManifest(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

Version ReadVersion(const fs::path& path, const std::string& role) {
  Version version;
  std::error_code error;
  // role, "OLD" or "NEW", tells the user which argument is missing.
  if (!fs::exists(path, error)) throw PackError(path.string() + ": no such folder or manifest (" + role + ")");
  if (IsManifest(path)) {
    version.manifest = LoadManifest(path);
    for (const ManifestEntry& entry : version.manifest->entries) {
      std::string name = entry.displayName;
      // Backslashes become '/' so that manifest names and the relative paths of a folder walk
      // compare equal after folding.
      for (char& c : name)
        if (c == '\\') c = '/';
      version.files.push_back({name, entry.source, entry.size, entry.shortcutDisplay,
                               (entry.flags & ENTRY_SKIP_DATA) != 0, entry.keepWhenPresent});
    }
    return version;
  }
  const TreeWalk walk = WalkTree(path, {});
  if (!walk.problem.empty()) throw PackError(path.string() + ": " + walk.problem);
  for (const TreeFile& file : walk.files)
    version.files.push_back({file.relative, file.path, file.size, {}, false, false});
  return version;
}

// Names as the installer's file system matches them.
std::string FoldedName(std::string_view name) {
  // Only ASCII a to z are raised; bytes of multi-byte UTF-8 characters are all 0x80 or above and
  // are left alone, so "readme.txt" matches "README.TXT" but non-ASCII letters keep their case.
  std::string folded(name);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// Owns a read-only descriptor for one file; open and read failures throw PackError with the path
// and strerror text.
class ReadOnly {
 public:
  explicit ReadOnly(const fs::path& path) : path_(path), descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (descriptor_ < 0) Throw();
  }
  ~ReadOnly() { ::close(descriptor_); }
  ReadOnly(const ReadOnly&) = delete;
  ReadOnly& operator=(const ReadOnly&) = delete;
  // Keeps reading until the buffer is full or the file ends, retrying on EINTR, so a short count
  // always means end of file.
  std::size_t Read(char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(descriptor_, buffer + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Throw();
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    return got;
  }

 private:
  [[noreturn]] void Throw() const { throw PackError(path_.string() + ": " + std::strerror(errno)); }
  fs::path path_;
  int descriptor_;
};

bool SameContent(const VersionFile& a, const VersionFile& b) {
  // Files of different sizes differ without being opened.
  if (a.size != b.size) return false;
  ReadOnly left(a.source), right(b.source);
  std::vector<char> x(1 << 16), y(1 << 16);
  for (;;) {
    // Both sides are read in 64 KiB blocks; since Read fills the buffer except at the end, a count
    // below the block size means the end. For 100,000 bytes the second pass reads 34,464 on each
    // side and returns true if they match; for exactly 65,536 bytes the second pass reads 0 on
    // both and returns true.
    const std::size_t n = left.Read(x.data(), x.size());
    if (right.Read(y.data(), y.size()) != n || std::memcmp(x.data(), y.data(), n) != 0) return false;
    if (n < x.size()) return true;
  }
}

std::string TomlString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// A source as the written manifest will find it: relative to its folder when
// that is a plain way down or up, otherwise absolute.
std::string SourceFrom(const fs::path& source, const fs::path& manifestFolder) {
  // With source /a/b/x.dat and folder /a/out the result is "../b/x.dat"; when lexically_relative
  // can find no relative path it returns an empty path and the absolute one is used.
  const fs::path absolute = fs::absolute(source).lexically_normal();
  const fs::path relative = absolute.lexically_relative(fs::absolute(manifestFolder).lexically_normal());
  return (relative.empty() ? absolute : relative).generic_string();
}

// NEW's own settings, header and actions: its TOML without the files.
std::string SettingsOf(const fs::path& manifestPath) {
  std::ifstream in(manifestPath, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  toml::table root = toml::parse(text.str(), manifestPath.string());
  root.erase("files");
  std::ostringstream out;
  // The table without "files" is written out again by toml++'s formatter, so the text is produced
  // from the parsed table rather than copied from NEW.
  out << toml::toml_formatter(root) << "\n";
  return out.str();
}
}  // namespace

void RunDiff(const DiffOptions& options, std::ostream& out, std::ostream& notes) {
  const Version older = ReadVersion(options.oldVersion, "OLD");
  const Version newer = ReadVersion(options.newVersion, "NEW");
  // Sources in the written manifest are made relative to the folder it will be written to, or to
  // the current folder when it goes to out.
  const fs::path manifestFolder =
      options.outputPath.empty() ? fs::current_path() : fs::absolute(options.outputPath).parent_path();

  // What the players of OLD have (skipped entries were never installed), and
  // what OLD's package carried, for NEW's skipped entries.
  std::unordered_map<std::string, const VersionFile*> installed, carried;
  for (const VersionFile& file : older.files) {
    (file.skipData ? carried : installed).emplace(FoldedName(file.name), &file);
  }

  std::ostringstream text;
  text << "# Made by pack diff: the files of " << TomlString(options.newVersion.string()) << " that "
       << TomlString(options.oldVersion.string()) << " lacks or holds with other content.\n";
  if (newer.manifest) text << SettingsOf(options.newVersion);
  std::size_t added = 0, changed = 0, unchanged = 0;
  std::unordered_map<std::string, bool> inNewer;
  for (const VersionFile& file : newer.files) {
    // Every name of NEW is recorded, skipped or not, for the removal check below.
    inNewer.emplace(FoldedName(file.name), true);
    // A skipped entry of NEW is compared with what OLD skipped too, since those were never
    // installed and only travelled in OLD's package.
    const auto& earlier = file.skipData ? carried : installed;
    const auto found = earlier.find(FoldedName(file.name));
    const VersionFile* before = found == earlier.end() ? nullptr : found->second;
    // An entry of NEW that keeps what is present counts as unchanged whenever OLD had something
    // under that name, whatever the content.
    if (before && file.keepWhenPresent) {
      ++unchanged;  // the installer keeps what is there, and something is
      continue;
    }
    // Content is compared only when neither side keeps what is present; such entries of a manifest
    // have an empty source to compare.
    if (before && !file.keepWhenPresent && !before->keepWhenPresent && SameContent(*before, file)) {
      ++unchanged;
      continue;
    }
    // A name OLD had is changed; one it lacked is new.
    ++(before ? changed : added);
    text << "\n[[files]]  # " << (before ? "changed" : "new") << "\n";
    // Entries that keep what is present get no source line, as their source is empty.
    if (!file.keepWhenPresent) text << "source = " << TomlString(SourceFrom(file.source, manifestFolder)) << "\n";
    text << "name = " << TomlString(file.name) << "\n";
    if (!file.shortcut.empty()) text << "shortcut = " << TomlString(file.shortcut) << "\n";
    if (file.skipData) text << "skipData = true\n";
    if (file.keepWhenPresent) text << "keepWhenPresent = true\n";
  }

  std::vector<std::string> removed;
  for (const VersionFile& file : older.files)
    if (!file.skipData && !inNewer.contains(FoldedName(file.name))) removed.push_back(file.name);
  if (!removed.empty()) {
    text << "\n# Not in " << TomlString(options.newVersion.string())
         << ". An update cannot delete files (the package format has no way to),\n"
            "# so these stay on the players' machines:\n";
    for (const std::string& name : removed) text << "#   " << name << "\n";
  }
  if (added + changed == 0) text << "\n# Nothing is new or changed: there is nothing to pack.\n";

  // The summary line is printed only when the manifest goes to a file; on out it would mix with
  // the manifest text.
  const std::string summary = std::to_string(added) + " new, " + std::to_string(changed) + " changed, " +
                              std::to_string(unchanged) + " unchanged, " + std::to_string(removed.size()) + " removed";
  if (!removed.empty()) {
    std::string names;
    // At most five names are listed: with seven removed, five names are followed by " and 2 more".
    for (std::size_t i = 0; i < removed.size() && i < 5; ++i) names += (i ? ", " : "") + TomlString(removed[i]);
    if (removed.size() > 5) names += " and " + std::to_string(removed.size() - 5) + " more";
    notes << "pack: note: " << removed.size() << (removed.size() == 1 ? " file" : " files") << " of OLD not in NEW ("
          << names << ") will stay on the players' machines: the package format cannot delete files\n";
  }
  // With no output path the manifest text goes to out; the note about removed files has already
  // gone to notes either way.
  if (options.outputPath.empty()) {
    out << text.str();
    return;
  }
  ReplacingOutputFile output(options.outputPath);
  const std::string bytes = text.str();
  // The whole text is written and then committed in one piece; the summary is printed only after
  // Commit returns.
  output.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  output.Commit();
  out << options.outputPath.string() << ": " << summary << "\n";
}
