// Texts and names between UTF-8 and code pages 932 and 950: names whose
// double-byte characters end in 0x5C stay one component both ways, bytes that
// do not decode are shown escaped, and the reader's messages come out in the
// language of the package's code page.
#include <gtest/gtest.h>

#include "fakes/test_text.h"
#include "messages/message_ids.h"
#include "tools/pack/display_text.h"
#include "tools/pack/install_name.h"
#include "tools/pack/message_texts.h"

namespace {

struct NameCase {
  unsigned codePage;
  std::string utf8;                     // as a publisher writes it
  std::string packageName;              // as the package holds it
  std::vector<std::string> components;  // as extraction writes it
};

TEST(CodePageTextTest, NamesWithTrailBytes0x5CSurviveBothWays) {
  const std::vector<NameCase> cases = {
      // 表 = 0x95 0x5C, ソ = 0x83 0x5C, 能 = 0x94 0x5C in code page 932.
      {932, "表示/ソフト/能力.txt", Cp932("表示\\ソフト\\能力.txt"), {"表示", "ソフト", "能力.txt"}},
      {932, "ソ", Cp932("ソ"), {"ソ"}},
      // 許 = 0xB3 0x5C, 功 = 0xA5 0x5C, 蓋 = 0xBB 0x5C in code page 950.
      {950, "許功蓋\\說明.txt", Cp950("許功蓋\\說明.txt"), {"許功蓋", "說明.txt"}},
      {950, "資料/許", Cp950("資料\\許"), {"資料", "許"}},
  };
  for (const NameCase& c : cases) {
    const PackageName name = PackageNameFromUtf8(c.utf8, c.codePage);
    EXPECT_EQ(name.problem, "") << c.utf8;
    EXPECT_EQ(name.name, c.packageName) << c.utf8;
    const DiskName disk = DiskNameFromPackageName(name.name, c.codePage);
    EXPECT_EQ(disk.problem, "") << c.utf8;
    EXPECT_EQ(disk.components, c.components) << c.utf8;
  }
}

TEST(CodePageTextTest, ExtractionRefusesNamesThatLeaveTheFolder) {
  for (const std::string name : {"..\\x", "a\\..\\..\\x", "\\x", "C:x", "a\\\\b", "a\\. .\\b", ""}) {
    EXPECT_NE(DiskNameFromPackageName(name, 932).problem, "") << name;
  }
  // The trail byte 0x5C of 表 is no separator: "表.." is one component, not "..".
  EXPECT_EQ(DiskNameFromPackageName(Cp932("表..\\x"), 932).components, (std::vector<std::string>{"表..", "x"}));
}

TEST(CodePageTextTest, DisplayTextEscapesWhatDoesNotDecode) {
  EXPECT_EQ(ToDisplayText(Cp932("更新プログラム"), 932), "更新プログラム");
  EXPECT_EQ(ToDisplayText(Cp950("資料更新"), 950), "資料更新");
  EXPECT_EQ(ToDisplayText(Cp932("表") + "\xA0" + "x", 932), "表\\xA0x");
  EXPECT_EQ(ToDisplayText("ok\x81", 932), "ok\\x81") << "a lead byte at the end stands alone";
  EXPECT_EQ(ToDisplayText(std::string("\xFF") + Cp950("許"), 950), "\\xFF許");
  EXPECT_TRUE(DecodesCleanly(Cp932("表示"), 932));
  EXPECT_FALSE(DecodesCleanly("\xA0", 932));
}

TEST(CodePageTextTest, ReaderMessagesComeInThePackagesLanguageOnOneLine) {
  EXPECT_EQ(MessageText(msg::kDataError, 932),
            Cp932("データエラーが発生しました。\nこのファイルのサイズを確認してください。"));
  EXPECT_EQ(RefusalLine(Fault(FaultKind::NoPackageMarker), 932),
            "データエラーが発生しました。 このファイルのサイズを確認してください。 "
            "または、この実行ファイルが壊れている可能性があります。");

  EXPECT_EQ(RefusalLine(Fault(FaultKind::BadSignature), 950), "或者，這個執行檔有損壞的可能。");
  EXPECT_EQ(RefusalLine(Fault::About(FaultKind::PackageCannotOpen, "a%b.exe"), 932),
            "a%b.exeファイルのオープンに失敗しました。 フォルダを変更してお試しください。 "
            "または、この実行ファイルが壊れている可能性があります。");
}
}  // namespace
