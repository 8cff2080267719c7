// Registry paths, value reads and subtree searches against the fake registry.
#include "target/registry_search.h"

#include <gtest/gtest.h>

#include "fakes/fake_registry.h"
#include "fakes/test_text.h"
#include "platform/win32_codes.h"
#include "target/registry_path.h"
#include "target/registry_value.h"

namespace {
// Code page 932 is passed to every path and search call so that a double-byte character whose
// second byte equals a backslash stays whole instead of being split as a separator.
const CodePage kSjis = CodePage::ForNumber(932);
// Full path with the root name, as callers pass it to the search functions.
const std::string kUninstall = "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The same path without the root name, as the fake registry addresses a key under a root handle.
const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Cases show that a trailing backslash is ignored and a forward slash also separates, that a root
// alone has an empty last component, and that "ソ" is never cut at its 0x5C byte: the last
// component of "...\ソ\ソx" is "ソx", not "x".
TEST(RegistryPath, Components) {
  const std::string so = Cp932("ソ");  // trail byte 0x5C
  struct Case {
    std::string path, first, last;
  } cases[] = {
      {"HKEY_LOCAL_MACHINE\\Software\\App", "HKEY_LOCAL_MACHINE", "App"},
      {"HKEY_LOCAL_MACHINE\\Software\\App\\", "HKEY_LOCAL_MACHINE", "App"},
      {"HKEY_LOCAL_MACHINE/Software/App", "HKEY_LOCAL_MACHINE", "App"},
      {"HKEY_USERS", "HKEY_USERS", ""},
      {"HKEY_USERS\\", "HKEY_USERS", ""},
      {"", "", ""},
      {"HKEY_CURRENT_USER\\" + so + "\\" + so + "x", "HKEY_CURRENT_USER", so + "x"},
      {so + "\\A", so, "A"},
  };
  // Both functions run on every case, and the path is streamed so a failure names its input.
  for (const auto& c : cases) {
    EXPECT_EQ(FirstPathComponent(kSjis, c.path), c.first) << c.path;
    EXPECT_EQ(LastPathComponent(kSjis, c.path), c.last) << c.path;
  }
}

// Root names match ignoring case and must end at a backslash, a slash or the end of the text, so
// the abbreviation "HKLM" and the longer "HKEY_LOCAL_MACHINEX" both give handle 0, as does the
// empty path.
TEST(RegistryPath, RootKeys) {
  struct Case {
    std::string path;
    uint32_t handle;
  } cases[] = {
      {"HKEY_CLASSES_ROOT\\x", reg::kClassesRoot},
      {"hkey_local_machine\\Software", reg::kLocalMachine},
      {"HKEY_CURRENT_USER", reg::kCurrentUser},
      {"HKEY_PERFORMANCE_NLSTEXT\\", reg::kPerformanceNlsText},
      {"HKEY_CURRENT_CONFIG/System", reg::kCurrentConfig},
      {"HKEY_DYN_DATA\\x", reg::kDynData},
      {"HKLM\\Software", 0},
      {"HKEY_LOCAL_MACHINEX\\Software", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRootKey(kSjis, c.path).handle, c.handle) << c.path;
  // The returned text is the root as written plus a backslash, with a slash separator turned into
  // one: "hkey_users/x" gives "hkey_users\".
  EXPECT_EQ(ParseRootKey(kSjis, "hkey_users/x").text, "hkey_users\\");
}

// Each test gets a fresh tree: "Note" on the root, two matching values on Game, a subkey of Parts
// whose name equals the searched text, a REG_EXPAND_SZ DisplayName on Expanded, and Other as the
// last sibling.
class RegistrySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    registry.Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall]
"Note"="Game Deluxe"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Game]
"Size"=dword:00000010
"DisplayName"="GAME deluxe"
"Also"="Game Deluxe"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Game\Parts]

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Game\Parts\Game Deluxe]
"DisplayName"="Game Deluxe"

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Expanded]
"DisplayName"=hex(2):47,61,6d,65,20,44,65,6c,75,78,65,00

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Other]
"DisplayName"="Other"
)");
  }

  // Seeding the vector with "earlier" checks that the search appends instead of clearing, and that
  // its count is the size of the whole vector, seed included, not just the new matches; the seed
  // is then removed.
  std::vector<std::string> Search(const std::string& root, const std::string& text) {
    std::vector<std::string> results{"earlier"};
    const std::size_t count = SearchRegistryTree(registry, kSjis, root, text, results);
    EXPECT_EQ(count, results.size());
    EXPECT_EQ(results.front(), "earlier");
    results.erase(results.begin());
    return results;
  }

  FakeRegistry registry;
};

