// The target-configuration step: executables, edition check, the three
// registry lookups, then either the user's folder choice (a package for no
// installed application) or the validation of the folder found.
#include "target/target_configuration.h"

#include "common/path_text.h"
#include "messages/fault_report.h"
#include "target/edition_check.h"
#include "target/folder_choice.h"
#include "target/location_value.h"
#include "target/product_key.h"
#include "target/registered_app_path.h"
#include "target/shell_folder_names.h"
#include "uninstall/uninstall_info_path.h"

namespace {
constexpr char kUninstallKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

bool IsNameSeparator(char c) { return c == ' ' || c == ',' || c == ';' || c == '\t'; }
bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Cut at the first NUL, then trimmed of white space at both ends.
std::string CleanName(const std::string& raw) {
  std::string name = raw.substr(0, raw.find('\0'));
  const std::size_t first = name.find_first_not_of(" \t\n\r\v\f");
  if (first == std::string::npos) return std::string();
  std::size_t last = name.size();
  while (last > first && IsWhiteSpace(name[last - 1])) --last;
  return name.substr(first, last - first);
}

// The installer's own folder, with its trailing backslash.
std::string OwnFolder(const InstallerEngine& engine) {
  const PathParts parts = SplitPath(engine.platform.codePage, engine.exePath);
  return parts.drive + parts.directory;
}

// A package for no installed application: propose the default folder (or the
// installer's own) and let the user choose.
StepFault ChooseFolderForUnnamedTarget(InstallerEngine& engine) {
  engine.installDir = ExpandSpecialFolder(engine.platform.shell, FieldText(engine.header.defaultInstallDir));
  if (engine.installDir.empty()) engine.installDir = OwnFolder(engine);
  if (ChooseInstallDir(engine.platform, engine.installDir) == 0) return Fault::Of(FaultKind::FolderNotChosen);
  return std::nullopt;
}

// What was found, for msg::kTargetNotFound.
Fault TargetNotFound(const std::string& candidateDir, const std::string& candidateInfo) {
  Fault fault = Fault::About(FaultKind::TargetNotFound, candidateDir);
  fault.detail = candidateInfo;
  return fault;
}
}  // namespace

std::vector<std::string> SplitTargetExeNames(const char (&field)[format::kTargetExeNamesWidth]) {
  std::vector<std::string> names;
  std::string current;
  const auto endName = [&] {
    std::string name = CleanName(current);
    if (!name.empty()) names.push_back(std::move(name));
    current.clear();
  };
  for (char c : field) {
    if (IsNameSeparator(c)) {
      endName();
    } else {
      current += c;
    }
  }
  endName();
  return names;
}

bool ValidateTargetDir(InstallerEngine& engine, const std::string& dir) {
  FileSystem& files = engine.platform.files;
  if (dir.empty() || !files.SetCurrentDirectory(dir)) return false;
  if (engine.targetExeList.empty()) return true;
  for (const auto& name : engine.targetExeList) {
    FileStatus status;
    if (files.GetStatus(name, status)) return true;
  }
  return false;
}

StepFault FindTarget(InstallerEngine& engine) {
  engine.targetExeList = SplitTargetExeNames(engine.header.targetExeNames);
  if (StepFault fault = CheckEdition(engine)) return fault;

  const std::string product = FieldText(engine.header.productKeyName);
  const std::string maker = FieldText(engine.header.makerKeyName);
  std::string candidateDir;
  std::string candidateInfo;
  ReadLocationValue(engine, reg::kLocalMachine, kUninstallKeyPath + product, "UninstallString", candidateDir,
                    candidateInfo);
  ReadLocationValue(engine, reg::kCurrentUser, "Software\\" + maker + "\\" + product + "\\INSTALL", "InstallInfo",
                    candidateDir, candidateInfo);
  FindRegisteredAppPath(engine, candidateDir, candidateInfo);

  if (candidateDir.empty() && product.empty()) return ChooseFolderForUnnamedTarget(engine);

  if (!ValidateTargetDir(engine, candidateDir)) return TargetNotFound(candidateDir, candidateInfo);
  engine.installDir = candidateDir;
  EnsureTrailingSeparator(engine.platform.codePage, engine.installDir);
  // Later steps rely on relative paths resolving in the install folder.
  (void)engine.platform.files.SetCurrentDirectory(engine.installDir);

  (void)CompleteUninstallInfoPath(engine.platform.codePage, engine.useAddFilesList, candidateInfo);
  engine.uninstallInfoPath = candidateInfo;
  return CheckProductKey(engine);
}

int ConfigureTarget(InstallerEngine& engine) {
  const StepFault fault = FindTarget(engine);
  if (!fault) return 1;
  ShowFault(engine.platform, *fault);
  return 0;
}
