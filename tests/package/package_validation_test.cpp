// Names that would leave the install or desktop folder, and data areas that
// the file does not hold.
#include "package/package_validation.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"

namespace {
// Code page 932 is double-byte, where a trail byte can equal 0x5C, the backslash. Under
// single-byte 1252 those same bytes read as separate characters.
const CodePage kSjis = CodePage::ForNumber(932);
const CodePage kLatin = CodePage::ForNumber(1252);

// Accepted names hold only relative components. "a..b", "..x" and "x.." pass because no component
// is just dots. Refused are an empty name, a leading separator, a drive (with or without a
// backslash), a colon as in "a:stream", "." or ".." components, components of only dots and spaces
// ("... ", ". ."), doubled separators and a trailing separator.
TEST(StaysInsideFolder, RefusesRootsDrivesServersAndParents) {
  const char* accepted[] = {"a.txt", "data\\file.bin", "data/sub/file.bin", "a..b.txt", ".hidden", "..x\\y", "x.."};
  for (const char* path : accepted) EXPECT_TRUE(StaysInsideFolder(kSjis, path)) << path;

  const char* refused[] = {"",       "\\a",      "/a",       "\\\\server\\share\\a",
                           "C:\\a",  "C:a",      "a:stream", "..",
                           "..\\a",  "a\\..\\b", "a/../b",   "a\\..",
                           ".",      "a\\.\\b",  "... ",     ". .\\a",
                           "a\\\\b", "a\\"};
  for (const char* path : refused) EXPECT_FALSE(StaysInsideFolder(kSjis, path)) << path;
}

// Under 932 the 0x5C of "ソ" belongs to the character, so neither a trailing separator nor a ".."
// component arises. Under 1252 the same bytes end in a backslash, and adding ".." makes a parent
// component.
TEST(StaysInsideFolder, TrailByte5CIsNotASeparator) {
  const std::string so = Cp932("ソ");  // 0x83 0x5C
  ASSERT_EQ(so, "\x83\x5C");
  EXPECT_TRUE(StaysInsideFolder(kSjis, so));
  EXPECT_TRUE(StaysInsideFolder(kSjis, Cp932("ソフト\\ソ.txt")));
  EXPECT_FALSE(StaysInsideFolder(kLatin, so));  // single-byte: a trailing backslash
  // Read byte by byte, "ソ.." would end in a ".." component.
  EXPECT_TRUE(StaysInsideFolder(kSjis, so + ".."));
  EXPECT_FALSE(StaysInsideFolder(kLatin, so + ".."));
}

// A shortcut name is checked only when the flags include ENTRY_MAKE_SHORTCUT; an empty one passes,
// as does one with forward slashes. File names are checked for every entry: the second entry
// "..\\b" makes the whole list fail.
TEST(HasSafeNames, ChecksOnlyShortcutsThatWillBeMadeOrDeleted) {
  auto entry = [](std::string name, std::string shortcut, uint32_t flags) {
    FileEntry e;
    e.name = std::move(name);
    e.shortcutName = std::move(shortcut);
    e.flags = flags;
    return e;
  };
  auto withAction = [](std::string keyword, std::string argument) {
    PackageHeader header;
    header.actions.push_back({std::move(keyword), std::move(argument)});
    return header;
  };
  const PackageHeader none;
  EXPECT_TRUE(HasSafeNames(kSjis, none, {entry("a.exe", "..\\x", 0)}));  // no shortcut is made
  EXPECT_FALSE(HasSafeNames(kSjis, none, {entry("a.exe", "..\\x", ENTRY_MAKE_SHORTCUT)}));
  EXPECT_TRUE(HasSafeNames(kSjis, none, {entry("a.exe", "", ENTRY_MAKE_SHORTCUT)}));
  EXPECT_TRUE(HasSafeNames(kSjis, none, {entry("a.exe", "Tools/Editor", ENTRY_MAKE_SHORTCUT)}));
  EXPECT_FALSE(HasSafeNames(kSjis, none, {entry("a.exe", "", 0), entry("..\\b", "", 0)}));

  // The argument of an A_SCUT_DEL pair is checked, with the keyword matched case-sensitively, and
  // an empty argument passes. An A_UPDATEZB_INFO argument is not checked here.
  EXPECT_FALSE(HasSafeNames(kSjis, withAction("A_SCUT_DEL", "C:\\x"), {}));
  EXPECT_TRUE(HasSafeNames(kSjis, withAction("A_SCUT_DEL", ""), {}));
  EXPECT_TRUE(HasSafeNames(kSjis, withAction("a_scut_del", "C:\\x"), {}));  // not a keyword: ignored
  EXPECT_TRUE(HasSafeNames(kSjis, withAction("A_UPDATEZB_INFO", "..\\x"), {}));
}

// The data must fit between the data start and the file size: 100 + 10 + 20 + 5 = 135, so a size
// of 135 fits and 134 does not. An empty entry list fits exactly at the start.
TEST(DataAreaFits, SumOfStoredSizesFromDataStart) {
  auto entryWithChunks = [](std::vector<uint32_t> storedSizes) {
    FileEntry e;
    for (uint32_t s : storedSizes) e.chunks.push_back({s, s});
    return e;
  };
  const std::vector<FileEntry> entries = {entryWithChunks({10, 20}), entryWithChunks({}), entryWithChunks({5})};
  EXPECT_TRUE(DataAreaFits(entries, 100, 135));
  EXPECT_FALSE(DataAreaFits(entries, 100, 134));
  EXPECT_TRUE(DataAreaFits({}, 100, 100));
  // A start of 0xFFFFFFFF plus three chunks of 0xFFFFFFFF needs 4 × 0xFFFFFFFF bytes, so the sum
  // must not wrap at 32 bits. A size of 3 × 0xFFFFFFFF is one chunk short.
  const std::vector<FileEntry> huge = {entryWithChunks({0xFFFFFFFF, 0xFFFFFFFF}), entryWithChunks({0xFFFFFFFF})};
  EXPECT_FALSE(DataAreaFits(huge, 0xFFFFFFFF, 0xFFFFFFFFull * 3));
  EXPECT_TRUE(DataAreaFits(huge, 0xFFFFFFFF, 0xFFFFFFFFull * 4));
}
}  // namespace
