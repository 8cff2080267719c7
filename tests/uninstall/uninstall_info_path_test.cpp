// The list-file path completed for both list forms.
#include "uninstall/uninstall_info_path.h"

#include <gtest/gtest.h>

#include "fakes/test_text.h"

namespace {
// In the plain form (0) a path ending in a separator gets vudoda.dat, forward slashes become
// backslashes, an empty path becomes \vudoda.dat and other names stay; in the add-files form (1)
// the name must be addfiles with any or no extension, otherwise the path is emptied. The result is
// 1 in every case.
TEST(CompleteUninstallInfoPath, BothForms) {
  const CodePage sjis = CodePage::ForNumber(932);
  const std::string so = Cp932("ソ");  // trail byte 0x5C: a file name, not a folder
  struct Case {
    int addFiles;
    std::string in, out;
  } cases[] = {
      {0, "D:\\App\\", "D:\\App\\vudoda.dat"},
      {0, "D:\\App\\vudoda.dat", "D:\\App\\vudoda.dat"},
      {0, "D:\\App\\setup.exe", "D:\\App\\setup.exe"},
      {0, "", "\\vudoda.dat"},
      {0, "D:/App/", "D:\\App\\vudoda.dat"},
      {0, "D:\\" + so, "D:\\" + so},
      {0, "D:\\" + so + "\\", "D:\\" + so + "\\vudoda.dat"},
      {1, "D:\\App\\", "D:\\App\\addfiles.dat"},
      {1, "D:/App/", "D:\\App\\addfiles.dat"},
      {1, "D:\\App\\addfiles.txt", "D:\\App\\addfiles.txt"},
      {1, "D:\\App\\AddFiles", "D:\\App\\AddFiles"},
      {1, "D:\\App\\list.dat", ""},
      {1, "D:\\App", ""},
      {1, "", ""},
      {1, "addfiles.dat", "addfiles.dat"},
  };
  for (const auto& c : cases) {
    std::string path = c.in;
    EXPECT_EQ(CompleteUninstallInfoPath(sjis, c.addFiles, path), 1);
    EXPECT_EQ(path, c.out) << c.addFiles << " " << c.in;
  }
}
}  // namespace
