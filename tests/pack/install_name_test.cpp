// What pack says about an install name it refuses: each rule with the exact
// words a publisher reads, so that sharing the installer's rule with the
// reader cannot change them unnoticed.
#include <gtest/gtest.h>

#include <string>

#include "fakes/test_text.h"
#include "tools/pack/install_name.h"

namespace {

// A UTF-8 install name and the exact problem text it must give.
struct RefusedName {
  std::string utf8;
  std::string problem;
};

// Each name is packed for code page 932, and both the wording and the empty name are checked, so a
// refused name never comes out usable; 260 ASCII letters are 260 bytes, one past the limit of 259.
TEST(InstallNameTest, EachRefusalHasItsOwnWords) {
  const std::string tooLong(260, 'a');
  const std::vector<RefusedName> cases = {
      {"", "is empty"},
      {"/etc/x", "is absolute; names are relative to the install folder"},
      {"\\x", "is absolute; names are relative to the install folder"},
      {"C:x", "is absolute; names are relative to the install folder"},
      {"a//b", "has an empty folder name (a doubled or trailing separator)"},
      {"a/", "has an empty folder name (a doubled or trailing separator)"},
      {"a/../b", "climbs out of the install folder"},
      {"..", "climbs out of the install folder"},
      {"./a", "uses '.' as a folder name"},
      {"a/.../b", "has a name ending in a dot or blank, which Windows drops"},
      {". ./b", "has a name ending in a dot or blank, which Windows drops"},
      {" ", "has a name ending in a dot or blank, which Windows drops"},
      {"a./b", "has a name ending in a dot or blank, which Windows drops"},
      {"ab:c", "contains ':', which Windows file names cannot hold"},
      {"a\x01:b", "contains a control character"},
      {"a|b:c", "contains '|', which Windows file names cannot hold"},
      {"data/Con.txt", "uses the device name Con.txt as a file name"},
      {"lpt1", "uses the device name lpt1 as a file name"},
      {"a¥..¥x", "has the character '¥' (U+00A5), which turns into a separator or reserved character in code page 932"},
      {"丟.txt", "has the character '丟' (U+4E1F), which code page 932 cannot represent"},
      {tooLong, "is 260 bytes in code page 932; an install name holds at most 259"},
  };
  for (const RefusedName& c : cases) {
    const PackageName name = PackageNameFromUtf8(c.utf8, 932);
    EXPECT_EQ(name.problem, c.problem) << c.utf8;
    EXPECT_EQ(name.name, "") << c.utf8;
  }
  // The third argument names the folder that the "climbs out" wording refers to.
  EXPECT_EQ(PackageNameFromUtf8("../x", 932, "desktop folder").problem, "climbs out of the desktop folder");
}

TEST(InstallNameTest, NamesTheInstallerTakesArePackedAndExtracted) {
  // Dots inside or at the start of a name, and names only like device names, such as COM0 or
  // CONSOLE.txt, must pass both the packing and the extraction check.
  for (const std::string utf8 : {"a..b.txt", ".hidden", "..x/y", "x..y/z.txt", "COM0", "CONSOLE.txt"}) {
    const PackageName name = PackageNameFromUtf8(utf8, 932);
    EXPECT_EQ(name.problem, "") << utf8;
    // Extraction takes the packed name, in the package's code page, and must find nothing to
    // refuse in it.
    EXPECT_EQ(DiskNameFromPackageName(name.name, 932).problem, "") << utf8;
  }
}

TEST(InstallNameTest, ExtractionRefusesWhatTheInstallerRefuses) {
  // Names already in package form: empty, rooted, with a drive or colon, with doubled or trailing
  // backslashes, with "." or "..", or with a part ending in a blank; each gets the same one
  // problem text.
  for (const std::string name : {"", "\\x", "C:x", "a:b", "a\\\\b", "a\\", "..", "a\\..\\b", ".", "a\\ .\\b"}) {
    EXPECT_EQ(DiskNameFromPackageName(name, 932).problem, "would leave the folder it is written to") << name;
  }
  EXPECT_EQ(DiskNameFromPackageName(Cp932("ソ.."), 932).problem, "") << "the trail byte 0x5C is no separator";
}

}  // namespace
