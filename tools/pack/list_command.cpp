// Listing of an installer, for people (aligned columns) and for scripts (JSON).
#include "tools/pack/list_command.h"

#include <cstdio>
#include <string_view>

#include "tools/pack/data_area_reader.h"
#include "tools/pack/display_text.h"
#include "tools/pack/header_fields.h"
#include "tools/pack/installer_file.h"
#include "tools/pack/json_writer.h"
#include "tools/pack/package_damage.h"
#include "tools/pack/progress_reporter.h"

namespace {
struct Totals {
  uint64_t size = 0;
  uint64_t stored = 0;
  uint64_t chunks = 0;
};

// Sums unpacked sizes, stored bytes and chunk counts over the whole file table, for the human
// closing line and the JSON totals.
Totals Total(const std::vector<FileEntry>& entries) {
  Totals totals;
  for (const FileEntry& entry : entries) {
    totals.size += entry.size;
    totals.stored += StoredBytes(entry);
    totals.chunks += entry.chunks.size();
  }
  return totals;
}

// Stored bytes as a share of the unpacked bytes: "37.1%", "-" for nothing.
std::string Ratio(uint64_t stored, uint64_t size) {
  if (size == 0) return "-";
  char buffer[16];
  // Example: 371 stored of 1000 unpacked gives "37.1%"; a stored size above the unpacked size
  // gives a figure over 100%.
  std::snprintf(buffer, sizeof buffer, "%.1f%%", 100.0 * static_cast<double>(stored) / static_cast<double>(size));
  return buffer;
}

std::string FlagWords(const FileEntry& entry) {
  std::string words;
  auto add = [&](std::string_view word) {
    if (!words.empty()) words += ',';
    words += word;
  };
  // Words are joined by commas in a fixed order; "keep" comes from a size of 0, not from a flag
  // bit.
  if (entry.flags & ENTRY_MAKE_SHORTCUT) add("shortcut");
  if (entry.flags & ENTRY_SKIP_DATA) add("skip-data");
  if (entry.size == 0) add("keep");
  // Bits other than the two named flags are printed together as eight hex digits, so an unknown
  // flag is shown rather than dropped.
  if (const uint32_t other = entry.flags & ~(ENTRY_MAKE_SHORTCUT | ENTRY_SKIP_DATA)) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", other);
    add(buffer);
  }
  return words.empty() ? "-" : words;
}

// Removes the CR of CR LF so that multi-line texts print cleanly.
std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

class HumanListing {
 public:
  HumanListing(const InstallerFile& installer, std::ostream& out)
      : installer_(installer), package_(installer.Package()), out_(out) {}

  void Print() {
    const Totals totals = Total(package_.entries);
    out_ << installer_.Path() << "  (code page " << installer_.CodePageNumber() << ", data from "
         << HexOffset(package_.dataStart) << ", " << installer_.Length() << " bytes in all)\n";
    PrintHeader();
    PrintActions();
    PrintFiles();
    out_ << "\n"
         << package_.entries.size() << " files, " << totals.chunks << " chunks: " << FormatBytes(totals.size)
         << " stored in " << FormatBytes(totals.stored) << " (" << Ratio(totals.stored, totals.size) << ")\n";
  }

 private:
  std::string Show(std::string_view text) const {
    return WithoutCarriageReturns(ToDisplayText(text, installer_.CodePageNumber()));
  }

  // Two blanks plus a label padded to 22 columns make 24 in all, which is why continuation lines
  // get 24 blanks. An empty value prints the key alone, without padding.
  void PrintField(std::string_view key, const std::string& value) {
    char label[32];
    std::snprintf(label, sizeof label, "  %-22.*s", static_cast<int>(key.size()), key.data());
    if (value.empty()) {
      out_ << "  " << key << '\n';
      return;
    }
    out_ << label;
    // Lines after the first line up under the first.
    for (char c : value) {
      out_ << c;
      if (c == '\n') out_ << std::string(24, ' ');
    }
    out_ << '\n';
  }

  void PrintHeader() {
    out_ << "\nHeader\n";
    // A copy, because HeaderTextFields needs a modifiable header and package_ is held as const.
    PackageHeader header = package_.header;
    for (const HeaderTextField& field : HeaderTextFields(header)) PrintField(field.key, Show(HeaderFieldText(field)));
    PrintField("requiresEdition", header.requiresEdition ? "yes" : "no");
  }

  void PrintActions() {
    out_ << "\nActions";
    if (package_.header.actions.empty()) out_ << ": none";
    out_ << '\n';
    for (const ActionPair& action : package_.header.actions)
      out_ << "  " << Show(action.keyword) << "  " << Show(action.argument) << '\n';
  }

