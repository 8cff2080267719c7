// Process death at every step of an update: the installer stops dead before
// each single step of its run in turn (a file-system call or the shell saving
// a shortcut; nothing of it reaches the disk afterwards), and a new process
// then starts an installer over the same disk: (a) the same package, (b) an
// older one that replaces fewer files and keeps one, (c) the same package
// cancelled at the main dialog. After its recovery the game, the desktop and
// the list file are exactly as before the killed run (as after it, once it
// had committed), and after a completed run exactly what that run makes from
// there. Each start's recovery is itself killed at every step and started
// again. The test prints the table of steps and outcomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "app/startup.h"
#include "engine/run_journal.h"
#include "fakes/fake_platform.h"
#include "fakes/fake_shell.h"
#include "fakes/package_builder.h"
#include "messages/show_message.h"
#include "platform/win32_codes.h"
#include "tools/pack/stream_encoder.h"
#include "unpack/install_run.h"

namespace {

constexpr char kNewInstaller[] = "C:\\dist\\update20.exe";
constexpr char kOldInstaller[] = "C:\\dist\\update15.exe";
constexpr char kJournal[] = "C:\\Game\\~install-run.journal";
const std::string kBig(20000, 'q');

std::string Bytes(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<uint8_t> Packed(const std::string& text) {
  return EncodeStream(reinterpret_cast<const uint8_t*>(text.data()), text.size(), CompressionLevel::Normal);
}

// 2.0: new files in new folders (one packed), a replaced read-only file, a
// replaced program, a kept file, a replaced shortcut, an obsolete shortcut
// deleted, and the install folder's list taken over.
PackageBuilder NewPackage() {
  return std::move(PackageBuilder()
                       .Target("TestMaker", "TestGame")
                       .TargetExeNames("game.exe")
                       .Action("A_UPDATEZB_INFO", "")
                       .Action("A_SCUT_DEL", "Old")
                       .Entry("Data\\New\\a.bin")
                       .Chunk(uint32_t(kBig.size()), Packed(kBig))
                       .Chunk(5, ToBytes("tail!"))
                       .File("Readme.txt", "new readme")
                       .File("game.exe", "game 2.0")
                       .Entry("Save.dat")
                       .File("Tools\\t.exe", "tool", 2)
                       .Shortcut("Tool"));
}

// 1.5: replaces only the readme, and keeps game.exe and the save when present.
PackageBuilder OldPackage() {
  return std::move(PackageBuilder()
                       .Target("TestMaker", "TestGame")
                       .TargetExeNames("game.exe")
                       .Action("A_UPDATEZB_INFO", "")
                       .File("Readme.txt", "1.5 readme")
                       .Entry("game.exe")
                       .Entry("Save.dat"));
}

// Both installers, the game, the desktop and the registry on one machine.
struct Machine {
  Machine() {
    fake.shell.specialFolders[0x19] = "C:\\Desktop";
    fake.system.freeBytesExtended = uint64_t(1) << 30;
    fake.registry.Load(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\TestMaker\\TestGame\\INSTALL]\r\n"
        "\"InstallInfo\"=\"C:\\\\Game\\\\game.exe*C:\\\\Game\\\\vudoda.dat\"\r\n");
    FakeFileSystem& files = fake.files;
    static const std::string newInstaller = Bytes(NewPackage().Build());
    static const std::string oldInstaller = Bytes(OldPackage().Build());
    files.PutFile(kNewInstaller, newInstaller);
    files.PutFile(kOldInstaller, oldInstaller);
    files.PutFile("C:\\Game\\game.exe", "game 1.0");
    files.PutFile("C:\\Game\\Readme.txt", "old readme", win32::kAttributeReadOnly);
    files.PutFile("C:\\Game\\Save.dat", "player data");
    files.PutFile("C:\\Game\\vudoda.dat", "C:\\Game\\Main.exe\r\nADDDIR C:\\Game\\Old\\\r\n",
                  win32::kAttributeReadOnly);
    files.PutFile("C:\\Desktop\\Tool.lnk", FakeShell::ShortcutBytes("C:\\Elsewhere\\t.exe", "C:\\Elsewhere\\"));
    files.PutFile("C:\\Desktop\\Old.lnk", "obsolete", win32::kAttributeReadOnly);
  }
  FakePlatform fake;
};

enum class AtDialog { Install, Cancel };

// The Win32 services of one process: the main dialog installs or is cancelled.
class Services : public StartupServices {
 public:
  explicit Services(AtDialog choice) : choice_(choice) {}
  std::function<void()> onDialog;
  bool dialogShown = false;