// With true the walk is depth-first, each key before its subkeys in load order, and the root
// itself is not listed; a trailing backslash on the root is accepted. With false only the three
// direct children appear.
TEST_F(RegistrySearch, ListsEveryKeyBeforeItsSubkeysInEnumerationOrder) {
  std::vector<std::string> list;
  ListSubkeys(registry, kSjis, kUninstall + "\\", list, true);
  const std::vector<std::string> expected = {kUninstall + "\\Game", kUninstall + "\\Game\\Parts",
                                             kUninstall + "\\Game\\Parts\\Game Deluxe", kUninstall + "\\Expanded",
                                             kUninstall + "\\Other"};
  EXPECT_EQ(list, expected);

  std::vector<std::string> direct;
  ListSubkeys(registry, kSjis, kUninstall, direct, false);
  EXPECT_EQ(direct,
            (std::vector<std::string>{kUninstall + "\\Game", kUninstall + "\\Expanded", kUninstall + "\\Other"}));
}

TEST_F(RegistrySearch, ResultsInTreeOrderValueMatchBeforeNameMatch) {
  // The root's own value first; then key by key, a value match (with trailing
  // backslash) before a name match (without); a REG_EXPAND_SZ never matches.
  const std::vector<std::string> expected = {
      kUninstall + "\\",
      kUninstall + "\\Game\\",
      kUninstall + "\\Game\\Parts\\Game Deluxe\\",
      kUninstall + "\\Game\\Parts\\Game Deluxe",
  };
  // Matching is on the whole text, ignoring case. Game appears once even though two of its values
  // match, Parts has no values, and the key named "Game Deluxe" appears twice: once with a
  // backslash for its value and once without for its name.
  EXPECT_EQ(Search(kUninstall, "game DELUXE"), expected);
  // A lower-case root name and a trailing backslash give the same four results.
  EXPECT_EQ(Search("hkey_local_machine\\" + kUninstallKey + "\\", "game DELUXE").size(), expected.size());
}

TEST_F(RegistrySearch, UnknownRootOrMissingKeyFindsNothing) {
  // "HKLM" is not a root name, so the search starts nowhere.
  EXPECT_TRUE(Search("HKLM\\" + kUninstallKey, "Game Deluxe").empty());
  EXPECT_TRUE(Search(kUninstall + "\\Missing", "Game Deluxe").empty());
  EXPECT_TRUE(Search(kUninstall, "Nothing such").empty());
}

// Other has no subkeys, so a value match yields just its own path with a backslash. Its name
// "Other" is not searched as a match for the root itself.
TEST_F(RegistrySearch, RootWithoutSubkeysGivesOnlyItselfOnAValueMatch) {
  EXPECT_EQ(Search(kUninstall + "\\Other", "other"), std::vector<std::string>{kUninstall + "\\Other\\"});
  EXPECT_TRUE(Search(kUninstall + "\\Other", "Game").empty());
}

// Access 0 makes Game unopenable, so neither its values nor Parts and "Game Deluxe" below it are
// reported; only the root's own "Note" remains.
TEST_F(RegistrySearch, UnreadableKeyIsSkippedWithEverythingBelowIt) {
  registry.RestrictAccess(reg::kLocalMachine, kUninstallKey + "\\Game", 0);
  EXPECT_EQ(Search(kUninstall, "Game Deluxe"), std::vector<std::string>{kUninstall + "\\"});
}

