// The in-memory registry behind the registry tests: a tree of keys per root,
// RegOpenKeyExA/RegQueryValueExA/RegEnum*A semantics, and a REGEDIT4 loader.
#include "fakes/fake_registry.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "common/path_text.h"
#include "platform/win32_codes.h"
#include "tools/common/encoding.h"

struct FakeRegistry::Node {
  struct Value {
    std::string name;
    uint32_t type;
    std::string data;
  };
  std::string name;
  std::vector<std::unique_ptr<Node>> children;
  std::vector<Value> values;
  // Bit mask of the access an Open may request here; OpenBelow refuses any request with a bit
  // outside it. For example, allowed 0x1 and requested 0x3 leave 0x2 over, so the open fails.
  uint32_t allowedAccess = 0xFFFFFFFFu;
  // When nonzero, EnumKey and EnumValue return this code before they look at the index; QueryValue
  // and Open are unaffected.
  uint32_t enumError = 0;
};

namespace {
// Pairs a root name spelled in .reg text with its handle, for ParseKeyLine's exact, case-sensitive
// match.
struct RootName {
  const char* name;
  uint32_t handle;
};
// The roots a .reg file may name; kept apart from the code under test.
constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", reg::kClassesRoot},     {"HKEY_CURRENT_USER", reg::kCurrentUser},
    {"HKEY_LOCAL_MACHINE", reg::kLocalMachine},   {"HKEY_USERS", reg::kUsers},
    {"HKEY_CURRENT_CONFIG", reg::kCurrentConfig}, {"HKEY_DYN_DATA", reg::kDynData},
};
// Position in this list is the index into roots_: the constructor makes one node per entry and
// RootNode searches it. Roots here without a row in kRootNames can be opened but never named in a
// .reg file.
constexpr uint32_t kKnownRoots[] = {reg::kClassesRoot, reg::kCurrentUser,     reg::kLocalMachine,
                                    reg::kUsers,       reg::kPerformanceData, reg::kCurrentConfig,
                                    reg::kDynData,     reg::kPerformanceText, reg::kPerformanceNlsText};

// Splits at single-byte backslashes. One trailing backslash is tolerated; an
// empty component elsewhere makes the path invalid (returns false).
bool SplitKeyPath(const CodePage& page, std::string_view path, std::vector<std::string>& parts) {
  // ForEachChar yields whole characters, so the length == 1 test keeps the trail byte of a
  // double-byte character from splitting the path. "A\\B\\" gives A and B; "A\\\\B" and "\\A" are
  // invalid; "" gives no parts, which addresses the starting key itself.
  std::string current;
  bool valid = true;
  ForEachChar(page, path, [&](std::size_t pos, std::size_t length) {
    if (length == 1 && path[pos] == '\\') {
      if (current.empty()) valid = false;
      parts.push_back(current);
      current.clear();
    } else {
      current.append(path.substr(pos, length));
    }
  });
  // The last part is pushed only when non-empty, which is what lets one trailing backslash pass
  // while a second one hits the empty check above.
  if (!current.empty()) parts.push_back(current);
  return valid;
}
}  // namespace

// Refers to the live node rather than a copy, so values set on the key after opening show through
// this handle.
class FakeRegistryKey : public RegistryKey {
 public:
  FakeRegistryKey(FakeRegistry& registry, FakeRegistry::Node& node, uint32_t root, std::string path)
      : registry_(registry), node_(node), root_(root), path_(std::move(path)) {}

  uint32_t QueryValue(const std::string& name, uint32_t& type, uint8_t* data, uint32_t& dataSize) override {
    const auto* value = FindValue(name);
    if (!value) return win32::kErrorFileNotFound;
    return Deliver(*value, type, data, dataSize);
  }

  // Children come in creation order. The capacity must include room for a terminating null: a
  // 5-character name needs 6, and with 5 the call returns ERROR_MORE_DATA and leaves name
  // unchanged.
  uint32_t EnumKey(uint32_t index, std::string& name, uint32_t nameCapacity) override {
    if (node_.enumError != 0) return node_.enumError;
    if (index >= node_.children.size()) return win32::kErrorNoMoreItems;
    const std::string& found = node_.children[index]->name;
    if (found.size() + 1 > nameCapacity) return win32::kErrorMoreData;
    name = found;
    return win32::kErrorSuccess;
  }

