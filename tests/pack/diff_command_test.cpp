// pack diff: the update from OLD to NEW holds exactly the files NEW adds or
// changes (by content, also when the size stays), names matched as Windows
// matches them; the files NEW dropped are listed; the written manifest is one
// that pack builds, with NEW's header.
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/test_text.h"
#include "pack_fixture.h"
#include "tools/pack/diff_command.h"
#include "tools/pack/manifest.h"

namespace {
using namespace pack_test;

// Fixture for the pack diff tests: each test gets a fresh temporary folder with an OLD and a NEW
// tree. Diff runs RunDiff on two paths inside it and returns the update.toml it writes, read back
// as text, along with the notes stream. BuiltNames parses a manifest text against the same folder
// and lists the entry names in order. Tests that compare manifests write their own .toml files
// beside the trees first.
class DiffCommandTest : public ::testing::Test {
 protected:
  DiffCommandTest() {
    WriteText(folder_ / "old/same.txt", "same");
    WriteText(folder_ / "old/edited.txt", "abcd");
    WriteText(folder_ / "old/grown.txt", "short");
    WriteText(folder_ / "old/dropped.txt", "gone");
    // README.TXT and NEW's readme.txt have equal bytes and match without regard to case, so
    // neither may appear in the update.
    WriteText(folder_ / "old/README.TXT", "readme");
    WriteText(folder_ / "new/same.txt", "same");
    WriteText(folder_ / "new/edited.txt", "abXd");  // same size, other bytes
    WriteText(folder_ / "new/grown.txt", "longer now");
    WriteText(folder_ / "new/data/added.txt", "new");
    WriteText(folder_ / "new/readme.txt", "readme");  // the same file to Windows
  }

  // The manifest written, and the notes.
  std::pair<std::string, std::string> Diff(const std::string& older, const std::string& newer) {
    std::ostringstream out, notes;
    // The manifest goes to a file, so it is read back from update.toml rather than taken from the
    // out stream.
    RunDiff({folder_ / older, folder_ / newer, folder_ / "update.toml"}, out, notes);
    const Bytes text = ReadBytes(folder_ / "update.toml");
    return {std::string(text.begin(), text.end()), notes.str()};
  }

  std::vector<std::string> BuiltNames(const std::string& manifestText) {
    const Manifest manifest = ParseManifest(manifestText, folder_.Path(), "update.toml");
    std::vector<std::string> names;
    for (const ManifestEntry& entry : manifest.entries) names.push_back(entry.displayName);
    return names;
  }

  TempFolder folder_;
};

TEST_F(DiffCommandTest, FoldersGiveTheFilesThatAreNewOrChanged) {
  const auto [text, notes] = Diff("old", "new");
  // Folder inputs give entries only, so a header with a title goes in front before parsing.
  const std::string manifest = "[header]\ntitle = \"T\"\n" + text;
  // same.txt and readme.txt are unchanged and left out, and edited.txt is in although its size
  // stayed at 4 bytes.
  EXPECT_EQ(BuiltNames(manifest), (std::vector<std::string>{"data/added.txt", "edited.txt", "grown.txt"}));
  for (const ManifestEntry& entry : ParseManifest(manifest, folder_.Path(), "update.toml").entries)
    EXPECT_EQ(ReadBytes(entry.source), ReadBytes(folder_ / "new" / entry.displayName)) << entry.displayName;
  // A dropped file can only be reported, as a comment line in the manifest and in the notes, each
  // with the warning that the update cannot delete files.
  EXPECT_NE(text.find("#   dropped.txt"), std::string::npos) << text;
  EXPECT_NE(text.find("cannot delete files"), std::string::npos) << text;
  EXPECT_NE(notes.find("1 file of OLD not in NEW (\"dropped.txt\")"), std::string::npos) << notes;
  EXPECT_NE(notes.find("cannot delete files"), std::string::npos) << notes;
}

TEST_F(DiffCommandTest, ManifestsGiveAWholeManifestWithNewsSettings) {
  WriteText(folder_ / "old.toml", R"(
[header]
title = "版 1"
[[files]]
folder = "old"
[[files]]
name = "save/options.ini"
keepWhenPresent = true
[[files]]
source = "old/same.txt"
name = "debug.txt"
skipData = true
)");
  // NEW copies save/options.ini and debug.txt from OLD unchanged, renames grown.txt's copy to
  // docs/history.txt with a shortcut, and adds save/fresh.ini.
  WriteText(folder_ / "new.toml", R"(
codePage = 932
chunkSize = "4 KiB"
[header]
title = "版 2"
information = "二行\nある"
defaultInstallDir = "CSIDL_PROGRAM_FILES\\Maker\\Game"
[[actions]]
keyword = "A_SCUT_DEL"
argument = "古い"
[[files]]
folder = "new"
[[files]]
source = "new/grown.txt"
name = "docs/history.txt"
shortcut = "履歴"
[[files]]
name = "save/options.ini"
keepWhenPresent = true
[[files]]
name = "save/fresh.ini"
keepWhenPresent = true
[[files]]
source = "new/same.txt"
name = "debug.txt"
skipData = true
)");
  const auto [text, notes] = Diff("old.toml", "new.toml");
  const Manifest update = ParseManifest(text, folder_.Path(), "update.toml");
  std::vector<std::string> names;
  for (const ManifestEntry& entry : update.entries) names.push_back(entry.displayName);
  // The folder's files come first, then the explicit entries that differ from OLD, in NEW's order.
  EXPECT_EQ(names, (std::vector<std::string>{"data/added.txt", "edited.txt", "grown.txt", "docs/history.txt",
                                             "save/fresh.ini"}))
      << text;
  const Manifest newer = LoadManifest(folder_ / "new.toml");
  EXPECT_EQ(FieldText(update.header.title), FieldText(newer.header.title));
  EXPECT_EQ(FieldText(update.header.information), FieldText(newer.header.information));
  EXPECT_EQ(FieldText(update.header.defaultInstallDir), FieldText(newer.header.defaultInstallDir));
  ASSERT_EQ(update.header.actions.size(), 1u);
  // NEW's codePage = 932 carries over, so the argument is stored as code page 932 bytes.
  EXPECT_EQ(update.header.actions[0].argument, Cp932("古い"));
  // "4 KiB" is read as 4096 bytes.
  EXPECT_EQ(update.chunkSize, 4096u);
  // entries[3] is docs/history.txt, so its shortcut name is also in code page 932.
  EXPECT_EQ(update.entries[3].shortcutName, Cp932("履歴"));
  EXPECT_TRUE(update.entries[4].keepWhenPresent);
}
}  // namespace
