// Reads just the PE fields that decide whether the stub is the right kind of
// program: the MZ and PE signatures, the machine, the image flags, the
// optional header's magic and the subsystem. Offsets are the PE format's.
#include "tools/pack/stub_check.h"

#include <cstdio>
#include <stdexcept>

#include "package/package_writer.h"

namespace {
// PE32 fields are located from here: the 64-byte DOS header must be present before its pointer to
// the PE header, at 0x3C, is trusted.
constexpr std::size_t kDosHeaderSize = 64;
constexpr std::size_t kPeOffsetField = 0x3C;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kOptionalMagicOffset = 0;
constexpr std::size_t kSubsystemOffset = 68;  // the same in PE32 and PE32+
constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kMachineArm64 = 0xAA64;
constexpr uint16_t kExecutableImage = 0x0002;
constexpr uint16_t kDll = 0x2000;
constexpr uint16_t kPe32Magic = 0x010B;
constexpr uint16_t kPe32PlusMagic = 0x020B;
constexpr uint16_t kSubsystemWindowsGui = 2;
constexpr uint16_t kSubsystemWindowsConsole = 3;

// Little-endian fields that may lie past the end: false then.
bool U16(const std::vector<uint8_t>& bytes, std::size_t at, uint16_t& value) {
  // Written as a subtraction so that a huge offset read from the file cannot wrap `at + 2`; for a
  // 100-byte vector, at 99 fails (2 > 1) and at 98 succeeds. On failure value is left untouched.
  if (at > bytes.size() || 2 > bytes.size() - at) return false;
  value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
  return true;
}

bool U32(const std::vector<uint8_t>& bytes, std::size_t at, uint32_t& value) {
  uint16_t low = 0, high = 0;
  // Both halves must lie inside the vector; the second half is read at at + 2, so a field cut
  // short by one byte fails as a whole.
  if (!U16(bytes, at, low) || !U16(bytes, at + 2, high)) return false;
  value = low | uint32_t(high) << 16;
  return true;
}

std::string Hex(uint16_t value) {
  char text[8];
  // "0x" and four hex digits plus the terminator take 7 of the 8 bytes; a uint16_t never needs
  // more than four digits, so 0x14C prints as "0x014C".
  std::snprintf(text, sizeof text, "0x%04X", value);
  return text;
}

// Called only once the machine is known not to be i386, so only the two other common machines get
// a name.
std::string MachineName(uint16_t machine) {
  switch (machine) {
    case kMachineAmd64:
      return "x86-64";
    case kMachineArm64:
      return "ARM64";
    default:
      return "machine " + Hex(machine);
  }
}

// Each check reads fields that the earlier ones proved present, so the order matters; the first
// failure is the one returned, and an empty string means every check passed.
std::string FormatProblem(const std::vector<uint8_t>& stub) {
  if (stub.empty()) return "is empty, not a Windows program";
  // The size test runs first, so indexing bytes 0 and 1 stays in range, and the 4 bytes at 0x3C
  // (ending at 64) are then always readable.
  if (stub.size() < kDosHeaderSize || stub[0] != 'M' || stub[1] != 'Z')
    return "is not a Windows program (it does not start with \"MZ\")";
  uint32_t peOffset = 0;
  uint32_t signature = 0;
  // peOffset comes from the file and may point anywhere; an offset past the end fails the read and
  // is reported like a missing PE signature.
  if (!U32(stub, kPeOffsetField, peOffset) || !U32(stub, peOffset, signature) || signature != 0x00004550)
    return "is a DOS program, not a Windows program (it has no PE header)";
  // The COFF header follows the 4-byte signature: machine at +0, optional-header size at +16,
  // characteristics at +18. The optional header follows its 20 bytes. Widening before adding keeps
  // an offset near 0xFFFFFFFF from wrapping.
  const std::size_t coff = std::size_t(peOffset) + 4;
  uint16_t machine = 0, optionalSize = 0, characteristics = 0, magic = 0, subsystem = 0;
  const std::size_t optional = coff + kCoffHeaderSize;
  // The declared optional-header size must reach past the 2-byte subsystem field at 68, so the
  // subsystem is never taken from bytes beyond that header.
  if (!U16(stub, coff, machine) || !U16(stub, coff + 16, optionalSize) || !U16(stub, coff + 18, characteristics) ||
      optionalSize < kSubsystemOffset + 2 || !U16(stub, optional + kOptionalMagicOffset, magic) ||
      !U16(stub, optional + kSubsystemOffset, subsystem))
    return "is not a Windows program (its PE header is cut short)";
  // The machine is judged before the magic, so an x86-64 program with a PE32+ header is reported
  // by its machine.
  if (machine != kMachineI386)
    return "is a Windows program for " + MachineName(machine) + ", not for 32-bit x86 (i386)";
  if (magic == kPe32PlusMagic) return "has a 64-bit (PE32+) header; the stub is a 32-bit program";
  if (magic != kPe32Magic) return "is not a Windows program (its optional header's magic is " + Hex(magic) + ")";
  // Tested before the executable flag, so a DLL is named as one whatever that flag says.
  if (characteristics & kDll) return "is a DLL, not a program";
  if (!(characteristics & kExecutableImage)) return "is not marked as an executable image";
  if (subsystem == kSubsystemWindowsConsole) return "is a console program; the stub is a Windows GUI program";
  if (subsystem != kSubsystemWindowsGui)
    return "is not a Windows GUI program (its subsystem is " + std::to_string(subsystem) + ")";
  return {};
}
}  // namespace

// Format checks come first so the writer below only ever sees an i386 GUI program.
std::string StubProblem(const std::vector<uint8_t>& stub) {
  std::string problem = FormatProblem(stub);
  if (!problem.empty()) return problem;
  // The writer's own checks, made with an empty package.
  try {
    // The output is discarded; only the two exception types matter. The invalid_argument one is
    // reported as an existing marker, the length_error one as a size problem, and any other
    // exception propagates.
    WriteInstallerTo(stub, PackageToWrite{}, [](const uint8_t*, size_t) {});
  } catch (const std::invalid_argument&) {
    return "already holds a package marker (is it an installer?)";
  } catch (const std::length_error&) {
    return "is too large for a package behind it";
  }
  return {};
}