// Enumerating Game's subkeys fails with 1018, but Other, a later sibling under the root, is still
// reported, value match before name match.
TEST_F(RegistrySearch, FailingEnumerationEndsTheWalk) {
  constexpr uint32_t kErrorKeyDeleted = 1018;
  registry.FailEnumeration(reg::kLocalMachine, kUninstallKey + "\\Game", kErrorKeyDeleted);
  EXPECT_EQ(Search(kUninstall, "Other"), (std::vector<std::string>{kUninstall + "\\Other\\", kUninstall + "\\Other"}));
}

TEST_F(RegistrySearch, TextsLongerThanTheBuffersNeverMatch) {
  // 511 characters and the NUL fill the 512-character name buffer and the
  // 512-byte data buffer; 512 characters are too long for either.
  const std::string fitting(511, 'n');
  const std::string tooLong(512, 'n');
  const std::string fittingText(511, 'd');
  const std::string tooLongText(512, 'd');
  // The key named with 511 characters holds a 511-byte value, so one key is checked against both
  // name and data limits.
  registry.SetString(reg::kLocalMachine, kUninstallKey + "\\Long\\" + fitting, "V", fittingText);
  registry.SetString(reg::kLocalMachine, kUninstallKey + "\\Long\\" + tooLong, "V", "y");
  // A value of 512 characters plus its NUL is too large for the 512-byte data buffer.
  registry.SetString(reg::kLocalMachine, kUninstallKey + "\\Long", "V", tooLongText);
  // A value whose name is 512 characters long sits before "After" on the same key, to show that
  // the walk carries on past it.
  registry.SetString(reg::kLocalMachine, kUninstallKey + "\\Long", tooLong, "x");
  registry.SetString(reg::kLocalMachine, kUninstallKey + "\\Long", "After", "x");
  registry.SetString(reg::kLocalMachine, kUninstallKey + "\\Long\\Later", "V", "y");

  // The 511-character name matches as a key name, without a backslash; its value holds only "d"s.
  EXPECT_EQ(Search(kUninstall, fitting), std::vector<std::string>{kUninstall + "\\Long\\" + fitting});
  EXPECT_TRUE(Search(kUninstall, tooLong).empty());
  // The 511-character data match as a value of that same key, so the result ends in a backslash.
  EXPECT_EQ(Search(kUninstall, fittingText), std::vector<std::string>{kUninstall + "\\Long\\" + fitting + "\\"});
  EXPECT_TRUE(Search(kUninstall, tooLongText).empty());
  // The value with the long name is skipped, the key with the long name is not
  // listed, and neither stops the walk of what follows.
  EXPECT_EQ(Search(kUninstall, "x"), std::vector<std::string>{kUninstall + "\\Long\\"});
  // "y" sits on both long-named keys. Only Later is reported, because the key whose name is too
  // long is never listed.
  EXPECT_EQ(Search(kUninstall, "y"), std::vector<std::string>{kUninstall + "\\Long\\Later\\"});
}

TEST(RegistrySearchJapanese, KeyNamesWithTrailByte5C) {
  // The fake registry is built with code page 932 so key names are split the same way the search
  // splits them.
  FakeRegistry registry(kSjis);
  registry.Load(R"(REGEDIT4

[HKEY_LOCAL_MACHINE\Software\ソフト会社\表示]
"DisplayName"="ゲーム"

[HKEY_LOCAL_MACHINE\Software\ソフト会社\表示\ソ]
)",
                932);
  const std::string base = "HKEY_LOCAL_MACHINE\\Software\\" + Cp932("ソフト会社");
  std::vector<std::string> results;
  // The results start empty here, so the returned count 1 equals the single match, the DisplayName
  // under 表示.
  EXPECT_EQ(SearchRegistryTree(registry, kSjis, base, Cp932("ゲーム"), results), 1u);
  EXPECT_EQ(results, std::vector<std::string>{base + "\\" + Cp932("表示") + "\\"});
  results.clear();
  // "ソ" matches only the last key name: neither 表示 nor the search base is taken as ending at the
  // 0x5C byte inside a character.
  EXPECT_EQ(SearchRegistryTree(registry, kSjis, base, Cp932("ソ"), results), 1u);
  EXPECT_EQ(results, std::vector<std::string>{base + "\\" + Cp932("表示") + "\\" + Cp932("ソ")});
}