  // The name is assigned before Deliver, so a too-small data buffer still hands back the name,
  // along with ERROR_MORE_DATA.
  uint32_t EnumValue(uint32_t index, std::string& name, uint32_t nameCapacity, uint32_t& type, uint8_t* data,
                     uint32_t& dataSize) override {
    if (node_.enumError != 0) return node_.enumError;
    if (index >= node_.values.size()) return win32::kErrorNoMoreItems;
    const auto& value = node_.values[index];
    if (value.name.size() + 1 > nameCapacity) return win32::kErrorMoreData;
    name = value.name;
    return Deliver(value, type, data, dataSize);
  }

  // The subkey is relative to this key, and the logged path becomes this key's path joined with
  // it.
  std::unique_ptr<RegistryKey> Open(const std::string& subkey, uint32_t access) override {
    return registry_.OpenBelow(&node_, root_, path_, subkey, access);
  }

 private:
  // Matches value names case-insensitively under the registry's code page and returns the first
  // hit.
  const FakeRegistry::Node::Value* FindValue(const std::string& name) const {
    for (const auto& value : node_.values)
      if (EqualsIgnoreCase(registry_.page_, value.name, name)) return &value;
    return nullptr;
  }

  // type is set even on failure. A null data pointer is a size query: it succeeds and reports the
  // size. With a buffer, dataSize 2 against a 4-byte DWORD copies nothing, sets dataSize to 4 and
  // returns ERROR_MORE_DATA.
  static uint32_t Deliver(const FakeRegistry::Node::Value& value, uint32_t& type, uint8_t* data, uint32_t& dataSize) {
    type = value.type;
    const auto size = static_cast<uint32_t>(value.data.size());
    if (data != nullptr) {
      if (dataSize < size) {
        dataSize = size;
        return win32::kErrorMoreData;
      }
      std::copy(value.data.begin(), value.data.end(), data);
    }
    dataSize = size;
    return win32::kErrorSuccess;
  }

  FakeRegistry& registry_;
  FakeRegistry::Node& node_;
  uint32_t root_;
  std::string path_;
};

FakeRegistry::FakeRegistry(CodePage page) : page_(page) {
  for (std::size_t i = 0; i < std::size(kKnownRoots); ++i) roots_.push_back(std::make_unique<Node>());
}

FakeRegistry::~FakeRegistry() = default;

// An unknown handle gives nullptr, so Open then fails and MustFind throws.
FakeRegistry::Node* FakeRegistry::RootNode(uint32_t root) {
  for (std::size_t i = 0; i < std::size(kKnownRoots); ++i)
    if (kKnownRoots[i] == root) return roots_[i].get();
  return nullptr;
}

// Walks one part at a time, comparing names case-insensitively. With create, each missing key is
// appended under the spelling given; an invalid path yields nullptr even then.
FakeRegistry::Node* FakeRegistry::Find(Node* from, std::string_view path, bool create) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(page_, path, parts)) return nullptr;
  Node* node = from;
  for (const auto& part : parts) {
    Node* next = nullptr;
    for (auto& child : node->children)
      if (EqualsIgnoreCase(page_, child->name, part)) next = child.get();
    if (!next) {
      if (!create) return nullptr;
      node->children.push_back(std::make_unique<Node>());
      next = node->children.back().get();
      next->name = part;
    }
    node = next;
  }
  return node;
}

// Set-up helpers use this, so a bad root or path stops the test with invalid_argument instead of
// failing quietly.
FakeRegistry::Node* FakeRegistry::MustFind(uint32_t root, const std::string& path, bool create) {
  Node* base = RootNode(root);
  Node* node = base ? Find(base, path, create) : nullptr;
  if (!node) throw std::invalid_argument("fake registry: no key " + path);
  return node;
}

// Every attempt is recorded in opens_ with its outcome, successful or not. Base "Software" and
// path "Game" give "Software\\Game", and an empty path reopens the base key under the base path.
// The open fails for a null base (unknown root), a missing key, or access beyond allowedAccess.
std::unique_ptr<RegistryKey> FakeRegistry::OpenBelow(Node* base, uint32_t root, const std::string& basePath,
                                                     const std::string& path, uint32_t access) {
  std::string fullPath = basePath;
  if (!fullPath.empty() && !path.empty()) fullPath += '\\';
  fullPath += path;
  Node* node = base ? Find(base, path, false) : nullptr;
  const bool allowed = node && (access & ~node->allowedAccess) == 0;
  opens_.push_back({root, fullPath, access, allowed});
  if (!allowed) return nullptr;
  return std::make_unique<FakeRegistryKey>(*this, *node, root, fullPath);
}

std::unique_ptr<RegistryKey> FakeRegistry::Open(uint32_t root, const std::string& path, uint32_t access) {
  return OpenBelow(RootNode(root), root, "", path, access);
}

void FakeRegistry::AddKey(uint32_t root, const std::string& path) { (void)MustFind(root, path, true); }

