// Arbitrary bytes as the installer's own file: the package reader must refuse
// them with exactly one box, or accept a package whose table and data area lie
// within the file and whose names stay inside their folders.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/read_package.h"
#include "fakes/fake_platform.h"
#include "package/package_reader.h"
#include "package/package_validation.h"

namespace {
void Require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakePlatform fake;
  fake.files.PutFile("C:\\setup.exe", std::string_view(reinterpret_cast<const char*>(data), size));
  InstallerEngine engine(fake.platform, "C:\\setup.exe", "");
  const int result = ReadPackage(engine);
  Require(fake.ui.Boxes().size() == (result == 1 ? 0u : 1u));
  if (result == 1) {
    Require(engine.entryCount >= 1 && engine.entryCount == engine.entries.size());
    Require(engine.dataStart <= size);
    Require(DataAreaFits(engine.entries, engine.dataStart, size));
    Require(HasSafeNames(fake.platform.codePage, engine.header, engine.entries));
  }
  return 0;
}
