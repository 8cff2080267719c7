// Recovery at start-up from what a run's journal says: an unfinished run is
// taken back, a committed run's leftovers are only ever deleted, a line cut
// short by a power cut announces nothing, and a file held open stops the
// start-up with its name and keeps every original not yet back.
#include "app/recovery.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "engine/run_journal.h"
#include "fakes/fake_platform.h"
#include "fakes/package_builder.h"
#include "messages/show_message.h"
#include "platform/win32_codes.h"

namespace {

constexpr char kJournal[] = "C:\\Game\\~install-run.journal";

// The records' lines, as the run writes them after the journal's first line.
std::string Journal(const std::vector<JournalRecord>& records, bool committed = false) {
  std::string lines;
  for (const JournalRecord& record : records) lines += EncodeJournalLine(record);
  if (committed) lines += EncodeJournalLine({JournalRecord::Kind::Committed, {}, {}, 0});
  return lines;
}

using Kind = JournalRecord::Kind;

struct RecoveryFixture {
  RecoveryFixture() {
    fake.files.PutFolder("C:\\Game");
    fake.shell.specialFolders[0x19] = "C:\\Desktop";
  }
  // A journal file as a run writes it: its first line, then the records.
  void PutJournal(const std::vector<JournalRecord>& records, bool committed = false, const std::string& tail = {}) {
    fake.files.PutFile(kJournal, HeaderLine() + Journal(records, committed) + tail);
  }
  static std::string HeaderLine() {
    // The first line of every journal, as the run's writer makes it.
    FakePlatform scratch;
    scratch.files.PutFolder("C:\\J");
    RunJournalFile file(scratch.files);
    file.Begin("C:\\J\\j");
    EXPECT_EQ(file.Append({Kind::NewFolder, "x", {}, 0}), 0u);
    file.Close();
    const std::string bytes = *scratch.files.ReadFile("C:\\J\\j");
    return bytes.substr(0, bytes.size() - EncodeJournalLine({Kind::NewFolder, "x", {}, 0}).size());
  }
  StepFault Recover(bool& notice) { return RecoverFromInterruptedRun(fake.platform, "C:\\Game\\", notice); }

