// The reader's faults in a publisher's words; the entry and chunk numbers
// count from 1, as `pack list` shows them.
#include "tools/pack/package_damage.h"

#include <cstdio>

#include "tools/pack/display_text.h"

namespace {

// Wraps the display form of the text in double quotes; quotes inside the text are not escaped.
std::string Quoted(const std::string& text, unsigned codePage) {
  std::string quoted(1, '"');
  quoted += ToDisplayText(text, codePage);
  quoted += '"';
  return quoted;
}

std::string Number(uint64_t value) { return std::to_string(value); }

// An entry index outside the loaded entries gives an empty quoted name instead of reading past the
// vector.
std::string EntryName(const Fault& fault, const LoadedPackage& package, unsigned codePage) {
  return fault.entry < package.entries.size() ? Quoted(package.entries[fault.entry].name, codePage) : "\"\"";
}

std::string Description(const Fault& fault, const LoadedPackage& package, unsigned codePage) {
  // Entries count from 1 in the text; widening to 64 bits first keeps the +1 from wrapping.
  const std::string entry = "entry " + Number(uint64_t(fault.entry) + 1);
  switch (fault.what) {
    case FaultKind::NoPackageMarker:
      return "no package marker at a 4-aligned offset within one 10240-byte block";
    case FaultKind::HeaderBeyondEnd:
      return "the header offset lies beyond the end of the file (" + Number(fault.value) + " bytes)";
    case FaultKind::BadSignature:
      return "the package signature or version is wrong";
    case FaultKind::EntryCountMissing:
      return "the file ends before the entry count";
    case FaultKind::EntryCountZero:
      return "the entry count is 0";
    case FaultKind::EntryCountTooLarge:
      return "the entry count " + Number(fault.value) + " cannot fit into the rest of the file";
    case FaultKind::EntryUnreadable:
      return "file-table " + entry + " cannot be read: the file ends inside it or its counts exceed the file";
    case FaultKind::NameOutsideFolder:
      return entry + " " + Quoted(fault.subject, codePage) + " would be written outside the install folder";
    case FaultKind::ShortcutOutsideDesktop:
      return entry + " has a shortcut " + Quoted(fault.subject, codePage) + " outside the desktop folder";
    case FaultKind::DeletedShortcutOutsideDesktop:
      return "an A_SCUT_DEL action names a shortcut outside the desktop folder";
    case FaultKind::DataBeyondEnd:
      // The chunk number counts from 1 as well; the end of the file is the loaded package's
      // length.
      return entry + " " + EntryName(fault, package, codePage) + ", chunk " + Number(uint64_t(fault.chunk) + 1) +
             ": its data runs to " + HexOffset(fault.value) + ", past the end of the file at " +
             HexOffset(package.length);
    // Any other kind gives an empty string, which DescribeRefusal passes on to say the fault is
    // not about the layout.
    default:
      return {};
  }
}

}  // namespace

std::string DescribeRefusal(const Fault& fault, const LoadedPackage& package, unsigned codePage) {
  const std::string description = Description(fault, package, codePage);
  // No brackets for an empty description, so callers can test the result for emptiness.
  if (description.empty()) return {};
  std::string text(1, '[');
  // The "at" prefix appears only when the fault carries an offset.
  if (fault.offset) text += "at " + HexOffset(*fault.offset) + ": ";
  text += description;
  text += ']';
  return text;
}

std::string HexOffset(uint64_t offset) {
  char buffer[24];
  // Upper-case hex without leading zeros, e.g. 240 gives "0xF0"; 24 bytes hold "0x", up to 16
  // digits and the terminator.
  std::snprintf(buffer, sizeof buffer, "0x%llX", static_cast<unsigned long long>(offset));
  return buffer;
}
