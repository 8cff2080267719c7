// A whole installation on the fakes: a package built in code is put at
// C:\setup.exe and read into an engine whose install folder is C:\Game\, with
// the desktop at C:\Desktop and a progress recorder attached. Tests of the
// run, its folders and its list file share it.
#pragma once

#include <string>
#include <vector>

#include "app/read_package.h"
#include "engine/installer_engine.h"
#include "engine/run_journal.h"
#include "fakes/fake_platform.h"
#include "fakes/package_builder.h"
#include "fakes/recording_progress.h"
#include "messages/show_message.h"
#include "package/package_reader.h"
#include "tools/pack/stream_encoder.h"

struct InstallFixture {
  explicit InstallFixture(unsigned codePage = 932) : fake(codePage), engine(fake.platform, "C:\\setup.exe", "") {
    fake.shell.specialFolders[0x19] = "C:\\Desktop";
    fake.shell.specialFolders[0x00] = "C:\\Users\\Desktop";
    fake.files.PutFolder("C:\\Desktop");
    fake.files.PutFolder("C:\\Users\\Desktop");
    fake.files.PutFolder("C:\\Game");
  }

  // Reads the package into the engine and configures the target as the
  // target configuration would; call counts start from here.
  void Load(const PackageBuilder& package, const std::string& installDir = "C:\\Game\\",
            const std::string& listPath = "C:\\Game\\vudoda.dat") {
    const std::vector<uint8_t> bytes = package.Build();
    fake.files.PutFile("C:\\setup.exe", std::string(bytes.begin(), bytes.end()));
    if (ReadPackage(engine) != 1) throw std::runtime_error("the test package does not read");
    engine.installDir = installDir;
    engine.uninstallInfoPath = listPath;
    engine.progressDialog = &progress;
    // The run's journal has calls of its own; tests that fail the Nth write
    // or open mean the run's files, and those of the journal are arranged
    // where they are meant (CountEveryFile).
    fake.files.LeaveUncounted(RunJournalPath(fake.codePage, installDir));
    fake.files.ResetCallCounts();
  }

  std::string Text(msg::Id id) { return fake.ui.LoadMessage(id); }
  std::string Text(msg::Id id, const std::string& argument) { return FormatMessageId(fake.ui, id, argument); }
  static std::string SystemText(uint32_t code) { return FakeSystem::ErrorText(code); }

  FakePlatform fake;
  InstallerEngine engine;
  RecordingProgress progress;
};

// A packed stream of text, as the publishers' tool makes it.
inline std::vector<uint8_t> Packed(const std::string& text) {
  return EncodeStream(reinterpret_cast<const uint8_t*>(text.data()), text.size(), CompressionLevel::Normal);
}

// 1 for a step that succeeded, 0 for one that returned a fault.
inline int Succeeded(const StepFault& fault) { return fault ? 0 : 1; }

inline std::vector<std::string> Paths(const InstalledItems& items) {
  std::vector<std::string> paths;
  for (const InstalledItem& item : items.Items()) paths.push_back(item.path);
  return paths;
}