// An existing value with the same name, ignoring case, keeps its position and the letter case of
// its name and gets the new type and data; otherwise the value is appended.
void FakeRegistry::SetValue(uint32_t root, const std::string& path, const std::string& name, uint32_t type,
                            std::string data) {
  Node* node = MustFind(root, path, true);
  for (auto& value : node->values) {
    if (EqualsIgnoreCase(page_, value.name, name)) {
      value.type = type;
      value.data = std::move(data);
      return;
    }
  }
  node->values.push_back({name, type, std::move(data)});
}

void FakeRegistry::SetString(uint32_t root, const std::string& path, const std::string& name, const std::string& text,
                             uint32_t type) {
  // The appended null is part of the data: "abc" is stored and reported as 4 bytes.
  SetValue(root, path, name, type, text + '\0');
}

void FakeRegistry::SetDword(uint32_t root, const std::string& path, const std::string& name, uint32_t value) {
  std::string data(4, '\0');
  // Little-endian: 0x12345678 is stored as the bytes 78 56 34 12.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  SetValue(root, path, name, reg::kDword, std::move(data));
}

void FakeRegistry::RestrictAccess(uint32_t root, const std::string& path, uint32_t allowedAccess) {
  // The key must already exist; this never creates it and throws when it is absent.
  MustFind(root, path, false)->allowedAccess = allowedAccess;
}

void FakeRegistry::FailEnumeration(uint32_t root, const std::string& path, uint32_t error) {
  MustFind(root, path, false)->enumError = error;
}

// ---- REGEDIT4 loading ----

namespace {
// Reads the text line by line. A key line sets root_ and keyPath_, and each value line after it
// writes into that key, creating keys and values through the registry's set-up methods.
class RegTextParser {
 public:
  RegTextParser(FakeRegistry& registry, unsigned storeCodePage) : registry_(registry), codePage_(storeCodePage) {}

  void Parse(std::string_view text) {
    // A leading UTF-8 byte order mark is skipped.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    bool sawHeader = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      // Trim also drops '\r', so CRLF text parses like LF text.
      std::string line = Trim(text.substr(pos, end - pos));
      pos = end + 1;
      // Counts physical lines, so an error in a joined hex list names its last line.
      ++lineNumber_;
      // Blank lines and ';' comments are skipped everywhere, including before the header.
      if (line.empty() || line[0] == ';') continue;
      if (!sawHeader) {
        if (line != "REGEDIT4") Fail("the text must start with REGEDIT4");
        sawHeader = true;
        continue;
      }
      // A hex list ending in a backslash goes on in the next line.
      while (!line.empty() && line.back() == '\\' && IsHexValueLine(line) && pos < text.size()) {
        line.pop_back();
        end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        line += Trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNumber_;
      }
      if (line[0] == '[') {
        ParseKeyLine(line);
      } else {
        ParseValueLine(line);
      }
    }
    // Text that is empty or holds only comments has no header and is rejected.
    if (!sawHeader) Fail("the text must start with REGEDIT4");
  }

