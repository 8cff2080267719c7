// The reader's platform for the pack tool, and the choice of code page.
#include "tools/pack/installer_file.h"

#include <cerrno>
#include <cstring>

#include "package/package_reader.h"
#include "tools/pack/display_text.h"
#include "tools/pack/header_fields.h"
#include "tools/pack/data_area_reader.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/table_damage_locator.h"

namespace {
// Reading a package asks nothing of these; each answers as if absent.
class AbsentRegistry final : public Registry {
 public:
  std::unique_ptr<RegistryKey> Open(uint32_t, const std::string&, uint32_t) override { return nullptr; }
};

class AbsentShell final : public Shell {
 public:
  std::string SpecialFolderPath(int) override { return {}; }
  ShortcutResult CreateShortcut(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::optional<std::string> BrowseForFolder(const std::string&, const std::string&) override {
    return std::nullopt;
  }
};

class AbsentSystem final : public System {
 public:
  std::optional<OsVersion> GetVersion() override { return std::nullopt; }
  bool IsWindows2000OrLater() override { return false; }
  std::optional<uint64_t> FreeBytesExtended(const std::string&) override { return std::nullopt; }
  std::optional<ClassicDiskSpace> FreeSpaceClassic(const std::string&) override { return std::nullopt; }
  void Sleep(uint32_t) override {}
  bool StartProcess(const std::string&, const std::string&, const std::string&) override { return false; }
  std::string FormatSystemError(uint32_t) override { return {}; }
};
// The reader's message, then where the damage lies when it can be found.
PackError Refusal(const std::string& path, const CapturingUserInterface& ui, unsigned codePage) {
  std::string line = path + ": " + ui.CapturedLine();
  if (auto damage = LocateTableDamage(path, codePage)) {
    line += " [";
    if (damage->offset) line += "at " + HexOffset(*damage->offset) + ": ";
    line += damage->description + "]";
  }
  return PackError(line);
}
}  // namespace

struct InstallerFile::Services {
  explicit Services(unsigned codePage) : ui(codePage) {}
  NativeReadOnlyFileSystem files;
  AbsentRegistry registry;
  AbsentShell shell;
  AbsentSystem system;
  CapturingUserInterface ui;
};

InstallerFile::InstallerFile(const std::string& path, unsigned codePage)
    : path_(path), codePage_(codePage), services_(std::make_unique<Services>(codePage)) {
  platform_.reset(new Platform{CodePage::ForNumber(codePage), services_->files, services_->registry,
                               services_->shell, services_->system, services_->ui});
  engine_ = std::make_unique<InstallerEngine>(*platform_, path, "");
  // The engine cuts a module path at its first '/', as Windows paths have none;
  // a path on this system is used as it is.
  engine_->exePath = path;
}

InstallerFile::~InstallerFile() = default;

int InstallerFile::Read() {
  const int result = ReadPackage(*engine_);
  if (result && engine_->packageFile) (void)engine_->packageFile->Length(length_);
  return result;
}

bool InstallerFile::TextsDecodeCleanly() const {
  const InstallerEngine& engine = *engine_;
  PackageHeader header = engine.header;
  for (const HeaderTextField& field : HeaderTextFields(header)) {
    if (!DecodesCleanly(HeaderFieldText(field), codePage_)) return false;
  }
  for (const ActionPair& action : header.actions) {
    if (!DecodesCleanly(action.keyword, codePage_) || !DecodesCleanly(action.argument, codePage_)) return false;
  }
  for (const FileEntry& entry : engine.entries) {
    if (!DecodesCleanly(entry.name, codePage_) || !DecodesCleanly(entry.shortcutName, codePage_)) return false;
  }
  return true;
}

std::unique_ptr<InstallerFile> InstallerFile::Open(const std::string& path, std::optional<unsigned> codePage) {
  // A file that cannot be opened at all gets the system's reason, which the
  // installer's own message cannot give.
  if (!NativeFile::OpenForReading(path)) throw PackError(path + ": " + std::strerror(errno));

  std::unique_ptr<InstallerFile> first(new InstallerFile(path, codePage.value_or(932)));
  const bool firstRead = first->Read();
  if (codePage || (firstRead && first->TextsDecodeCleanly())) {
    if (!firstRead) throw Refusal(path, first->services_->ui, first->codePage_);
    return first;
  }
  std::unique_ptr<InstallerFile> second(new InstallerFile(path, 950));
  if (second->Read() && (!firstRead || second->TextsDecodeCleanly())) return second;
  if (firstRead) return first;
  throw Refusal(path, first->services_->ui, first->codePage_);
}
