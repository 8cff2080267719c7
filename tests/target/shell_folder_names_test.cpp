// Special-folder names in default install folders, expanded through the shell.
#include "target/shell_folder_names.h"

#include <gtest/gtest.h>

#include "fakes/fake_file_system.h"
#include "fakes/fake_shell.h"

namespace {
// FakeShell answers special-folder requests from its map and records every number it is asked for.
class SpecialFolders : public ::testing::Test {
 protected:
  FakeFileSystem files;
  FakeShell shell{files};
};

// Each name in the table must send exactly its own number to the shell, and the name is replaced
// by the answer while the rest of the text is kept.
TEST_F(SpecialFolders, EveryNameAsksTheShellForItsFolder) {
  const struct {
    const char* name;
    int csidl;
  } table[] = {
      {"CSIDL_APPDATA", 26},
      {"CSIDL_BITBUCKET", 10},
      {"CSIDL_CONTROLS", 3},
      {"CSIDL_DESKTOP", 0},
      {"CSIDL_DESKTOPDIRECTORY", 16},
      {"CSIDL_DRIVES", 17},
      {"CSIDL_FAVORITES", 6},
      {"CSIDL_FONTS", 20},
      {"CSIDL_NETHOOD", 19},
      {"CSIDL_NETWORK", 18},
      {"CSIDL_PERSONAL", 5},
      {"CSIDL_PRINTERS", 4},
      {"CSIDL_PROFILE", 40},
      {"CSIDL_PROGRAM_FILES", 38},
      {"CSIDL_PROGRAMS", 2},
      {"CSIDL_RECENT", 8},
      {"CSIDL_SENDTO", 9},
      {"CSIDL_STARTMENU", 11},
      {"CSIDL_STARTUP", 7},
      {"CSIDL_TEMPLATES", 21},
      {"CSIDL_WINDOWS", 36},
  };
  for (const auto& row : table) {
    // Prefixing the number with 'F' gives every row a distinct folder, so a wrong lookup shows up
    // as a wrong result.
    shell.specialFolders[row.csidl] = 'F' + std::to_string(row.csidl);
    // Cleared per row so the request list holds only this call's number.
    shell.specialFolderRequests.clear();
    EXPECT_EQ(ExpandSpecialFolder(shell, std::string(row.name) + "\\x"), 'F' + std::to_string(row.csidl) + "\\x")
        << row.name;
    EXPECT_EQ(shell.specialFolderRequests, std::vector<int>{row.csidl}) << row.name;
  }
}

TEST_F(SpecialFolders, Expansions) {
  // 0x26, 0x10 and 0x00 are the table's 38, 16 and 0.
  shell.specialFolders = {{0x26, "C:\\Program Files"}, {0x10, "C:\\Windows\\Desktop"}, {0x00, "C:\\Desktop"}};
  struct Case {
    const char* folderText;
    const char* expanded;
  } cases[] = {
      {"CSIDL_PROGRAM_FILES\\Vendor\\App\\", "C:\\Program Files\\Vendor\\App\\"},
      {"CSIDL_DESKTOPDIRECTORY", "C:\\Windows\\Desktop"},
      {"CSIDL_DESKTOP\\Game", "C:\\Desktop\\Game"},
      {"CSIDL_PRINTERS\\X", "\\X"},  // a virtual folder has no path
      {"csidl_fonts\\X", ""},
      {"D:\\Games\\App", ""},
      {"xCSIDL_PROGRAM_FILES\\App", ""},
      {"CSIDL_UNKNOWN\\App", ""},
      {"", ""},
  };
  // The name must be upper case, start the text and be known; otherwise the result is empty. A
  // folder the shell has no path for gives an empty prefix, so only "\X" remains.
  for (const auto& c : cases) EXPECT_EQ(ExpandSpecialFolder(shell, c.folderText), c.expanded) << c.folderText;
}

TEST_F(SpecialFolders, NoSpecialNameAsksTheShellNothing) {
  EXPECT_EQ(ExpandSpecialFolder(shell, "C:\\Games"), "");
  EXPECT_EQ(ExpandSpecialFolder(shell, ""), "");
  // Text without a special name returns empty and sends no request to the shell.
  EXPECT_TRUE(shell.specialFolderRequests.empty());
}
}  // namespace