 private:
  static std::string Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
  }

  static bool IsHexValueLine(const std::string& line) {
    // Finds both "=hex:" and "=hex(".
    const std::size_t equals = line.rfind("=hex");
    return line[0] != '[' && equals != std::string::npos;
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw std::invalid_argument(".reg line " + std::to_string(lineNumber_) + ": " + what);
  }

  // Code page 0 keeps the UTF-8 bytes as they are. Otherwise a character the code page cannot
  // represent stops the load.
  std::string Stored(std::string_view utf8) const {
    if (codePage_ == 0) return std::string(utf8);
    auto converted = Utf8ToCodePage(utf8, codePage_);
    if (!converted) Fail("text has no representation in code page " + std::to_string(codePage_));
    return *converted;
  }

  void ParseKeyLine(const std::string& line) {
    if (line.back() != ']') Fail("a key line must end with ]");
    std::string path = line.substr(1, line.size() - 2);
    if (!path.empty() && path[0] == '-') Fail("key deletion is not supported");
    // The root name runs up to the first backslash. "[HKEY_CURRENT_USER]" alone leaves keyPath_
    // empty, which is the root key itself. Only the part after the root is converted with Stored.
    const std::size_t slash = path.find('\\');
    const std::string rootName = path.substr(0, slash);
    // Reset to 0 so that no match in kRootNames is detected below.
    root_ = 0;
    for (const auto& row : kRootNames)
      if (rootName == row.name) root_ = row.handle;
    if (root_ == 0) Fail("unknown root " + rootName);
    keyPath_ = slash == std::string::npos ? std::string() : Stored(path.substr(slash + 1));
    registry_.AddKey(root_, keyPath_);
    haveKey_ = true;
  }

  // Reads a quoted text with \\ and \" escapes starting at line[pos] == '"';
  // leaves pos after the closing quote.
  std::string QuotedText(const std::string& line, std::size_t& pos) const {
    std::string text;
    for (++pos; pos < line.size(); ++pos) {
      char c = line[pos];
      if (c == '"') {
        ++pos;
        return text;
      }
      if (c == '\\') {
        // A backslash that ends the line falls through to the unterminated-text error.
        if (pos + 1 >= line.size()) break;
        c = line[++pos];
        if (c != '\\' && c != '"') Fail(std::string("unknown escape \\") + c);
      }
      text += c;
    }
    Fail("unterminated quoted text");
  }

  // Items are separated by commas and each holds one or two hex digits. "01,02," is accepted
  // because the trailing comma ends the loop, while "01,,02" fails on the empty item.
  std::string HexBytes(std::string_view list) const {
    std::string bytes;
    std::size_t pos = 0;
    while (pos < list.size()) {
      while (pos < list.size() && (list[pos] == ' ' || list[pos] == '\t')) ++pos;
      if (pos >= list.size()) break;
      std::size_t comma = list.find(',', pos);
      if (comma == std::string_view::npos) comma = list.size();
      std::string byteText = Trim(list.substr(pos, comma - pos));
      if (byteText.empty() || byteText.size() > 2) Fail("bad hex byte '" + byteText + "'");
      std::size_t used = 0;
      unsigned long value = 0;
      try {
        value = std::stoul(byteText, &used, 16);
      } catch (const std::exception&) {
        Fail("bad hex byte '" + byteText + "'");
      }
      if (used != byteText.size()) Fail("bad hex byte '" + byteText + "'");
      bytes += static_cast<char>(value);
      pos = comma + 1;
    }
    return bytes;
  }

  void ParseValueLine(const std::string& line) {
    if (!haveKey_) Fail("a value before any key");
    std::size_t pos = 0;
    std::string name;
    // "@" names the default value, stored with an empty name.
    if (line[0] == '@') {
      pos = 1;
    } else if (line[0] == '"') {
      name = Stored(QuotedText(line, pos));
    } else {
      Fail("a value line must start with \" or @");
    }
    // The '=' must follow the name directly, so "\"a\" = 1" is rejected.
    if (pos >= line.size() || line[pos] != '=') Fail("expected = after the value name");
    const std::string data = line.substr(pos + 1);
    if (!data.empty() && data[0] == '"') {
      std::size_t at = 0;
      std::string text = QuotedText(data, at);
      if (at != data.size()) Fail("text after the closing quote");
      registry_.SetString(root_, keyPath_, name, Stored(text));
    } else if (data.rfind("dword:", 0) == 0) {
      const std::string digits = data.substr(6);
      if (digits.size() != 8) Fail("dword: takes 8 hex digits");
      std::size_t used = 0;
      unsigned long value = 0;
      try {
        value = std::stoul(digits, &used, 16);
      } catch (const std::exception&) {
        Fail("bad dword");
      }
      if (used != digits.size()) Fail("bad dword");
      registry_.SetDword(root_, keyPath_, name, static_cast<uint32_t>(value));
    } else if (data.rfind("hex:", 0) == 0) {
      registry_.SetValue(root_, keyPath_, name, reg::kBinary, HexBytes(std::string_view(data).substr(4)));
    } else if (data.rfind("hex(", 0) == 0) {
      const std::size_t close = data.find("):");
      if (close == std::string::npos) Fail("hex( needs ):");
      std::size_t used = 0;
      unsigned long type = 0;
      try {
        type = std::stoul(data.substr(4, close - 4), &used, 16);
      } catch (const std::exception&) {
        Fail("bad hex type");
      }
      if (used != close - 4) Fail("bad hex type");
      registry_.SetValue(root_, keyPath_, name, static_cast<uint32_t>(type),
                         HexBytes(std::string_view(data).substr(close + 2)));
    } else {
      Fail("unsupported value data: " + data);
    }
  }

  FakeRegistry& registry_;
  // 0 means names and texts are stored as UTF-8 without conversion.
  unsigned codePage_;
  int lineNumber_ = 0;
  // Makes a value line before the first key line an error.
  bool haveKey_ = false;
  uint32_t root_ = 0;
  std::string keyPath_;
};
}  // namespace

// Adds to the existing tree. An error throws partway through, and the keys and values from earlier
// lines stay in place.
void FakeRegistry::Load(std::string_view regText, unsigned storeCodePage) {
  RegTextParser(*this, storeCodePage).Parse(regText);
}
