// Manifest reading: TOML in, a checked Manifest out. Fields are read one by one
// against a list of known keys, so a misspelt key is an error, not a silently
// empty field.
#include "tools/pack/manifest.h"

#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

#include "common/code_page.h"
#include "common/path_text.h"
#include "package/format.h"
#include "tools/common/encoding.h"
#include "tools/pack/display_text.h"
#include "tools/pack/header_fields.h"
#include "tools/pack/install_name.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/source_tree.h"
#include "tools/pack/toml_message.h"

namespace fs = std::filesystem;

namespace {

// Bare line feeds become CR LF, the line break that Windows dialogs expect.
std::string WithCrLf(std::string_view text) {
  // Example: "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is, so text that already uses CR
  // LF is not doubled; a lone CR is left alone.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

// The name with its ASCII letters in upper case, double-byte characters left
// as they are: two names are the same to Windows exactly when these are equal.
std::string CaseFoldedName(const CodePage& page, std::string_view name) {
  // Steps by the code page's character length, so a trail byte of a double-byte character that
  // falls between 'a' and 'z' is not changed; only single-byte letters are raised.
  std::string folded(name);
  for (std::size_t pos = 0; pos < folded.size();) {
    const std::size_t length = page.CharLength(folded, pos);
    if (length == 1 && folded[pos] >= 'a' && folded[pos] <= 'z')
      folded[pos] = static_cast<char>(folded[pos] - 'a' + 'A');
    pos += length;
  }
  return folded;
}

// Up to a few quoted names, then how many more there are.
std::string SomeNames(const std::vector<std::string>& names) {
  // With seven names: the first five quoted, then " and 2 more".
  constexpr std::size_t kShown = 5;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + Quoted(names[i]);
  if (names.size() > kShown) text += " and " + std::to_string(names.size() - kShown) + " more";
  return text;
}

constexpr const char* kEmptyEntryMeaning =
    "an entry of size 0 makes the installer keep a file of that name when present and create it empty only when "
    "missing; it never empties an existing file";

// What stops a source from being packed, or nothing; size is set on success.
std::string SourceProblem(const std::string& path, uint64_t& size) {
  // O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A failed open returns the system's text for errno, such as a missing file or denied
  // permission.
  if (descriptor < 0) return std::strerror(errno);
  struct stat status;
  const bool known = ::fstat(descriptor, &status) == 0;
  // errno is saved before close, which may overwrite it, so a failed fstat reports its own reason.
  const int error = errno;
  ::close(descriptor);
  if (!known) return std::strerror(error);
  // Folders, devices, pipes and sockets are refused by file type, before any data is read.
  if (S_ISDIR(status.st_mode)) return "is a folder, not a file";
  if (!S_ISREG(status.st_mode)) return "is not a regular file (a device, pipe or socket)";
  size = static_cast<uint64_t>(status.st_size);
  // A package entry's size is 32 bits: 4294967295 bytes pass, one more is refused.
  if (size > std::numeric_limits<uint32_t>::max())
    return "is " + std::to_string(size) + " bytes, more than a package entry holds (4 GiB - 1)";
  return {};
}

// Reads the parsed table into manifest_ in one pass; every hard problem fails at once with a
// PackError naming file, line and field, while softer findings are collected as notes.
class ManifestReader {
 public:
  ManifestReader(const toml::table& root, fs::path baseFolder, std::string sourceName)
      : root_(root), baseFolder_(std::move(baseFolder)), sourceName_(std::move(sourceName)) {}

  // Order matters: unknown top-level keys fail first, the code page is read before any text is
  // encoded with it, and the entry pause action is appended after the publisher's actions, so it
  // comes last.
  Manifest Read() {
    CheckKeys(root_, "", {"codePage", "chunkSize", "compression", "entryPause", "header", "actions", "files"});
    ReadCodePage();
    ReadChunkSize();
    ReadCompression();
    ReadEntryPause();
    ReadHeader();
    ReadActions();
    AddEntryPauseAction();
    ReadFiles();
    return std::move(manifest_);
  }

 private:
  [[noreturn]] void Fail(const toml::node* at, std::string_view field, const std::string& problem) const {
    throw PackError(Where(at, field) + ": " + problem);
  }

  // "manifest.toml:12: files[3].source": the file, the line when known, the field.
  std::string Where(const toml::node* at, std::string_view field) const {
    std::string line = sourceName_;
    // The line is added only when the node has a known position; a null node, as for a missing
    // table, gives only the file and the field.
    if (at && at->source().begin.line > 0) line += ":" + std::to_string(at->source().begin.line);
    if (!field.empty()) line += ": " + std::string(field);
    return line;
  }

  void Note(const toml::node* at, std::string_view field, const std::string& text) {
    manifest_.notes.push_back(Where(at, field) + ": " + text);
  }

  static std::string Join(std::string_view table, std::string_view key) {
    return table.empty() ? std::string(key) : std::string(table) + "." + std::string(key);
  }

  // The first key in table order that is not allowed fails, named by its full dotted field such as
  // header.titel.
  void CheckKeys(const toml::table& table, std::string_view field, const std::vector<std::string_view>& allowed) {
    for (auto&& [key, node] : table) {
      if (std::find(allowed.begin(), allowed.end(), key.str()) == allowed.end())
        Fail(&node, Join(field, key.str()), "unknown key");
    }
  }

  const toml::table& RequireTable(const toml::node* node, std::string_view field) {
    if (!node->is_table()) Fail(node, field, "expected a table");
    return *node->as_table();
  }

  std::optional<std::string> OptionalString(const toml::table& table, std::string_view tableField,
                                            std::string_view key) {
    // Absent gives nullopt; present but not a string fails rather than being ignored.
    const toml::node* node = table.get(key);
    if (!node) return std::nullopt;
    if (!node->is_string()) Fail(node, Join(tableField, key), "expected a text in quotes");
    return node->as_string()->get();
  }

  bool OptionalBool(const toml::table& table, std::string_view tableField, std::string_view key) {
    // An absent key counts as false; any type other than a boolean fails.
    const toml::node* node = table.get(key);
    if (!node) return false;
    if (!node->is_boolean()) Fail(node, Join(tableField, key), "expected true or false");
    return node->as_boolean()->get();
  }

  // The text in the package's code page, or a failure naming the character.
  std::string Encode(const toml::node* at, std::string_view field, std::string_view utf8) {
    std::string bad;
    // Utf8ToCodePage reports through bad the character it could not convert, so the message can
    // name it with its code point.
    auto converted = Utf8ToCodePage(utf8, manifest_.codePage, &bad);
    if (!converted)
      Fail(at, field,
           "the character '" + bad + "' (" + CodePointName(bad) + ") cannot be written in code page " +
               std::to_string(manifest_.codePage));
    return *converted;
  }

  // A path relative to the install folder or the desktop, in the package's form.
  std::string EncodeName(const toml::node* at, std::string_view field, std::string_view utf8,
                         std::string_view folder = "install folder") {
    // The folder word only shapes the messages; the name's checks and its joining with '\' come
    // from PackageNameFromUtf8.
    PackageName name = PackageNameFromUtf8(utf8, manifest_.codePage, folder);
    if (!name.problem.empty()) Fail(at, field, Quoted(utf8) + " " + name.problem);
    return name.name;
  }

  void ReadCodePage() {
    const toml::node* node = root_.get("codePage");
    if (!node) return;
    const auto value = node->value<int64_t>();
    // value is dereferenced only after is_integer has held, so a text or a float reaches the
    // message without reading an empty value.
    if (!node->is_integer() || (*value != 932 && *value != 950))
      Fail(node, "codePage", "must be 932 (Japanese) or 950 (Traditional Chinese)");
    manifest_.codePage = static_cast<unsigned>(*value);
  }

  void ReadChunkSize() {
    const toml::node* node = root_.get("chunkSize");
    if (!node) return;
    // Either an integer or a text with a unit; anything else leaves -1 and fails with the example
    // forms. Example: "2 MiB" gives 2097152 bytes, inside the allowed range.
    int64_t bytes = -1;
    if (node->is_integer()) {
      bytes = node->as_integer()->get();
    } else if (node->is_string()) {
      bytes = ParseByteCount(node->as_string()->get());
    }
    if (bytes < 0) Fail(node, "chunkSize", "expected a number of bytes such as 2097152 or \"2 MiB\"");
    if (bytes < kMinChunkSize || bytes > kMaxChunkSize) Fail(node, "chunkSize", "must be between 1 KiB and 64 MiB");
    manifest_.chunkSize = static_cast<uint32_t>(bytes);
  }

  // "2 MiB", "512 KiB", "4096"; -1 when the text is none of these.
  static int64_t ParseByteCount(const std::string& text) {
    std::istringstream in(text);
    int64_t number = 0;
    std::string unit;
    // A leading minus or no number at all gives -1. The unit is the next word, so "2MiB" and "2
    // MiB" both read as 2 and MiB.
    if (!(in >> number) || number < 0) return -1;
    in >> unit;
    std::string rest;
    // Any further word, as in "2 MiB extra", refuses the text.
    if (in >> rest) return -1;
    if (unit.empty() || unit == "B") return number;
    // The bounds before shifting keep the result within int64_t: at most 2^40 KiB or 2^30 MiB,
    // both 2^50 bytes, which the chunk range check then rejects.
    if (unit == "KiB" && number <= (int64_t(1) << 40)) return number << 10;
    if (unit == "MiB" && number <= (int64_t(1) << 30)) return number << 20;
    return -1;
  }

  void ReadCompression() {
    const toml::node* node = root_.get("compression");
    if (!node) return;
    std::optional<CompressionLevel> level;
    // A value that is not a text leaves level empty and gets the same message as an unknown name.
    if (node->is_string()) level = CompressionLevelFromName(node->as_string()->get());
    if (!level) Fail(node, "compression", "must be \"store\", \"normal\" or \"best\"");
    manifest_.compression = *level;
  }

  // 0, 250 (milliseconds), "250 ms" or "1 s".
  void ReadEntryPause() {
    const toml::node* node = root_.get("entryPause");
    if (!node) return;
    // Example: 250 and "250 ms" both give 250; "1 s" gives 1000.
    int64_t milliseconds = -1;
    if (node->is_integer()) {
      milliseconds = node->as_integer()->get();
    } else if (node->is_string()) {
      milliseconds = ParseDuration(node->as_string()->get());
    }
    if (milliseconds < 0 || milliseconds > format::kMaxEntryPauseMs)
      Fail(node, "entryPause",
           "expected a pause of 0 to 60 s after each file, in milliseconds such as 250 or as \"250 ms\" or \"1 s\"");
    manifest_.entryPauseMs = static_cast<uint32_t>(milliseconds);
  }

  // "250 ms", "2 s", "0"; -1 when the text is none of these.
  static int64_t ParseDuration(const std::string& text) {
    std::istringstream in(text);
    int64_t number = 0;
    std::string unit;
    // Capping the number before the unit is applied keeps number * 1000 from overflowing; a count
    // of seconds still passes here and its milliseconds are checked against the same limit in
    // ReadEntryPause.
    if (!(in >> number) || number < 0 || number > format::kMaxEntryPauseMs) return -1;
    in >> unit;
    std::string rest;
    if (in >> rest) return -1;
    if (unit.empty() || unit == "ms") return number;
    if (unit == "s") return number * 1000;
    return -1;
  }

  // Written only when the manifest sets it, so that a manifest without it
  // makes the same package as before.
  void AddEntryPauseAction() {
    // An entryPause of 0 still adds the action, with argument "0"; only an absent key adds none.
    if (!manifest_.entryPauseMs) return;
    ActionPair pair;
    pair.keyword = std::string(format::kEntryPauseKeyword);
    pair.argument = std::to_string(*manifest_.entryPauseMs);
    manifest_.header.actions.push_back(std::move(pair));
  }

  void ReadHeader() {
    const toml::node* node = root_.get("header");
    // A missing header fails without a line number, since there is no node to point at.
    if (!node) Fail(nullptr, "header", "missing; the package needs at least a title");
    const toml::table& table = RequireTable(node, "header");
    PackageHeader& h = manifest_.header;
    std::vector<std::string_view> keys = {"requiresEdition"};
    // The allowed keys come from the same field list that is read below, so every header field is
    // accepted and nothing else is.
    for (const HeaderTextField& field : HeaderTextFields(h)) keys.push_back(field.key);
    CheckKeys(table, "header", keys);
    for (const HeaderTextField& field : HeaderTextFields(h)) ReadHeaderText(table, field);
    h.requiresEdition = OptionalBool(table, "header", "requiresEdition") ? 1 : 0;
    // Checked after all fields are read, so a title given as an empty text fails here too.
    if (FieldText(h.title).empty()) Fail(node, "header.title", "missing; the dialogs show it at the top");
  }

  void ReadHeaderText(const toml::table& table, const HeaderTextField& field) {
    const std::string name = Join("header", field.key);
    const toml::node* node = table.get(field.key);
    if (!node) return;
    std::string utf8;
    // Only targetExeNames may be a list; its names are joined with single blanks, so ["a.exe",
    // "b.exe"] is stored as "a.exe b.exe".
    if (field.key == "targetExeNames" && node->is_array()) {
      utf8 = JoinNames(*node->as_array(), name);
    } else if (node->is_string()) {
      utf8 = node->as_string()->get();
    } else {
      Fail(node, name,
           field.key == "targetExeNames" ? "expected a text or a list of texts" : "expected a text in quotes");
    }
    // Single-line fields refuse CR or LF in the UTF-8 text; multi-line fields get each bare LF
    // turned into CR LF before encoding.
    if (field.kind != HeaderTextField::MultiLine && utf8.find_first_of("\r\n") != std::string::npos)
      Fail(node, name, "must be one line");
    std::string text;
    // An empty install path is encoded as plain text rather than checked as a name under the
    // install folder.
    if (field.kind == HeaderTextField::MultiLine) {
      text = Encode(node, name, WithCrLf(utf8));
    } else if (field.kind == HeaderTextField::InstallPath && !utf8.empty()) {
      text = EncodeName(node, name, utf8);  // run from the install folder: it must stay inside
    } else {
      text = Encode(node, name, utf8);
    }
    // Checked on the encoded bytes, the same bytes that are copied into the field.
    if (text.find('\0') != std::string::npos) Fail(node, name, "must not contain a zero character");
    // The width is in code-page bytes, not characters: ten double-byte characters take 20 bytes of
    // the field.
    if (text.size() > field.width)
      Fail(node, name,
           "is " + std::to_string(text.size()) + " bytes in code page " + std::to_string(manifest_.codePage) +
               "; the field holds at most " + std::to_string(field.width) + " bytes");
    // Only the encoded bytes are copied; no terminator is added.
    std::copy(text.begin(), text.end(), field.bytes);
  }

  std::string JoinNames(const toml::array& names, const std::string& field) {
    std::string joined;
    for (const toml::node& element : names) {
      // Any element that is not a text fails, pointing at that element's line.
      if (!element.is_string()) Fail(&element, field, "expected a list of texts");
      if (!joined.empty()) joined += ' ';
      joined += element.as_string()->get();
    }
    return joined;
  }

  const toml::array* OptionalArrayOfTables(std::string_view key) {
    const toml::node* node = root_.get(key);
    if (!node) return nullptr;
    // Only [[key]] tables pass; a single [key] table or a list of texts fails here.
    if (!node->is_array_of_tables()) Fail(node, key, "expected a list of tables, written [[" + std::string(key) + "]]");
    return node->as_array();
  }

  void ReadActions() {
    const toml::array* actions = OptionalArrayOfTables("actions");
    if (!actions) return;
    for (std::size_t i = 0; i < actions->size(); ++i) {
      const std::string field = "actions[" + std::to_string(i) + "]";
      const toml::table& table = *actions->get(i)->as_table();
      CheckKeys(table, field, {"keyword", "argument"});
      const auto keyword = OptionalString(table, field, "keyword");
      if (!keyword) Fail(&table, field + ".keyword", "missing");
      // Only the two keywords the installer carries out are accepted; anything else fails, naming
      // both.
      if (*keyword != format::kDeleteShortcutKeyword && *keyword != format::kTakeOverListKeyword)
        Fail(table.get("keyword"), field + ".keyword",
             "unknown action " + Quoted(*keyword) + "; the installer carries out " +
                 std::string(format::kDeleteShortcutKeyword) + " and " + std::string(format::kTakeOverListKeyword));
      // A missing argument is an empty text.
      const std::string argument = OptionalString(table, field, "argument").value_or("");
      ActionPair pair;
      pair.keyword = *keyword;
      if (*keyword == format::kDeleteShortcutKeyword) {
        // The argument names a shortcut below the desktop: it must stay there.
        pair.argument = EncodeName(table.get("argument"), field + ".argument", argument, "desktop folder");
      } else {
        // Other arguments are encoded as plain text, without name checks.
        pair.argument = Encode(table.get("argument"), field + ".argument", argument);
      }
      manifest_.header.actions.push_back(std::move(pair));
    }
  }

  void ReadFiles() {
    const toml::array* files = OptionalArrayOfTables("files");
    // A missing or empty files list fails; when files is null the message has no line number.
    if (!files || files->empty()) Fail(files, "files", "missing; the package needs at least one file");
    for (std::size_t i = 0; i < files->size(); ++i) {
      const std::string field = "files[" + std::to_string(i) + "]";
      const toml::table& table = *files->get(i)->as_table();
      // A folder key makes the table a folder entry, and its key check then refuses file keys such
      // as source or shortcut beside it.
      if (table.contains("folder")) {
        ReadFolder(table, field);
      } else {
        ReadFile(table, field);
      }
    }
  }

  // A folder taken whole: every regular file below it (or those the patterns
  // pick), in byte order of their paths, named by their path below the folder.
  void ReadFolder(const toml::table& table, const std::string& field) {
    CheckKeys(table, field, {"folder", "into", "exclude", "include"});
    const toml::node* at = table.get("folder");
    if (!at->is_string()) Fail(at, field + ".folder", "expected a text in quotes");
    const std::string folderText = at->as_string()->get();
    // Folder paths are relative to the manifest's folder, like sources.
    const fs::path folder = baseFolder_ / fs::path(folderText);
    std::error_code error;
    // The error_code form reports a missing or unreadable path as not a folder instead of
    // throwing.
    if (!fs::is_directory(folder, error)) Fail(at, field + ".folder", Quoted(folderText) + " is not a folder");
    const std::string into = OptionalString(table, field, "into").value_or("");
    TreeFilter filter;
    filter.exclude = Patterns(table, field, "exclude");
    filter.include = Patterns(table, field, "include");
    const TreeWalk walk = WalkTree(folder, filter);
    if (!walk.problem.empty()) Fail(at, field + ".folder", Quoted(folderText) + ": " + walk.problem);
    ReportFolderContents(at, field + ".folder", walk);
    std::vector<std::string> empty;
    for (const TreeFile& file : walk.files) {
      ManifestEntry entry;
      entry.field = field;
      entry.where = Where(at, field + ".folder");
      entry.source = file.path;
      // into places the files below a subfolder: into "data" and relative "a/b.txt" give
      // "data/a/b.txt", whose '/' PackageNameFromUtf8 accepts.
      entry.displayName = into.empty() ? file.relative : into + "/" + file.relative;
      entry.name = EncodeName(at, field + ".folder", entry.displayName);
      // Each file is opened before any compression, so one unreadable file stops the whole
      // manifest.
      CheckSource(at, field + ".folder", Quoted(file.relative), entry);
      // Empty files are gathered into one note for the folder rather than one note per file.
      if (entry.size == 0) empty.push_back(file.relative);
      AddEntry(at, field, std::move(entry));
    }
    if (!empty.empty())
      Note(at, field + ".folder",
           std::to_string(empty.size()) + (empty.size() == 1 ? " file is" : " files are") + " empty (" +
               SomeNames(empty) + "): " + kEmptyEntryMeaning);
  }

  // exclude = "*.bak" or exclude = [".git", "*.bak"]
  std::vector<NamePattern> Patterns(const toml::table& table, const std::string& field, std::string_view key) {
    const toml::node* node = table.get(key);
    std::vector<NamePattern> patterns;
    if (!node) return patterns;
    const std::string name = field + "." + std::string(key);
    auto add = [&](const toml::node& element) {
      if (!element.is_string()) Fail(&element, name, "expected a pattern in quotes, or a list of them");
      std::string problem;
      NamePattern pattern = NamePattern::Parse(element.as_string()->get(), problem);
      // Every pattern is parsed now, so a bad one fails with its own text and line.
      if (!problem.empty()) Fail(&element, name, Quoted(element.as_string()->get()) + ": " + problem);
      patterns.push_back(std::move(pattern));
    };
    if (node->is_array()) {
      for (const toml::node& element : *node->as_array()) add(element);
    } else {
      add(*node);
    }
    return patterns;
  }

  // Hidden and version-control files are often taken in by mistake, and links
  // out of the folder bring in what lies elsewhere: the publisher is told.
  void ReportFolderContents(const toml::node* at, const std::string& field, const TreeWalk& walk) {
    // These are notes, not failures: the package is still made.
    for (const auto& [folder, count] : walk.versionControl)
      Note(at, field,
           "takes in the version-control folder " + Quoted(folder) + " (" + std::to_string(count) +
               (count == 1 ? " file" : " files") + "); exclude = [\"" + fs::path(folder).filename().string() +
               "\"] leaves it out");
    if (!walk.hidden.empty())
      Note(at, field,
           "takes in " + std::to_string(walk.hidden.size()) + " hidden " +
               (walk.hidden.size() == 1 ? "file" : "files") + " (" + SomeNames(walk.hidden) +
               "); exclude = [\".*\"] leaves them out");
    for (const TreeLink& link : walk.outsideLinks)
      Note(at, field, "follows the link " + Quoted(link.relative) + " out of the folder to " + Quoted(link.target));
  }

  // Opens the source once, so that a missing, unreadable or oversized file is
  // refused now, before any compression, with the system's reason.
  void CheckSource(const toml::node* at, const std::string& field, const std::string& what, ManifestEntry& entry) {
    const std::string problem = SourceProblem(entry.source, entry.size);
    if (!problem.empty()) Fail(at, field, what + ": " + problem);
  }

  void ReadFile(const toml::table& table, const std::string& field) {
    CheckKeys(table, field, {"source", "name", "shortcut", "skipData", "keepWhenPresent"});
    ManifestEntry entry;
    entry.field = field;
    entry.keepWhenPresent = OptionalBool(table, field, "keepWhenPresent");
    const auto source = OptionalString(table, field, "source");
    const auto name = OptionalString(table, field, "name");
    // keepWhenPresent and source exclude each other; without keepWhenPresent, source is required
    // and name is optional.
    if (entry.keepWhenPresent) {
      if (source)
        Fail(table.get("source"), field + ".source", "an entry kept when present carries no data; remove source");
      if (!name) Fail(&table, field + ".name", "missing; an entry kept when present needs its name");
    } else {
      if (!source) Fail(&table, field + ".source", "missing; give source, folder, or keepWhenPresent = true");
      // Sources are joined to the manifest's folder; an absolute source stays absolute, because
      // std::filesystem's operator/ then replaces the base.
      entry.source = (baseFolder_ / fs::path(*source)).string();
      entry.where = Where(table.get("source"), field + ".source");
      CheckSource(table.get("source"), field + ".source", Quoted(*source), entry);
      if (entry.size == 0)
        Note(table.get("source"), field + ".source", Quoted(*source) + " is empty: " + kEmptyEntryMeaning);
    }
    // Without a name the source's last component is used, so source "art/logo.png" installs as
    // "logo.png"; a kept entry always has a name, so source is read here only when it was given.
    entry.displayName = name ? *name : fs::path(*source).filename().string();
    // Errors point at the name line when a name is given, else at the source line.
    entry.name = EncodeName(name ? table.get("name") : table.get("source"), field + ".name", entry.displayName);
    if (OptionalBool(table, field, "skipData")) {
      if (entry.keepWhenPresent)
        Fail(table.get("skipData"), field + ".skipData", "an entry kept when present has no data to skip");
      entry.flags |= ENTRY_SKIP_DATA;
    }
    // The shortcut name is checked as a path below the desktop folder, and its UTF-8 form is kept
    // for display.
    if (const auto shortcut = OptionalString(table, field, "shortcut")) {
      entry.shortcutName = EncodeName(table.get("shortcut"), field + ".shortcut", *shortcut, "desktop folder");
      entry.shortcutDisplay = *shortcut;
      entry.flags |= ENTRY_MAKE_SHORTCUT;
    }
    AddEntry(&table, field, std::move(entry));
  }

  // Names are looked up by their case-folded form, so that a tree of many
  // thousand files is checked in linear time.
  void AddEntry(const toml::node* at, const std::string& field, ManifestEntry entry) {
    // Duplicates are found across all entries, from files and folders alike, by case-folded
    // code-page name: "Readme.txt" and "README.TXT" clash, and the second fails, naming the first
    // entry's field.
    const CodePage page = CodePage::ForNumber(manifest_.codePage);
    // emplace keeps the earlier index when the key exists, so added is false and earlier points at
    // the entry already listed.
    const auto [earlier, added] = entryByName_.emplace(CaseFoldedName(page, entry.name), manifest_.entries.size());
    if (!added)
      Fail(at, field,
           Quoted(entry.displayName) + " is already in the package (" + manifest_.entries[earlier->second].field + ")");
    manifest_.entries.push_back(std::move(entry));
  }

  const toml::table& root_;
  fs::path baseFolder_;
  std::string sourceName_;
  Manifest manifest_;
  // Case-folded package name to its index in manifest_.entries.
  std::unordered_map<std::string, std::size_t> entryByName_;
};
}  // namespace

std::optional<CompressionLevel> CompressionLevelFromName(std::string_view name) {
  if (name == "store") return CompressionLevel::Store;
  if (name == "normal") return CompressionLevel::Normal;
  if (name == "best") return CompressionLevel::Best;
  return std::nullopt;
}

std::string_view CompressionLevelName(CompressionLevel level) {
  switch (level) {
    case CompressionLevel::Store:
      return "store";
    case CompressionLevel::Normal:
      return "normal";
    case CompressionLevel::Best:
      return "best";
  }
  // Reached only for a value outside the three named ones.
  return "normal";
}

Manifest ParseManifest(std::string_view text, const fs::path& baseFolder, const std::string& sourceName) {
  toml::table root;
  try {
    // A syntax error becomes one line of file:line:column, with the parser's description passed
    // through TomlMessageForPerson.
    root = toml::parse(text, sourceName);
  } catch (const toml::parse_error& error) {
    throw PackError(sourceName + ":" + std::to_string(error.source().begin.line) + ":" +
                    std::to_string(error.source().begin.column) + ": " + TomlMessageForPerson(error.description()));
  }
  return ManifestReader(root, baseFolder, sourceName).Read();
}

Manifest LoadManifest(const fs::path& path) {
  // A folder opens as a stream on Linux and reads as empty: look first.
  std::error_code error;
  // status with an error_code reports a missing path as a message instead of throwing.
  const fs::file_status status = fs::status(path, error);
  if (error) throw PackError(path.string() + ": cannot open the manifest: " + error.message());
  if (fs::is_directory(status)) throw PackError(path.string() + ": is a folder; give the manifest file in it");
  if (!fs::is_regular_file(status)) throw PackError(path.string() + ": the manifest is not a regular file");
  // Read in binary, so CR LF line ends reach the TOML parser unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw PackError(path.string() + ": cannot open the manifest: " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  // bad is checked after the whole buffer is copied, so a read error partway fails rather than
  // parsing a shortened text.
  if (in.bad()) throw PackError(path.string() + ": cannot read the manifest");
  // The manifest's parent folder is the base for sources; for "manifest.toml" it is empty, and
  // sources then resolve against the current folder.
  return ParseManifest(text.str(), path.parent_path(), path.string());
}
