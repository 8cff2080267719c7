// Every input of a build is checked before any compression, and each refusal
// says which input, where in the manifest, and the system's reason: the stub
// must be a 32-bit Windows GUI program without a package, the manifest a
// file of valid TOML, every source a readable regular file that fits.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "pack_fixture.h"
#include "tools/pack/build_command.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/stub_check.h"
#include "tools/pack/toml_message.h"

namespace {
using namespace pack_test;

// Each test gets its own TempFolder holding a usable stub from StubBytes and a one-byte a.txt, so
// any manifest here can name "a.txt" as a good source.
class InputCheckTest : public ::testing::Test {
 protected:
  InputCheckTest() {
    WriteBytes(folder_ / "stub.exe", StubBytes());
    WriteText(folder_ / "a.txt", "a");
  }

  // The error line of a build, or "(built)".
  std::string BuildRefusal(const fs::path& manifest, const fs::path& stub) {
    std::ostringstream out, notes;
    ProgressReporter progress;
    // Only a PackError counts as a refusal; any other exception leaves the helper and fails the
    // test, and "(built)" marks a build that returned normally.
    try {
      RunBuild({manifest, stub, folder_ / "out.exe", std::nullopt, 1}, out, progress, notes);
    } catch (const PackError& error) {
      return error.what();
    }
    return "(built)";
  }

  std::string ManifestRefusal(std::string_view files) {
    WriteText(folder_ / "manifest.toml", "[header]\ntitle = \"T\"\n" + std::string(files));
    return BuildRefusal(folder_ / "manifest.toml", folder_ / "stub.exe");
  }

  // Every path the tests write or build is under this folder.
  TempFolder folder_;
};

// Each bad stub differs from the usable one in one header field set through StubBytes' named
// overrides, and each expectation is only a part of the problem text.
TEST_F(InputCheckTest, OnlyA32BitWindowsGuiProgramWithoutAPackageIsAStub) {
  struct Case {
    const char* what;
    Bytes stub;
    const char* expected;  // "" for a usable stub
  };
  // One byte at offset 0x80 of the usable stub is changed, and this alone is expected to give "has
  // no PE header".
  const Bytes dosOnly = [] {
    Bytes stub = StubBytes();
    stub[0x80] = 'N';
    return stub;
  }();
  const std::vector<Case> cases = {
      {"the stand-in", StubBytes(), ""},
      {"empty", {}, "is empty"},
      {"a line of text", {'h', 'e', 'l', 'l', 'o', '\n'}, "does not start with \"MZ\""},
      {"random bytes", RandomBytes(4096, 9), "does not start with \"MZ\""},
      {"a DOS program", dosOnly, "has no PE header"},
      {"64-bit", StubBytes({.machine = 0x8664}), "for x86-64, not for 32-bit x86 (i386)"},
      {"PE32+ header", StubBytes({.magic = 0x020B}), "64-bit (PE32+)"},
      {"a DLL", StubBytes({.characteristics = 0x2102}), "is a DLL"},
      {"a console program", StubBytes({.subsystem = 3}), "is a console program"},
      {"a native driver", StubBytes({.subsystem = 1}), "subsystem is 1"},
  };
  for (const Case& c : cases) EXPECT_NE(StubProblem(c.stub).find(c.expected), std::string::npos) << c.what;
  // Finding "" succeeds in any string, so the usable case in the loop proves nothing; this exact
  // comparison is what requires the usable stub to report no problem.
  EXPECT_EQ(StubProblem(StubBytes()), "");
}

// Every bad stub is paired with a manifest that does not exist, so a message about the stub rather
// than the manifest shows that the stub is checked first.
TEST_F(InputCheckTest, TheStubIsRefusedByTheBuildBeforeTheManifestIsRead) {
  WriteText(folder_ / "manifest.toml", "[header]\ntitle = \"T\"\n[[files]]\nsource = \"a.txt\"\n");
  // This build must succeed, since its out.exe is reused below as a stub that already holds a
  // package marker.
  ASSERT_EQ(BuildRefusal(folder_ / "manifest.toml", folder_ / "stub.exe"), "(built)");
  WriteText(folder_ / "six.txt", "hello\n");
  // A folder named like a program checks that the refusal rests on the kind of file, not on its
  // extension.
  fs::create_directory(folder_ / "folder.exe");
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {"/dev/null", "/dev/null: the stub is not a regular file"},
      {folder_ / "folder.exe", "folder.exe: the stub is not a regular file"},
      {folder_ / "missing.exe", "missing.exe: cannot open the stub: No such file or directory"},
      {folder_ / "six.txt", "six.txt: the stub is not a Windows program"},
      {folder_ / "out.exe", "out.exe: the stub already holds a package marker"},
  };
  for (const auto& [stub, expected] : cases)
    EXPECT_NE(BuildRefusal(folder_ / "missing-manifest.toml", stub).find(expected), std::string::npos) << expected;
}

