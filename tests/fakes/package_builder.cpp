// Test fixtures as code: a fluent description of a package, written by the
// real package writer.
#include "fakes/package_builder.h"

#include <stdexcept>

#include "package/format.h"

namespace {
template <std::size_t N>
void SetField(char (&field)[N], std::string_view text) {
  // This throws instead of truncating whenever SetFieldText rejects the text, so a fixture cannot
  // silently lose characters.
  if (!SetFieldText(field, text)) throw std::invalid_argument("text longer than its header field");
}

std::vector<uint8_t> DefaultStub() {
  // The stub is 256 zero bytes whose first two are 'M' 'Z'.
  std::vector<uint8_t> stub(256, 0);
  stub[0] = 'M';
  stub[1] = 'Z';
  return stub;
}

// Size is 4 plus the text plus one, so "Old game" (8 bytes) takes 13.
uint32_t CountedStringSize(const std::string& text) { return 4 + uint32_t(text.size()) + 1; }
}  // namespace

// The bytes are copied as given, with no terminating NUL added.
std::vector<uint8_t> ToBytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

PackageBuilder& PackageBuilder::Stub(std::vector<uint8_t> stub) {
  stub_ = std::move(stub);
  stubSet_ = true;
  return *this;
}

PackageBuilder& PackageBuilder::Title(std::string_view text) {
  SetField(package_.header.title, text);
  return *this;
}

PackageBuilder& PackageBuilder::Information(std::string_view text) {
  SetField(package_.header.information, text);
  return *this;
}

PackageBuilder& PackageBuilder::LaunchProgram(std::string_view program, std::string_view arguments) {
  SetField(package_.header.launchProgram, program);
  SetField(package_.header.launchArguments, arguments);
  return *this;
}

PackageBuilder& PackageBuilder::Target(std::string_view makerKeyName, std::string_view productKeyName,
                                       std::string_view editionKeyName) {
  SetField(package_.header.makerKeyName, makerKeyName);
  SetField(package_.header.productKeyName, productKeyName);
  SetField(package_.header.editionKeyName, editionKeyName);
  return *this;
}

PackageBuilder& PackageBuilder::TargetExeNames(std::string_view text) {
  SetField(package_.header.targetExeNames, text);
  return *this;
}

PackageBuilder& PackageBuilder::UninstallDisplayName(std::string_view text) {
  SetField(package_.header.uninstallDisplayName, text);
  return *this;
}

PackageBuilder& PackageBuilder::DefaultInstallDir(std::string_view text) {
  SetField(package_.header.defaultInstallDir, text);
  return *this;
}

PackageBuilder& PackageBuilder::RequiresEdition(uint32_t value) {
  package_.header.requiresEdition = value;
  return *this;
}

PackageBuilder& PackageBuilder::Action(std::string keyword, std::string argument) {
  package_.header.actions.push_back({std::move(keyword), std::move(argument)});
  return *this;
}

PackageBuilder& PackageBuilder::Entry(std::string name) {
  EntryToWrite item;
  item.entry.name = std::move(name);
  package_.entries.push_back(std::move(item));
  // sizeSet_ runs parallel to package_.entries, so back() always belongs to the entry Last()
  // returns.
  sizeSet_.push_back(false);
  return *this;
}

PackageBuilder& PackageBuilder::File(std::string name, std::string_view content, uint32_t chunkSize) {
  Entry(std::move(name));
  // With chunkSize 0 the whole content is one step; empty content never enters the loop, so the
  // entry has no chunks. For example, 10 bytes with chunkSize 4 become chunks of 4, 4 and 2.
  const std::size_t step = chunkSize == 0 ? content.size() : chunkSize;
  for (std::size_t pos = 0; pos < content.size(); pos += step) {
    const std::string_view piece = content.substr(pos, step);
    Chunk(uint32_t(piece.size()), ToBytes(piece));
  }
  return *this;
}

PackageBuilder& PackageBuilder::Chunk(uint32_t unpackedSize, std::vector<uint8_t> stored) {
  EntryToWrite& item = Last();
  item.entry.chunks.push_back({unpackedSize, uint32_t(stored.size())});
  item.chunkData.push_back(std::move(stored));
  // Unpacked sizes add up only until Size() is called; after that, later chunks leave the size
  // alone.
  if (!sizeSet_.back()) item.entry.size += unpackedSize;
  return *this;
}

PackageBuilder& PackageBuilder::Shortcut(std::string shortcutName) {
  Last().entry.shortcutName = std::move(shortcutName);
  // This also sets ENTRY_MAKE_SHORTCUT, so the name alone is enough to request a shortcut.
  Last().entry.flags |= ENTRY_MAKE_SHORTCUT;
  return *this;
}

PackageBuilder& PackageBuilder::Flags(uint32_t flags) {
  // Flags are ORed in, so a call can add bits but never clear ones set by Shortcut or earlier
  // calls.
  Last().entry.flags |= flags;
  return *this;
}

PackageBuilder& PackageBuilder::Size(uint32_t size) {
  Last().entry.size = size;
  sizeSet_.back() = true;
  return *this;
}

PackageBuilder& PackageBuilder::Reserved(uint32_t reserved) {
  Last().entry.reserved = reserved;
  return *this;
}

EntryToWrite& PackageBuilder::Last() {
  // Every entry-level call goes through here, so using one before any Entry or File throws
  // std::logic_error.
  if (package_.entries.empty()) throw std::logic_error("add an entry first");
  return package_.entries.back();
}

std::vector<uint8_t> PackageBuilder::Build() const { return BuildWithLayout().bytes; }

BuiltInstaller PackageBuilder::BuildWithLayout() const {
  BuiltInstaller built;
  // The stub is copied, so Build can be called again and gives the same bytes.
  const std::vector<uint8_t> stub = stubSet_ ? stub_ : DefaultStub();
  built.bytes = WriteInstaller(stub, package_);
  built.markerOffset = MarkerOffsetAfter(stub.size());
  built.headerOffset = built.markerOffset + uint32_t(format::kMarkerRecordSize);
  // The entry count follows the fixed header and every action pair. For example, one action
  // ("A_SCUT_DEL", "Old game") adds 15 + 13 = 28 bytes.
  built.entryCountOffset = built.headerOffset + 8 + uint32_t(format::kHeaderBlockSize) + 4;
  for (const ActionPair& action : package_.header.actions) {
    built.entryCountOffset += CountedStringSize(action.keyword) + CountedStringSize(action.argument);
  }
  uint64_t dataSize = 0;
  for (const EntryToWrite& item : package_.entries) {
    for (const auto& chunk : item.chunkData) dataSize += chunk.size();
  }
  // The data start is counted back from the end, taking all bytes after the file table to be
  // exactly the stored chunks, whose sizes are summed above.
  built.dataStart = uint32_t(built.bytes.size() - dataSize);
  return built;
}
