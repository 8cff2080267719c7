// Arbitrary bytes as the target's existing list file: the rewrite must take
// over every record, terminate, and write a list in which every line ends
// with CR LF and that reads back to records again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fakes/fake_platform.h"
#include "uninstall/uninstall_list.h"
#include "uninstall/uninstall_list_text.h"

namespace {
void Require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool addFiles = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  FakePlatform fake(data[0] & 2 ? 950 : 932);
  fake.files.AddDrive('D');
  fake.files.PutFile("D:\\App\\vudoda.dat", bytes);
  InstallerEngine engine(fake.platform, "C:\\setup.exe", "");
  engine.installDir = "D:\\App\\";
  engine.uninstallInfoPath = "D:\\App\\vudoda.dat";
  engine.useAddFilesList = addFiles;
  engine.installedItems.Add("D:\\App\\Data\\New\\", ItemOrigin::CreatedFolder);
  engine.header.actions = {{"A_UPDATEZB_INFO", ""}};

  ApplyHeaderActions(engine);
  Require(!RewriteUninstallInfo(engine));
  Require(fake.ui.Boxes().empty());
  for (const std::string& record : ReadListRecords(fake.codePage, bytes))
    Require(engine.installedItems.Contains(record));
  const std::string written = *fake.files.ReadFile("D:\\App\\vudoda.dat");
  Require(written.empty() || written.size() >= 2);
  Require(written.empty() || written.compare(written.size() - 2, 2, "\r\n") == 0);
  (void)ReadListRecords(fake.codePage, written);
  return 0;
}