TEST_F(InputCheckTest, SourcesAreRefusedWithTheirLineFieldAndReason) {
  fs::create_directory(folder_ / "folder");
  fs::create_symlink("nowhere.txt", folder_ / "dangling.txt");
  fs::create_symlink("loop2.txt", folder_ / "loop1.txt");
  fs::create_symlink("loop1.txt", folder_ / "loop2.txt");
  // ASSERT stops the test if the pipe cannot be made, since the pipe case would then only test a
  // missing file.
  ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
  { std::ofstream huge(folder_ / "huge.bin"); }
  // 1 << 32 is 4294967296 bytes, one byte more than 4 GiB - 1 = 4294967295, the size the message
  // gives as the most an entry holds.
  fs::resize_file(folder_ / "huge.bin", uint64_t(1) << 32);  // sparse: no disk used
  struct Case {
    const char* source;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"folder", "\"folder\": is a folder, not a file"},
      {"dangling.txt", "\"dangling.txt\": No such file or directory"},
      {"loop1.txt", "\"loop1.txt\": Too many levels of symbolic links"},
      {"pipe", "\"pipe\": is not a regular file"},
      {"huge.bin", "\"huge.bin\": is 4294967296 bytes, more than a package entry holds (4 GiB - 1)"},
  };
  for (const Case& c : cases) {
    // The bad source comes last, after a good one: nothing may be packed first.
    const std::string line =
        ManifestRefusal("[[files]]\nsource = \"a.txt\"\n[[files]]\nsource = \"" + std::string(c.source) + "\"\n");
    EXPECT_NE(line.find("manifest.toml:6: files[1].source: " + std::string(c.expected)), std::string::npos)
        << c.source << ": " << line;
  }
  // No name in the folder may contain "out.exe" after all refusals, so neither the output nor a
  // temporary file named after it was left behind.
  for (const auto& item : fs::directory_iterator(folder_.Path()))
    EXPECT_EQ(item.path().filename().string().find("out.exe"), std::string::npos) << "no output, no temporary file";
}

TEST_F(InputCheckTest, AnUnreadableSourceIsRefusedWithTheSystemsReason) {
  // Permission bits do not stop an effective user id of 0 from reading, so the refusal could not
  // happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  WriteText(folder_ / "tree/secret.txt", "secret");
  fs::permissions(folder_ / "tree/secret.txt", fs::perms::none);
  const std::string line = ManifestRefusal("[[files]]\nfolder = \"tree\"\n");
  EXPECT_NE(line.find("manifest.toml:4: files[0].folder: \"secret.txt\": Permission denied"), std::string::npos)
      << line;
}

TEST_F(InputCheckTest, TheManifestIsAFile) {
  fs::create_directory(folder_ / "dir.toml");
  // A folder given as the manifest is refused as a folder, and a missing one with the system's
  // reason, each message starting with the given name.
  EXPECT_NE(BuildRefusal(folder_ / "dir.toml", folder_ / "stub.exe").find("dir.toml: is a folder"), std::string::npos);
  EXPECT_NE(BuildRefusal(folder_ / "none.toml", folder_ / "stub.exe")
                .find("none.toml: cannot open the manifest: No such file or directory"),
            std::string::npos);
}

// Each bad manifest must give the reworded message and must never keep the phrase "Error while
// parsing"; the two cases with the same text check the line position and the wording apart.
TEST(TomlMessageTest, ParserMessagesAreWordedForAPerson) {
  struct Case {
    const char* manifest;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"[header\ntitle = \"x\"\n", "m.toml:1:8: a table name in [brackets] is not closed"},
      {"[header]\ntitle = \"x\n", "m.toml:2:"},
      {"[header]\ntitle = \"x\n", "a text in quotes is not closed on its line"},
      {"[header]\ntitle = x\n", "the value after '=' is not understood"},
      {"[header]\ntitle \"x\"\n", "a key must be followed by '=' and its value"},
      {"[header]\ntitle = \"x\"\ntitle = \"y\"\n", "m.toml:3:9: 'title' is given twice"},
      {"[header]\ntitle = \"x\"\n[header]\n", "the table [header] appears twice"},
      {"[[files]]\n[files]\n", "'files' is a list of tables, written [[files]]"},
      {"[header]\ndefaultInstallDir = \"C:\\Games\"\n", "write \\\\ for one backslash"},
      {"[header]\ntitle = \"\"\"x\n", "never closed: the file ends first"},
      {"[header]\ntitle = \"x\" y = 1\n", "only one key = value fits on a line"},
      {"[header]\ntargetExeNames = [\"a\",\n", "a list in [brackets] is never closed"},
  };
  for (const Case& c : cases) {
    // The marker stays when ParseManifest accepts the text, so a bad manifest that is accepted
    // fails the find.
    std::string line = "(accepted)";
    try {
      ParseManifest(c.manifest, ".", "m.toml");
    } catch (const PackError& error) {
      line = error.what();
    }
    EXPECT_NE(line.find(c.expected), std::string::npos) << c.manifest << "\n" << line;
    EXPECT_EQ(line.find("Error while parsing"), std::string::npos) << line;
  }
  // The "Error while parsing date:" prefix becomes "not valid TOML in a date:" and the rest of the
  // message is kept.
  EXPECT_EQ(TomlMessageForPerson("Error while parsing date: month out of range"),
            "not valid TOML in a date: month out of range");
}
}  // namespace