  FakePlatform fake;
};

TEST(Recovery, AnUnfinishedRunIsTakenBackNewestFirst) {
  RecoveryFixture f;
  // The run made Data\New\a.bin in new folders, moved the read-only readme
  // aside and wrote half of its new one, and copied the list aside.
  f.fake.files.PutFile("C:\\Game\\Data\\New\\a.bin", "half");
  f.fake.files.PutFile("C:\\Game\\Readme.txt.~install-interrupted", "old readme", win32::kAttributeReadOnly);
  f.fake.files.PutFile("C:\\Game\\Readme.txt", "new re");
  f.fake.files.PutFile("C:\\Game\\vudoda.dat", "old list");
  f.fake.files.PutFile("C:\\Game\\vudoda.dat.~install-interrupted", "old list");
  f.fake.files.PutFile("C:\\Game\\vudoda.dat.~install-interrupted-new", "new li");
  FsSnapshot expected = f.fake.files.Snapshot();
  for (const char* gone : {"C:\\Game\\Data\\", "C:\\Game\\Data\\New\\", "C:\\Game\\Data\\New\\a.bin",
                           "C:\\Game\\Readme.txt.~install-interrupted", "C:\\Game\\vudoda.dat.~install-interrupted",
                           "C:\\Game\\vudoda.dat.~install-interrupted-new"})
    expected.erase(gone);
  expected["C:\\Game\\Readme.txt"] = {false, "old readme", win32::kAttributeReadOnly};
  f.PutJournal({{Kind::NewFolder, "C:\\Game\\Data\\", {}, 0},
                {Kind::NewFolder, "C:\\Game\\Data\\New\\", {}, 0},
                {Kind::NewFile, "C:\\Game\\Data\\New\\a.bin", {}, 0},
                {Kind::MovedAside, "C:\\Game\\Readme.txt", "C:\\Game\\Readme.txt.~install-interrupted", 1},
                {Kind::NewFile, "C:\\Game\\vudoda.dat.~install-interrupted-new", {}, 0},
                {Kind::CopyAside, "C:\\Game\\vudoda.dat", "C:\\Game\\vudoda.dat.~install-interrupted", 0x20},
                {Kind::CopiedAside, "C:\\Game\\vudoda.dat.~install-interrupted", {}, 0}});
  bool notice = false;
  EXPECT_FALSE(f.Recover(notice));
  EXPECT_TRUE(notice);
  EXPECT_TRUE(f.fake.files.Snapshot() == expected) << DescribeDifferences(expected, f.fake.files.Snapshot());
}

// Each case: the disk and the journal a killed or committed run left, and
// what recovery must make of them.
TEST(Recovery, WhatEachJournalStateLeads) {
  struct Case {
    const char* name;
    std::vector<JournalRecord> records;
    bool committed;
    std::string tail;  // bytes after the last whole line
    bool notice;
    std::string gameExe;  // C:\Game\game.exe afterwards
    bool copyLeft;        // C:\Game\game.exe.~install-interrupted afterwards
  };
  const JournalRecord moved{Kind::MovedAside, "C:\\Game\\game.exe", "C:\\Game\\game.exe.~install-interrupted", 0x20};
  const JournalRecord copying{Kind::CopyAside, "C:\\Game\\game.exe", "C:\\Game\\game.exe.~install-interrupted", 0x20};
  const JournalRecord copied{Kind::CopiedAside, "C:\\Game\\game.exe.~install-interrupted", {}, 0};
  const std::string tornCommit = EncodeJournalLine({Kind::Committed, {}, {}, 0}).substr(0, 6);
  const Case cases[] = {
      // The game now holds 2.0 and the copy the 1.0 bytes; a committed run's
      // copy is a leftover that a later start deletes, never puts back.
      {"committed: the copy goes, the new file stays", {moved}, true, "", false, "game 2.0", false},
      {"unfinished: the copy goes back", {moved}, false, "", true, "game 1.0", false},
      {"commit line cut short by a power cut: unfinished", {moved}, false, tornCommit, true, "game 1.0", false},
      // A copy cut short: the original was not touched yet and stays.
      {"copy never said whole: the copy goes, the original stays", {copying}, false, "", true, "game 2.0", false},
      {"whole copy: it goes back", {copying, copied}, false, "", true, "game 1.0", false},
      {"rename failed, then a copy cut short", {moved, copying}, false, "", true, "game 2.0", false},
      {"a record with a wrong checksum announces nothing",
       {},
       false,
       EncodeJournalLine(moved).replace(0, 1, "M"),
       true,
       "game 2.0",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecoveryFixture f;
    f.fake.files.PutFile("C:\\Game\\game.exe", "game 2.0");
    f.fake.files.PutFile("C:\\Game\\game.exe.~install-interrupted", "game 1.0");
    f.PutJournal(c.records, c.committed, c.tail);
    bool notice = false;
    EXPECT_FALSE(f.Recover(notice));
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\game.exe"), c.gameExe);
    EXPECT_EQ(f.fake.files.FileExists("C:\\Game\\game.exe.~install-interrupted"), c.copyLeft);
    EXPECT_FALSE(f.fake.files.FileExists(kJournal));
  }
}

TEST(Recovery, AFileHeldOpenStopsItWithItsNameAndKeepsEveryOriginal) {
  RecoveryFixture f;
  f.fake.files.PutFile("C:\\Game\\a.txt", "new a");
  f.fake.files.PutFile("C:\\Game\\a.txt.~install-interrupted", "old a");
  f.fake.files.PutFile("C:\\Game\\b.txt", "new b");
  f.fake.files.PutFile("C:\\Game\\b.txt.~install-interrupted", "old b");
  f.PutJournal({{Kind::MovedAside, "C:\\Game\\a.txt", "C:\\Game\\a.txt.~install-interrupted", 0x20},
                {Kind::MovedAside, "C:\\Game\\b.txt", "C:\\Game\\b.txt.~install-interrupted", 0x20}});
  {
    auto held = f.fake.files.OpenAsOtherProcess("C:\\Game\\b.txt", OpenMode::ReadShareAll);
    bool notice = false;
    const StepFault fault = f.Recover(notice);
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->what, FaultKind::InterruptedRunNotUndone);
    EXPECT_EQ(fault->subject, "C:\\Game\\b.txt");
    EXPECT_EQ(fault->systemError, win32::kErrorSharingViolation);
    EXPECT_FALSE(notice);
    // Newest first: b could not go back, a did; b's original is still kept.
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\a.txt"), "old a");
    EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\b.txt.~install-interrupted"), "old b");
    EXPECT_TRUE(f.fake.files.FileExists(kJournal));
  }
  bool notice = false;
  EXPECT_FALSE(f.Recover(notice));  // released: the next start finishes it
  EXPECT_TRUE(notice);
  EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\b.txt"), "old b");
  EXPECT_EQ(f.fake.files.List("C:\\Game\\").size(), 2u);
}

// The start-up: recovery right after the target is known, before the space
// check and the main dialog; its failure stops the start-up with its box.
TEST(Recovery, StartUpRecoversBeforeTheSpaceCheckAndStopsWhenItCannot) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "a file held open" : "recovered");
    RecoveryFixture f;
    const std::vector<uint8_t> exe = PackageBuilder().File("readme.txt", "hello").Build();
    f.fake.files.PutFile("C:\\Setup\\setup.exe", std::string(exe.begin(), exe.end()));
    f.fake.shell.browseAnswers.push_back("C:\\Game");
    f.fake.system.freeBytesExtended = uint64_t(1) << 30;
    f.fake.files.PutFile("C:\\Game\\readme.txt", "new");
    f.fake.files.PutFile("C:\\Game\\readme.txt.~install-interrupted", "old");
    f.PutJournal({{Kind::MovedAside, "C:\\Game\\readme.txt", "C:\\Game\\readme.txt.~install-interrupted", 0x20}});
    std::unique_ptr<File> holder;
    if (held) holder = f.fake.files.OpenAsOtherProcess("C:\\Game\\readme.txt", OpenMode::ReadShareAll);

    struct Services : StartupServices {
      bool dialog = false;
      MutexResult CreateInstanceMutex(const std::string&) override { return MutexResult::Acquired; }
      int RunMainDialog(InstallerEngine&) override {
        dialog = true;
        return win32::kIdCancel;
      }
      void RefreshDesktop() override {}
    } services;
    f.fake.ui.onMessageBox = [&](const ShownBox&) {
      // The notice or the failure comes before any space query.
      EXPECT_TRUE(f.fake.system.extendedQueries.empty());
    };
    EXPECT_EQ(RunInstaller(f.fake.platform, services, "C:\\Setup\\setup.exe", ""), 1);
    const std::string chooseFolder = f.fake.ui.LoadMessage(msg::kChooseFolder);  // the package names no game
    if (held) {
      EXPECT_EQ(f.fake.ui.Texts(),
                (std::vector<std::string>{
                    chooseFolder, FakeSystem::ErrorText(win32::kErrorSharingViolation),
                    FormatMessageId(f.fake.ui, msg::kInterruptedRunNotUndone, "C:\\Game\\readme.txt")}));
      EXPECT_FALSE(services.dialog);
      EXPECT_TRUE(f.fake.system.extendedQueries.empty());
      EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\readme.txt.~install-interrupted"), "old");
    } else {
      EXPECT_EQ(f.fake.ui.Texts(),
                (std::vector<std::string>{chooseFolder, f.fake.ui.LoadMessage(msg::kInterruptedRunUndone)}));
      EXPECT_TRUE(services.dialog);
      EXPECT_EQ(f.fake.files.ReadFile("C:\\Game\\readme.txt"), "old");
    }
  }
}

}  // namespace
