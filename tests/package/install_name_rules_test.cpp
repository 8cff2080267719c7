// The rule shared by the installer's validation and pack: which component is
// refused and why, and where a name splits into components, in a double-byte
// code page and a single-byte one.
#include "package/install_name_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/test_text.h"

namespace {
const CodePage kSjis = CodePage::ForNumber(932);
const CodePage kLatin = CodePage::ForNumber(1252);

struct ComponentCase {
  std::string component;
  NameComponentFault sjis;
  NameComponentFault latin;
};

TEST(CheckNameComponent, SaysWhyAComponentIsRefused) {
  using enum NameComponentFault;
  const std::vector<ComponentCase> cases = {
      {"", Empty, Empty},
      {".", OnlyDotsAndBlanks, OnlyDotsAndBlanks},
      {"..", OnlyDotsAndBlanks, OnlyDotsAndBlanks},
      {"... ", OnlyDotsAndBlanks, OnlyDotsAndBlanks},
      {" ", OnlyDotsAndBlanks, OnlyDotsAndBlanks},
      {"C:", HoldsColon, HoldsColon},
      {"a:stream", HoldsColon, HoldsColon},
      {". :", HoldsColon, HoldsColon},
      {"a..", None, None},
      {".hidden", None, None},
      {"a b", None, None},
      // A lead byte takes the next byte with it, whatever that byte is.
      {"\x83:", None, HoldsColon},
      {"\x83.", None, None},
      {Cp932("ソ"), None, None},  // 0x83 0x5C: the separator question is not this function's
  };
  for (const ComponentCase& c : cases) {
    EXPECT_EQ(CheckNameComponent(kSjis, c.component), c.sjis) << c.component;
    EXPECT_EQ(CheckNameComponent(kLatin, c.component), c.latin) << c.component;
  }
}

std::vector<std::string> Components(const CodePage& page, std::string_view name) {
  std::vector<std::string> components;
  ForEachNameComponent(page, name, [&](std::string_view c) { components.emplace_back(c); });
  return components;
}

TEST(ForEachNameComponent, SplitsAtSingleByteSeparatorsOnly) {
  using List = std::vector<std::string>;
  EXPECT_EQ(Components(kSjis, "a\\b/c"), (List{"a", "b", "c"}));
  EXPECT_EQ(Components(kSjis, ""), (List{""}));
  EXPECT_EQ(Components(kSjis, "\\a"), (List{"", "a"}));
  EXPECT_EQ(Components(kSjis, "a\\\\b\\"), (List{"a", "", "b", ""}));

  const std::string hyo = Cp932("表");  // 0x95 0x5C
  EXPECT_EQ(Components(kSjis, hyo + "\\x"), (List{hyo, "x"}));
  EXPECT_EQ(Components(kLatin, hyo + "\\x"), (List{"\x95", "", "x"}));
}

// StaysInsideFolder walks a name once; it must judge as the split and the
// component check do together, which is what pack relies on.
TEST(StaysInsideFolder, AcceptsExactlyWhenEveryComponentIsAcceptable) {
  const std::string hyo = Cp932("表");
  const std::string names[] = {"a\\b",       "a\\\\b",  "\\a",   "a\\",       "a\\..\\b",
                               "a\\. .\\b",  "a:b\\c",  "\x83:", "\x83.\\.",  hyo + "..",
                               hyo + "\\..", "." + hyo, "a/ /b", "ok/x..y/z", ""};
  for (const CodePage* page : {&kSjis, &kLatin}) {
    for (const std::string& name : names) {
      bool everyComponent = true;
      ForEachNameComponent(*page, name, [&](std::string_view component) {
        everyComponent = everyComponent && CheckNameComponent(*page, component) == NameComponentFault::None;
      });
      EXPECT_EQ(StaysInsideFolder(*page, name), everyComponent) << name << " in " << page->Number();
    }
  }
}

}  // namespace