TEST(RegistryValueRead, TypesAndSizes) {
  FakeRegistry registry;
  registry.Load(R"(REGEDIT4

[HKEY_CURRENT_USER\Software\Values]
"Text"="abc"
"Count"=dword:01020304
"Bytes"=hex:01,02,03
"None"=hex(0):05,06
"List"=hex(7):61,00,62,00,00
"Odd"=hex(4):01,02,03,04,05
)");
  const std::string path = "HKEY_CURRENT_USER\\Software\\Values";
  RegistryValue value;
  // Value names match ignoring case: "text" finds "Text".
  ASSERT_TRUE(ReadValueAt(registry, kSjis, path, "text", value));
  EXPECT_EQ(value.type, reg::kSz);
  // The size of 4 counts the terminating NUL after "abc".
  EXPECT_EQ(value.size, 4u);
  EXPECT_EQ(ValueToText(value), "abc");

  ASSERT_TRUE(ReadValueAt(registry, kSjis, path, "Count", value));
  EXPECT_EQ(value.type, reg::kDword);
  // dword:01020304 is stored least significant byte first.
  EXPECT_EQ(value.data, (std::vector<uint8_t>{4, 3, 2, 1}));

  ASSERT_TRUE(ReadValueAt(registry, kSjis, path, "Bytes", value));
  EXPECT_EQ(value.data.size(), 3u);

  ASSERT_TRUE(ReadValueAt(registry, kSjis, path, "List", value));
  EXPECT_EQ(value.type, reg::kMultiSz);
  // The size covers all 5 bytes of the list, including both terminating NULs.
  EXPECT_EQ(value.size, 5u);

  // REG_NONE exists but carries no data; the previous data are gone.
  ASSERT_TRUE(ReadValueAt(registry, kSjis, path, "None", value));
  EXPECT_EQ(value.type, reg::kNone);
  // The stored size stays 2 even though no data are copied.
  EXPECT_EQ(value.size, 2u);
  EXPECT_TRUE(value.data.empty());

  // A DWORD of five bytes does not fit its 4-byte field.
  EXPECT_FALSE(ReadValueAt(registry, kSjis, path, "Odd", value));
  EXPECT_FALSE(ReadValueAt(registry, kSjis, path, "Missing", value));
  EXPECT_FALSE(ReadValueAt(registry, kSjis, "HKEY_CURRENT_USER\\Software\\Nope", "Text", value));
  // The abbreviation "HKCU" is not a root name, so the read fails.
  EXPECT_FALSE(ReadValueAt(registry, kSjis, "HKCU\\Software\\Values", "Text", value));
}

// Only the root name is split off; the rest is passed to the open call unchanged.
TEST(OpenKeyPath, OpensReadOnlyAndKeepsSlashesInTheSubkeyPath) {
  FakeRegistry registry;
  registry.AddKey(reg::kLocalMachine, "Software\\A/B");
  // "A/B" is one key name here, because a slash after the root is not a separator.
  EXPECT_NE(OpenKeyPath(registry, kSjis, "HKEY_LOCAL_MACHINE\\Software\\A/B"), nullptr);
  EXPECT_EQ(OpenKeyPath(registry, kSjis, "HKEY_LOCAL_MACHINE\\Software\\A\\B"), nullptr);
  // A root alone opens with an empty subkey path.
  EXPECT_NE(OpenKeyPath(registry, kSjis, "HKEY_LOCAL_MACHINE"), nullptr);
  // Every open, including the failed one, asks for read access only.
  for (const auto& open : registry.Opens()) EXPECT_EQ(open.access, reg::kRead);
  EXPECT_EQ(registry.Opens().front().path, "Software\\A/B");
  EXPECT_EQ(registry.Opens().back().path, "");
}
}  // namespace