  MutexResult CreateInstanceMutex(const std::string&) override { return MutexResult::Acquired; }
  int RunMainDialog(InstallerEngine& engine) override {
    dialogShown = true;
    if (onDialog) onDialog();
    if (choice_ == AtDialog::Cancel) return win32::kIdCancel;
    return RunInstall(engine) ? win32::kIdOk : win32::kIdCancel;
  }
  void RefreshDesktop() override {}

 private:
  AtDialog choice_;
};

struct Start {
  int exitCode = 0;
  std::vector<std::string> texts;  // the boxes this process showed
  bool dialogShown = false;
  FsSnapshot atDialog;  // the disk when the main dialog came up
};

// One process of an installer on the machine, from its start to its end.
Start StartInstaller(Machine& m, const std::string& installer, AtDialog choice) {
  const std::size_t shown = m.fake.ui.Texts().size();
  Services services(choice);
  Start start;
  services.onDialog = [&] { start.atDialog = m.fake.files.Snapshot(); };
  start.exitCode = RunInstaller(m.fake.platform, services, installer, installer);
  start.dialogShown = services.dialogShown;
  const std::vector<std::string> texts = m.fake.ui.Texts();
  start.texts.assign(texts.begin() + static_cast<std::ptrdiff_t>(shown), texts.end());
  return start;
}

// What clean runs make from the original machine.
struct References {
  FsSnapshot original, newRun, oldRun, newThenNew, newThenOld;
  std::vector<std::string> steps;  // of a complete 2.0 process, in order
  std::size_t commitStep = 0;      // 1-based: the write of the journal's last record
};

FsSnapshot AfterStarts(const std::vector<std::string>& installers) {
  Machine m;
  for (const std::string& installer : installers) {
    const Start start = StartInstaller(m, installer, AtDialog::Install);
    EXPECT_EQ(start.exitCode, 0) << installer;
  }
  return m.fake.files.Snapshot();
}

References MakeReferences() {
  References r;
  {
    Machine m;
    r.original = m.fake.files.Snapshot();
    m.fake.files.KillBeforeStep(0);  // a log, no death
    EXPECT_EQ(StartInstaller(m, kNewInstaller, AtDialog::Install).exitCode, 0);
    r.steps = m.fake.files.StepLog();
    r.newRun = m.fake.files.Snapshot();
  }
  const std::string journalWrite = std::string("write ") + kJournal;
  for (std::size_t i = 0; i < r.steps.size(); ++i)
    if (r.steps[i] == journalWrite) r.commitStep = i + 1;
  r.oldRun = AfterStarts({kOldInstaller});
  r.newThenNew = AfterStarts({kNewInstaller, kNewInstaller});
  r.newThenOld = AfterStarts({kNewInstaller, kOldInstaller});
  return r;
}

std::string Differences(const FsSnapshot& expected, const FsSnapshot& actual) {
  return DescribeDifferences(expected, actual);
}

// A machine whose 2.0 installer died before step k.
void KillNewRunAt(Machine& m, uint64_t k) {
  m.fake.files.KillBeforeStep(k);
  (void)StartInstaller(m, kNewInstaller, AtDialog::Install);
  ASSERT_TRUE(m.fake.files.Killed());
  m.fake.files.Revive();
}

struct Row {
  std::string step;
  std::string found;  // what the next start found: nothing, undone, committed
  bool a = false, b = false, c = false;
  int recoveryKills = 0;
  bool recoveryKillsOk = true;
};

TEST(ProcessDeath, EveryStepOfARunIsTakenBackOrKeptWholeByTheNextStart) {
  const References ref = MakeReferences();
  ASSERT_GT(ref.commitStep, 0u);
  ASSERT_NE(ref.original, ref.newRun);
  const std::string undoneText = Machine().fake.ui.LoadMessage(msg::kInterruptedRunUndone);
  std::vector<Row> table;

  for (uint64_t k = 1; k <= ref.steps.size(); ++k) {
    SCOPED_TRACE("killed before step " + std::to_string(k) + ": " + ref.steps[k - 1]);
    const bool committed = k > ref.commitStep;
    const FsSnapshot& whole = committed ? ref.newRun : ref.original;
    Row row;
    row.step = ref.steps[k - 1];

    struct Variant {
      const char* installer;
      AtDialog choice;
      const FsSnapshot* expected;
      bool Row::*ok;
    };
    const Variant variants[] = {
        {kNewInstaller, AtDialog::Install, committed ? &ref.newThenNew : &ref.newRun, &Row::a},
        {kOldInstaller, AtDialog::Install, committed ? &ref.newThenOld : &ref.oldRun, &Row::b},
        {kNewInstaller, AtDialog::Cancel, &whole, &Row::c},
    };
    for (const Variant& v : variants) {
      SCOPED_TRACE(std::string(v.installer) + (v.choice == AtDialog::Cancel ? " cancelled" : " installed"));
      Machine m;
      KillNewRunAt(m, k);
      const std::optional<std::string> journal = m.fake.files.ReadFile(kJournal);
      const bool unfinished = !committed && journal && !ParseJournal(*journal).records.empty();
      const Start start = StartInstaller(m, v.installer, v.choice);
      const int told = static_cast<int>(std::count(start.texts.begin(), start.texts.end(), undoneText));
      EXPECT_EQ(told, unfinished ? 1 : 0);
      EXPECT_TRUE(start.dialogShown);
      EXPECT_TRUE(start.atDialog == whole) << Differences(whole, start.atDialog);
      const FsSnapshot after = m.fake.files.Snapshot();
      EXPECT_TRUE(after == *v.expected) << Differences(*v.expected, after);
      row.*(v.ok) = start.atDialog == whole && after == *v.expected && told == (unfinished ? 1 : 0);
      if (v.choice == AtDialog::Cancel)
        row.found = unfinished ? "undone" : (committed && journal ? "committed" : "nothing");
    }

    // The next start dies at each step of its own recovery in turn (from its
    // first look for the journal on); the one after it finishes the work.
    uint64_t firstRecoveryStep = 0;
    {
      Machine m;
      KillNewRunAt(m, k);
      m.fake.files.KillBeforeStep(0);
      (void)StartInstaller(m, kNewInstaller, AtDialog::Cancel);
      const std::vector<std::string>& log = m.fake.files.StepLog();
      const auto look = std::find(log.begin(), log.end(), std::string("status ") + kJournal);
      if (look != log.end() && m.fake.files.FileExists(kJournal) == false)
        firstRecoveryStep = static_cast<uint64_t>(look - log.begin()) + 1;
    }
    for (uint64_t j = firstRecoveryStep; j != 0; ++j) {
      Machine m;
      KillNewRunAt(m, k);
      if (!m.fake.files.FileExists(kJournal)) break;  // nothing to recover
      m.fake.files.KillBeforeStep(j);
      (void)StartInstaller(m, kNewInstaller, AtDialog::Cancel);
      const bool died = m.fake.files.Killed();
      m.fake.files.Revive();
      if (!died) break;  // the whole start ran: every step of its recovery was tried
      ++row.recoveryKills;
      SCOPED_TRACE("its recovery killed before step " + std::to_string(j));
      const Start again = StartInstaller(m, kNewInstaller, AtDialog::Cancel);
      const FsSnapshot after = m.fake.files.Snapshot();
      EXPECT_TRUE(again.dialogShown);
      EXPECT_TRUE(after == whole) << Differences(whole, after);
      if (!(after == whole) || !again.dialogShown) row.recoveryKillsOk = false;
    }
    table.push_back(row);
  }

  std::map<std::string, int> outcomes;
  std::printf(
      "process death table: step (killed before) | next start found | a same | b older | c cancelled | "
      "recovery killed at each of its steps\n");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Row& row = table[i];
    const auto mark = [](bool ok) { return ok ? "ok" : "FAIL"; };
    std::printf("%4zu %-58s %-9s a:%-4s b:%-4s c:%-4s recovery kills:%3d %s\n", i + 1, row.step.c_str(),
                row.found.c_str(), mark(row.a), mark(row.b), mark(row.c), row.recoveryKills, mark(row.recoveryKillsOk));
    ++outcomes[row.found];
  }
  int recoveryKills = 0;
  for (const Row& row : table) recoveryKills += row.recoveryKills;
  std::printf(
      "process death summary: %zu steps killed; next start found nothing %d, undid an unfinished run %d, "
      "finished a committed run %d; %d kills inside recovery\n",
      table.size(), outcomes["nothing"], outcomes["undone"], outcomes["committed"], recoveryKills);
  // The table must cover both sides of the commit and runs that were undone.
  EXPECT_GT(outcomes["undone"], 0);
  EXPECT_GT(outcomes["committed"] + outcomes["nothing"], 0);
}

}  // namespace