  void PrintFiles() {
    out_ << "\nFiles\n";
    char line[160];
    std::snprintf(line, sizeof line, "  %10s %10s %7s %6s  %-20s %s\n", "size", "stored", "ratio", "chunks", "flags",
                  "name");
    out_ << line;
    for (const FileEntry& entry : package_.entries) {
      const uint64_t stored = StoredBytes(entry);
      // Only per-entry sums appear here; the sizes of single chunks are given only in the JSON
      // listing.
      std::snprintf(line, sizeof line, "  %10llu %10llu %7s %6zu  %-20s ", static_cast<unsigned long long>(entry.size),
                    static_cast<unsigned long long>(stored), Ratio(stored, entry.size).c_str(), entry.chunks.size(),
                    FlagWords(entry).c_str());
      out_ << line << Show(entry.name);
      if (!entry.shortcutName.empty()) out_ << "  (shortcut \"" << Show(entry.shortcutName) << "\")";
      out_ << '\n';
    }
  }

  const InstallerFile& installer_;
  const LoadedPackage& package_;
  std::ostream& out_;
};

class JsonListing {
 public:
  JsonListing(const InstallerFile& installer, std::ostream& out)
      : installer_(installer), package_(installer.Package()), json_(out) {}

  // Top-level keys come in a fixed order: file, codePage, fileLength, dataStart, then header,
  // actions, files and totals, all in one object.
  void Print() {
    json_.BeginObject();
    json_.Key("file");
    json_.String(installer_.Path());
    json_.Key("codePage");
    json_.Number(installer_.CodePageNumber());
    json_.Key("fileLength");
    json_.Number(installer_.Length());
    json_.Key("dataStart");
    json_.Number(package_.dataStart);
    PrintHeader();
    PrintActions();
    PrintFiles();
    PrintTotals();
    json_.EndObject();
  }

 private:
  // Every text is decoded with the installer's code page before quoting; unlike the human listing,
  // CR is kept and escaped as \r.
  void Text(std::string_view key, std::string_view text) {
    json_.Key(key);
    json_.String(ToDisplayText(text, installer_.CodePageNumber()));
  }

  void PrintHeader() {
    json_.Key("header");
    json_.BeginObject();
    PackageHeader header = package_.header;
    for (const HeaderTextField& field : HeaderTextFields(header)) Text(field.key, HeaderFieldText(field));
    json_.Key("requiresEdition");
    // Written as the stored number, where the human listing says yes or no.
    json_.Number(header.requiresEdition);
    json_.EndObject();
  }

  void PrintActions() {
    json_.Key("actions");
    json_.BeginArray();
    for (const ActionPair& action : package_.header.actions) {
      json_.BeginObject();
      Text("keyword", action.keyword);
      Text("argument", action.argument);
      json_.EndObject();
    }
    json_.EndArray();
  }

  void PrintFiles() {
    json_.Key("files");
    json_.BeginArray();
    for (const FileEntry& entry : package_.entries) {
      json_.BeginObject();
      Text("name", entry.name);
      // Written even when empty, so every file object carries the same keys.
      Text("shortcutName", entry.shortcutName);
      json_.Key("size");
      json_.Number(entry.size);
      json_.Key("storedSize");
      json_.Number(StoredBytes(entry));
      json_.Key("flags");
      json_.Number(entry.flags);
      json_.Key("makeShortcut");
      // These booleans restate flags and size, so scripts need not know the bit values;
      // keepWhenPresent is simply a size of 0.
      json_.Bool(entry.flags & ENTRY_MAKE_SHORTCUT);
      json_.Key("skipData");
      json_.Bool(entry.flags & ENTRY_SKIP_DATA);
      json_.Key("keepWhenPresent");
      json_.Bool(entry.size == 0);
      json_.Key("chunks");
      json_.BeginArray();
      for (const ChunkRecord& chunk : entry.chunks) {
        json_.BeginObject();
        json_.Key("unpackedSize");
        json_.Number(chunk.unpackedSize);
        json_.Key("storedSize");
        json_.Number(chunk.storedSize);
        json_.EndObject();
      }
      json_.EndArray();
      json_.EndObject();
    }
    json_.EndArray();
  }

  void PrintTotals() {
    const Totals totals = Total(package_.entries);
    json_.Key("totals");
    json_.BeginObject();
    json_.Key("files");
    json_.Number(package_.entries.size());
    json_.Key("chunks");
    json_.Number(totals.chunks);
    json_.Key("size");
    json_.Number(totals.size);
    json_.Key("storedSize");
    json_.Number(totals.stored);
    json_.EndObject();
  }

  const InstallerFile& installer_;
  const LoadedPackage& package_;
  JsonWriter json_;
};
}  // namespace

void RunList(const ListOptions& options, std::ostream& out) {
  // Open throws before anything is written when the reader refuses the file, so a refused
  // installer leaves no partial listing.
  auto installer = InstallerFile::Open(options.path, options.codePage);
  if (options.json) {
    JsonListing(*installer, out).Print();
  } else {
    HumanListing(*installer, out).Print();
  }
}
