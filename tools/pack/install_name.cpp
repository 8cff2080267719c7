// Checks on install names, done component by component on whole characters so
// that a Shift-JIS or Big5 trail byte of 0x5C is never taken for a separator.
#include "tools/pack/install_name.h"

#include <array>

#include "common/code_page.h"
#include "package/install_name_rules.h"
#include "tools/common/encoding.h"
#include "tools/pack/display_text.h"

namespace {
// UTF-8 needs no lead-byte table: none of its multi-byte sequences holds an
// ASCII byte, so a single-byte walk finds every separator.
CodePage Utf8Page() { return CodePage::ForNumber(65001); }

std::vector<std::string_view> SplitComponents(const CodePage& page, std::string_view name) {
  std::vector<std::string_view> components;
  ForEachNameComponent(page, name, [&](std::string_view component) { components.push_back(component); });
  return components;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDeviceName(std::string_view component) {
  const std::size_t dot = component.find('.');
  std::string base;
  for (char c : component.substr(0, dot)) base += AsciiUpper(c);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
  for (auto device : kPlain)
    if (base == device) return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

// Bytes that no component of a Windows path may hold.
bool IsReservedByte(char c) {
  return static_cast<unsigned char>(c) < 0x20 || IsSeparator(c) ||
         std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
}

constexpr const char* kEndsInDotOrBlank = "has a name ending in a dot or blank, which Windows drops";

std::string ByteName(char c) { return std::string{'\'', c, '\''}; }

// The problem with one component, or empty. component is in page's encoding.
// The installer's rule decides first, in words for each of its refusals; the
// walk below adds what Windows file names cannot hold. ':' is one of those
// bytes, so a component the installer refuses for a colon is named there, by
// its first reserved byte.
std::string ComponentProblem(const CodePage& page, std::string_view component, std::string_view folder) {
  switch (CheckNameComponent(page, component)) {
    case NameComponentFault::Empty:
      return "has an empty folder name (a doubled or trailing separator)";
    case NameComponentFault::OnlyDotsAndBlanks:
      if (component == "..") return "climbs out of the " + std::string(folder);
      if (component == ".") return "uses '.' as a folder name";
      return kEndsInDotOrBlank;
    case NameComponentFault::HoldsColon:
    case NameComponentFault::None:
      break;
  }
  std::string problem;
  char last = 0;
  ForEachChar(page, component, [&](std::size_t pos, std::size_t length) {
    last = length == 1 ? component[pos] : 0;
    if (!problem.empty() || length != 1) return;
    const char c = component[pos];
    if (static_cast<unsigned char>(c) < 0x20) {
      problem = "contains a control character";
    } else if (IsReservedByte(c)) {
      problem = "contains " + ByteName(c) + ", which Windows file names cannot hold";
    }
  });
  if (!problem.empty()) return problem;
  if (last == '.' || last == ' ') return kEndsInDotOrBlank;
  if (IsDeviceName(component)) return "uses the device name " + std::string(component) + " as a file name";
  return {};
}

bool IsAbsolute(const CodePage& page, std::string_view name) {
  if (name.empty()) return false;
  if (IsSeparator(name[0])) return true;
  return name.size() >= 2 && name[1] == ':' && !page.IsLeadByte(static_cast<unsigned char>(name[0]));
}

// The first UTF-8 character of component that converts to a byte a Windows
// name cannot hold (the yen sign becomes '\\' in code page 932), or empty.
std::string CharacterBecomingReserved(std::string_view utf8Component, unsigned codePage) {
  for (std::size_t pos = 0; pos < utf8Component.size();) {
    const auto lead = static_cast<unsigned char>(utf8Component[pos]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const std::string_view character = utf8Component.substr(pos, length);
    if (length > 1) {
      auto converted = Utf8ToCodePage(character, codePage);
      if (converted && converted->size() == 1 && IsReservedByte((*converted)[0])) return std::string(character);
    }
    pos += length;
  }
  return {};
}
}  // namespace

PackageName PackageNameFromUtf8(std::string_view utf8, unsigned codePage, std::string_view folder) {
  const CodePage utf8Page = Utf8Page();
  const CodePage page = CodePage::ForNumber(codePage);
  if (utf8.empty()) return {{}, "is empty"};
  if (IsAbsolute(utf8Page, utf8)) return {{}, "is absolute; names are relative to the " + std::string(folder)};
  PackageName result;
  for (std::string_view component : SplitComponents(utf8Page, utf8)) {
    if (auto problem = ComponentProblem(utf8Page, component, folder); !problem.empty()) return {{}, problem};
    std::string bad;
    auto converted = Utf8ToCodePage(component, codePage, &bad);
    if (!converted)
      return {{},
              "has the character '" + bad + "' (" + CodePointName(bad) + "), which code page " +
                  std::to_string(codePage) + " cannot represent"};
    const std::string culprit = CharacterBecomingReserved(component, codePage);
    if (!culprit.empty())
      return {{},
              "has the character '" + culprit + "' (" + CodePointName(culprit) +
                  "), which turns into a separator or reserved character in code page " + std::to_string(codePage)};
    if (auto problem = ComponentProblem(page, *converted, folder); !problem.empty()) return {{}, problem};
    if (!result.name.empty()) result.name += '\\';
    result.name += *converted;
  }
  // Agreement with the installer's own check, which refuses the whole package.
  if (!StaysInsideFolder(page, result.name))
    return {{}, "would be refused by the installer as leaving the " + std::string(folder)};
  if (result.name.size() > kMaxPackageNameBytes)
    return {{},
            "is " + std::to_string(result.name.size()) + " bytes in code page " + std::to_string(codePage) +
                "; an install name holds at most " + std::to_string(kMaxPackageNameBytes)};
  return result;
}

DiskName DiskNameFromPackageName(std::string_view name, unsigned codePage) {
  const CodePage page = CodePage::ForNumber(codePage);
  // The installer's own rule decides; extraction must never be laxer than it.
  if (!StaysInsideFolder(page, name)) return {{}, "would leave the folder it is written to"};
  DiskName result;
  for (std::string_view component : SplitComponents(page, name)) {
    auto converted = CodePageToUtf8(component, codePage);
    if (!converted) return {{}, "is not valid text in code page " + std::to_string(codePage)};
    if (converted->find('/') != std::string::npos) return {{}, "holds a character that cannot be a file name here"};
    result.components.push_back(std::move(*converted));
  }
  return result;
}
