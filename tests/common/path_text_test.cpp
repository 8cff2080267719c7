// Double-byte-aware path helpers under code pages 932 and 950.
#include "common/path_text.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"

namespace {
const CodePage kSjis = CodePage::ForNumber(932);
const CodePage kBig5 = CodePage::ForNumber(950);
const CodePage kLatin = CodePage::ForNumber(1252);

// Each of the first three checks ends in byte 0x5C. Under kSjis that byte is the second half of a
// character, and under kLatin it is a backslash, so only the code page decides. A forward slash
// also counts as a separator.
TEST(EndsWithSeparator, TrailByte5CIsNotASeparator) {
  const std::string so = Cp932("ソ");  // 0x83 0x5C
  ASSERT_EQ(so, "\x83\x5C");
  EXPECT_FALSE(EndsWithSeparator(kSjis, "C:\\" + so));
  EXPECT_TRUE(EndsWithSeparator(kLatin, "C:\\" + so));  // single-byte page: a backslash
  EXPECT_TRUE(EndsWithSeparator(kSjis, "C:\\" + so + "\\"));
  EXPECT_TRUE(EndsWithSeparator(kSjis, "a/"));
  // An empty path has no last character, so it never ends with a separator.
  EXPECT_FALSE(EndsWithSeparator(kSjis, ""));
  const std::string gong = Cp950("功");  // 0xA5 0x5C
  ASSERT_EQ(gong, "\xA5\x5C");
  EXPECT_FALSE(EndsWithSeparator(kBig5, "D:\\" + gong));
}

TEST(EnsureTrailingSeparator, AppendsOnceAndTurnsSlashes) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "\\"},
      {"D:/App", "D:\\App\\"},
      {"D:\\App\\", "D:\\App\\"},
      {"D:/App/", "D:\\App\\"},
      {"C:\\\x83\x5C", "C:\\\x83\x5C\\"},
  };
  // Every case runs under kSjis. Forward slashes turn into backslashes, an existing trailing
  // separator is not doubled, and an empty text becomes a single backslash.
  for (auto& c : cases) {
    std::string text = c.in;
    EnsureTrailingSeparator(kSjis, text);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// The expectations give 60 bytes per line: 61 bytes wrap onto a second line, while thirty two-byte
// characters fill exactly one. Each line feed starts a new line, even a trailing one, so
// "a\r\nb\n" counts 3.
TEST(MeasureTextLines, CountsBytesAndLineFeeds) {
  EXPECT_EQ(MeasureTextLines(""), 1);
  EXPECT_EQ(MeasureTextLines(std::string(60, 'a')), 1);
  EXPECT_EQ(MeasureTextLines(std::string(61, 'a')), 2);
  std::string thirtyWide;
  for (int i = 0; i < 30; ++i) thirtyWide += Cp932("あ");
  EXPECT_EQ(MeasureTextLines(thirtyWide), 1);
  EXPECT_EQ(MeasureTextLines(thirtyWide + "x"), 2);
  EXPECT_EQ(MeasureTextLines("a\nb"), 2);
  EXPECT_EQ(MeasureTextLines("a\r\nb\n"), 3);
}

// The drive is only a letter and its colon, and the directory keeps both its leading and trailing
// separators. The extension starts at the last dot of the final component, so a dot in a directory
// name is ignored. In the last case the 0x5C trail byte stays inside the base name.
TEST(SplitPath, BehavesLikeTheRuntimeSplit) {
  struct Case {
    std::string path, drive, dir, base, ext;
  } cases[] = {
      {"C:\\Game\\Data\\file.bin", "C:", "\\Game\\Data\\", "file", ".bin"},
      {"D:\\App", "D:", "\\", "App", ""},
      {"D:/App/", "D:", "/App/", "", ""},
      {"\\\\server\\share\\a.b.c", "", "\\\\server\\share\\", "a.b", ".c"},
      {"dir.x\\name", "", "dir.x\\", "name", ""},
      {"", "", "", "", ""},
      {"C:\\\x83\x5C.txt", "C:", "\\", "\x83\x5C", ".txt"},
  };
  for (auto& c : cases) {
    PathParts p = SplitPath(kSjis, c.path);
    EXPECT_EQ(p.drive, c.drive) << c.path;
    EXPECT_EQ(p.directory, c.dir) << c.path;
    EXPECT_EQ(p.baseName, c.base) << c.path;
    EXPECT_EQ(p.extension, c.ext) << c.path;
  }
}

TEST(EqualsIgnoreCase, FoldsAsciiOnly) {
  EXPECT_TRUE(EqualsIgnoreCase(kSjis, "app.exe", "APP.EXE"));
  EXPECT_FALSE(EqualsIgnoreCase(kSjis, "app.exe", "APP.EX"));
  // 0x83 0x61 and 0x83 0x41 are different characters: the trail byte is not folded.
  EXPECT_FALSE(EqualsIgnoreCase(kSjis, "\x83\x61", "\x83\x41"));
  // Under the single-byte page, 0x61 and 0x41 are plain letters, so they fold and the texts match.
  EXPECT_TRUE(EqualsIgnoreCase(kLatin, "\x83\x61", "\x83\x41"));
}
}  // namespace
