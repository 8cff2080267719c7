// Manifests: every kind of refusal names its field (and, where TOML knows it,
// its line), and a valid manifest becomes header fields and entries in the
// package's code page.
#include "tools/pack/manifest.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "pack_fixture.h"
#include "tools/pack/pack_error.h"

namespace {
using namespace pack_test;

constexpr std::string_view kHeader = "[header]\ntitle = \"Update\"\n";
// One entry packed from a.txt, which the fixture writes.
constexpr std::string_view kOneFile = "[[files]]\nsource = \"a.txt\"\n";

// Sources are read relative to the test's temporary folder, and "manifest.toml" is the name that
// messages give.
class ManifestTest : public ::testing::Test {
 protected:
  ManifestTest() {
    WriteText(folder_ / "a.txt", "a");
    WriteText(folder_ / "b.txt", "b");
    WriteText(folder_ / "tree/one.txt", "1");
  }

  Manifest Parse(std::string_view text) { return ParseManifest(text, folder_.Path(), "manifest.toml"); }

  // The error line of a manifest that must be refused.
  std::string Refusal(std::string_view text) {
    try {
      Parse(text);
    } catch (const PackError& error) {
      return error.what();
    }
    return "(accepted)";
  }

  TempFolder folder_;
};

// Every string in expected must be found in the one error line.
struct RefusedCase {
  const char* what;
  std::string manifest;
  std::vector<std::string> expected;  // every one must appear in the error line
};

// The default rest is one file entry, so a case fails only for its header and not for "at least
// one file".
std::string WithHeader(std::string_view header, std::string_view rest = kOneFile) {
  return std::string(header) + std::string(rest);
}

// An entry from the good a.txt under the given name, so that only the name can be refused.
std::string FileNamed(std::string_view name) {
  return "[[files]]\nsource = \"a.txt\"\nname = \"" + std::string(name) + "\"\n";
}

TEST_F(ManifestTest, RefusalsNameTheFieldAndTheProblem) {
  // Each あ is 2 bytes in code page 932: 92 of them make 184 bytes against the title's 182, while
  // the test below fits 91 × 2 = 182 exactly.
  std::string ninetyTwoKana;
  for (int i = 0; i < 92; ++i) ninetyTwoKana += "あ";
  const std::vector<RefusedCase> cases = {
      {"character outside code page 932",
       WithHeader("[header]\ntitle = \"Update 😀\"\n"),
       {"header.title", "'😀'", "U+1F600", "code page 932"}},
      {"Japanese kana in a Traditional Chinese package",
       "codePage = 950\n" + WithHeader("[header]\ntitle = \"更新\"\ninformation = \"ヴ\"\n"),
       {"header.information", "U+30F4", "code page 950"}},
      {"text longer than its field in bytes, though not in characters",
       WithHeader("[header]\ntitle = \"" + ninetyTwoKana + "\"\n"),
       {"manifest.toml:2:", "header.title", "184 bytes", "at most 182 bytes"}},
      {"short field",
       WithHeader("[header]\ntitle = \"U\"\nmakerKeyName = \"ABCDEFGHIJKLMNOPQRSTUV\"\n"),
       {"header.makerKeyName", "22 bytes", "at most 21 bytes"}},
      {"missing source file",
       WithHeader(kHeader, "[[files]]\nsource = \"missing.txt\"\n"),
       {"manifest.toml:4:", "files[0].source", "\"missing.txt\": No such file or directory"}},
      {"absolute name", WithHeader(kHeader, FileNamed("/etc/passwd")), {"files[0].name", "is absolute"}},
      {"drive name", WithHeader(kHeader, FileNamed("C:/Windows/x.dll")), {"files[0].name", "is absolute"}},
      {"name climbing out", WithHeader(kHeader, FileNamed("../x.txt")), {"files[0].name", "climbs out"}},
      {"name climbing out midway", WithHeader(kHeader, FileNamed("data/../../x.txt")), {"files[0].name", "climbs out"}},
      {"yen sign that becomes a backslash",
       WithHeader(kHeader, FileNamed("a¥..¥x.txt")),
       {"files[0].name", "U+00A5", "separator"}},
      {"name outside the code page", WithHeader(kHeader, FileNamed("丟.txt")), {"files[0].name", "U+4E1F"}},
      {"reserved character", WithHeader(kHeader, FileNamed("a|b.txt")), {"files[0].name", "'|'"}},
      {"misspelt header key",
       WithHeader("[header]\ntitle = \"U\"\ntitel = \"V\"\n"),
       {"manifest.toml:3:", "header.titel", "unknown key"}},
      {"code page", "codePage = 1252\n" + WithHeader(kHeader), {"codePage", "932", "950"}},
      {"chunk size too small", "chunkSize = 100\n" + WithHeader(kHeader), {"chunkSize", "between 1 KiB and 64 MiB"}},
      {"chunk size unreadable", "chunkSize = \"2 MB\"\n" + WithHeader(kHeader), {"chunkSize", "2 MiB"}},
      {"compression level", "compression = \"fast\"\n" + WithHeader(kHeader), {"compression", "best"}},
      {"pause beyond a minute", "entryPause = \"61 s\"\n" + WithHeader(kHeader, kOneFile), {"entryPause", "0 to 60 s"}},
      {"pause in an unknown unit",
       "entryPause = \"2 min\"\n" + WithHeader(kHeader, kOneFile),
       {"entryPause", "\"1 s\""}},
      {"negative pause", "entryPause = -1\n" + WithHeader(kHeader, kOneFile), {"entryPause"}},
      {"duplicate name, differing in case",
       WithHeader(kHeader, FileNamed("A.txt") + FileNamed("a.txt")),
       {"files[1]", "already in the package", "files[0]"}},
      {"kept entry with data",
       WithHeader(kHeader, "[[files]]\nname = \"k.ini\"\nsource = \"a.txt\"\nkeepWhenPresent = true\n"),
       {"files[0].source", "carries no data"}},
      {"entry without source", WithHeader(kHeader, "[[files]]\nname = \"k.ini\"\n"), {"files[0].source", "missing"}},
      {"no files", std::string(kHeader), {"files", "at least one file"}},
      {"launch program outside the install folder",
       WithHeader("[header]\ntitle = \"U\"\nlaunchProgram = \"../../evil.exe\"\n"),
       {"header.launchProgram", "climbs out"}},
      {"shortcut deletion outside the desktop",
       WithHeader(kHeader,
                  "[[actions]]\nkeyword = \"A_SCUT_DEL\"\nargument = \"../../Windows/x\"\n" + std::string(kOneFile)),
       {"actions[0].argument", "climbs out of the desktop folder"}},
      {"unknown action",
       WithHeader(kHeader, "[[actions]]\nkeyword = \"A_SCUT_DELETE\"\n" + std::string(kOneFile)),
       {"actions[0].keyword", "A_SCUT_DELETE"}},
      {"line break in a one-line field",
       WithHeader("[header]\ntitle = \"U\"\nuninstallDisplayName = \"a\\nb\"\n"),
       {"header.uninstallDisplayName", "one line"}},
      {"shortcut outside the desktop",
       WithHeader(kHeader, "[[files]]\nsource = \"a.txt\"\nshortcut = \"../x\"\n"),
       {"files[0].shortcut", "climbs out of the desktop folder"}},
      {"folder that is not one",
       WithHeader(kHeader, "[[files]]\nfolder = \"a.txt\"\n"),
       {"files[0].folder", "not a folder"}},
      {"missing header", std::string(kOneFile), {"header", "missing"}},
      {"missing title", WithHeader("[header]\ninformation = \"x\"\n"), {"header.title", "missing"}},
      {"TOML syntax", "codePage = 932\n[header\n", {"manifest.toml:2:"}},
  };
  for (const RefusedCase& c : cases) {
    const std::string line = Refusal(c.manifest);
    for (const std::string& part : c.expected) EXPECT_NE(line.find(part), std::string::npos) << c.what << ": " << line;
    // A refusal must fit on a single line, even when it quotes text from the manifest.
    EXPECT_EQ(line.find('\n'), std::string::npos) << c.what;
  }
}

// No codePage is given, so 932 is expected; texts are converted into it, slashes in names become
// backslashes, and each folder entry's files are placed under its into name.
TEST_F(ManifestTest, TextsAreConvertedAndPlacedInTheirFields) {
  // TOML drops the line break right after an opening """, so information holds two lines; they are
  // expected joined by "\r\n".
  const Manifest manifest = Parse(R"(
chunkSize = "512 KiB"
compression = "best"
[header]
title = "更新プログラム"
information = """
一行目
二行目"""
launchProgram = "bin/表示.exe"
launchArguments = " -x"
makerKeyName = "Maker"
productKeyName = "Product"
editionKeyName = "Expansion"
requiresEdition = true
targetExeNames = ["a.exe", "b.exe"]
uninstallDisplayName = "ゲーム"
defaultInstallDir = "CSIDL_PROGRAM_FILES\\Maker"
[[actions]]
keyword = "A_SCUT_DEL"
argument = "古い/説明"
[[actions]]
keyword = "A_UPDATEZB_INFO"
[[files]]
folder = "tree"
into = "データ"
[[files]]
source = "b.txt"
name = "docs/読んでね.txt"
shortcut = "説明"
skipData = true
[[files]]
name = "save/options.ini"
keepWhenPresent = true
)");
  EXPECT_EQ(manifest.codePage, 932u);
  // "512 KiB" is 512 × 1024 = 524288 bytes.
  EXPECT_EQ(manifest.chunkSize, 512u * 1024);
  EXPECT_EQ(manifest.compression, CompressionLevel::Best);
  const PackageHeader& h = manifest.header;
  EXPECT_EQ(FieldText(h.title), Cp932("更新プログラム"));
  EXPECT_EQ(FieldText(h.information), Cp932("一行目\r\n二行目"));
  EXPECT_EQ(FieldText(h.launchProgram), Cp932("bin\\表示.exe"));
  EXPECT_EQ(FieldText(h.launchArguments), " -x");
  EXPECT_EQ(FieldText(h.makerKeyName), "Maker");
  EXPECT_EQ(FieldText(h.productKeyName), "Product");
  EXPECT_EQ(FieldText(h.editionKeyName), "Expansion");
  EXPECT_EQ(h.requiresEdition, 1u);
  // The list of program names is stored as one text, joined by single spaces.
  EXPECT_EQ(FieldText(h.targetExeNames), "a.exe b.exe");
  EXPECT_EQ(FieldText(h.uninstallDisplayName), Cp932("ゲーム"));
  // "\\\\" in TOML is one backslash, and this field is kept as written.
  EXPECT_EQ(FieldText(h.defaultInstallDir), "CSIDL_PROGRAM_FILES\\Maker");
  ASSERT_EQ(h.actions.size(), 2u);
  EXPECT_EQ(h.actions[0].argument, Cp932("古い\\説明"));
  EXPECT_EQ(h.actions[1].keyword, "A_UPDATEZB_INFO");

  ASSERT_EQ(manifest.entries.size(), 3u);
  // The folder entry from "tree" gives one.txt, the file the fixture writes, under the into name.
  EXPECT_EQ(manifest.entries[0].name, Cp932("データ\\one.txt"));
  EXPECT_EQ(manifest.entries[0].flags, 0u);
  EXPECT_EQ(manifest.entries[1].name, Cp932("docs\\読んでね.txt"));
  EXPECT_EQ(manifest.entries[1].shortcutName, Cp932("説明"));
  // shortcut and skipData each set their own flag bit, while the folder entry above, with neither,
  // has flags 0.
  EXPECT_EQ(manifest.entries[1].flags, ENTRY_MAKE_SHORTCUT | ENTRY_SKIP_DATA);
  EXPECT_TRUE(manifest.entries[2].keepWhenPresent);
  // An entry kept when present names no source, since it carries no data.
  EXPECT_TRUE(manifest.entries[2].source.empty());
}

TEST_F(ManifestTest, ATextMayFillItsFieldToTheLastByte) {
  std::string ninetyOneKana;
  for (int i = 0; i < 91; ++i) ninetyOneKana += "あ";
  const Manifest manifest = Parse(WithHeader("[header]\ntitle = \"" + ninetyOneKana + "\"\n"));
  EXPECT_EQ(FieldText(manifest.header.title).size(), 182u);
}

// Names sort by their bytes: 'a' (0x61), 'b' (0x62), 'o' (0x6F), then 表 with lead byte 0x95; its
// trail byte 0x5C does not split the name into another folder.
TEST_F(ManifestTest, AFolderIsTakenWholeInByteOrderOfItsPaths) {
  WriteText(folder_ / "tree/b/2.txt", "2");
  WriteText(folder_ / "tree/a.txt", "a");
  WriteText(folder_ / "tree/表/x.txt", "x");  // 0x95 0x5C in code page 932
  const Manifest manifest = Parse(WithHeader(kHeader, "[[files]]\nfolder = \"tree\"\n"));
  std::vector<std::string> names;
  for (const ManifestEntry& entry : manifest.entries) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b\\2.txt", "one.txt", Cp932("表\\x.txt")}));
}

TEST_F(ManifestTest, TraditionalChinesePackagesUseCodePage950) {
  const Manifest manifest =
      Parse("codePage = 950\n" + WithHeader("[header]\ntitle = \"資料更新\"\n", FileNamed("許可/說明.txt")));
  // With codePage 950, texts are converted to that code page instead of 932.
  EXPECT_EQ(FieldText(manifest.header.title), Cp950("資料更新"));
  // 許 is 0xB3 0x5C in Big5: its trail byte stays inside the one component.
  EXPECT_EQ(manifest.entries[0].name, Cp950("許可\\說明.txt"));
}
// An unset pause gives no value and no extra action; any set value, even 0, adds A_ENTRY_PAUSE
// after the manifest's own actions, with its milliseconds as decimal text: "2 s" gives "2000", and
// a bare number is taken as milliseconds.
TEST_F(ManifestTest, ThePauseIsWrittenAsTheLastActionOnlyWhenSet) {
  const struct {
    const char* setting;
    std::optional<uint32_t> expected;
  } cases[] = {{"", std::nullopt},
               {"entryPause = 0\n", 0u},
               {"entryPause = 250\n", 250u},
               {"entryPause = \"250 ms\"\n", 250u},
               {"entryPause = \"2 s\"\n", 2000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    const Manifest manifest =
        Parse(std::string(c.setting) +
              WithHeader(kHeader, "[[actions]]\nkeyword = \"A_UPDATEZB_INFO\"\n" + std::string(kOneFile)));
    EXPECT_EQ(manifest.entryPauseMs, c.expected);
    const std::vector<ActionPair>& actions = manifest.header.actions;
    // ASSERT stops this case before front and back could read past a shorter list.
    ASSERT_EQ(actions.size(), c.expected ? 2u : 1u);
    EXPECT_EQ(actions.front().keyword, "A_UPDATEZB_INFO");
    if (c.expected) {
      EXPECT_EQ(actions.back().keyword, "A_ENTRY_PAUSE");
      EXPECT_EQ(actions.back().argument, std::to_string(*c.expected));
    }
  }
}

}  // namespace
