// The pack program itself, run as a publisher runs it: exit status 0 on
// success, non-zero with exactly one line on stderr on any error, --help on
// every subcommand.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "pack_fixture.h"
#include "tools/pack/sha256.h"

namespace {
using namespace pack_test;

// The pack binary of the same build tree as this test program.
fs::path PackBinary() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/pack/pack"; }

// Status holds the shell's exit code, or -1 when WIFEXITED reports that it did not exit normally;
// out and err hold the captured stdout and stderr bytes as they were written.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Every test gets a fresh TempFolder holding a stub, a UTF-8 readme and a manifest that packs
// readme.txt under the name 説明.txt, and is skipped when the pack binary is absent from the build
// tree.
class PackCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(PackBinary())) GTEST_SKIP() << "pack is not built in this tree";
    WriteBytes(folder_ / "stub.exe", StubBytes());
    WriteText(folder_ / "readme.txt", "読んでください\n");
    WriteText(folder_ / "manifest.toml",
              "[header]\ntitle = \"コマンドの確認\"\n[[files]]\nsource = \"readme.txt\"\nname = \"説明.txt\"\n");
  }

  // Runs pack through the shell from inside the folder, so relative paths in the arguments resolve
  // there. Stdout and stderr go to out.txt and err.txt in that folder and are read back. The
  // arguments are pasted in unquoted, so a caller passing an empty value must quote it itself, as
  // in --stub ''. Because stderr is a file, pack never sees a terminal there.
  Outcome Pack(const std::string& arguments) {
    const std::string command =
        "cd '" + folder_.Path().string() + "' && '" + PackBinary().string() + "' " + arguments + " >out.txt 2>err.txt";
    Outcome run;
    const int raw = std::system(command.c_str());
    // A run that did not end by exit is recorded as -1, so it never passes a check for status 0.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes out = ReadBytes(folder_ / "out.txt");
    const Bytes err = ReadBytes(folder_ / "err.txt");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
  }

  // A failure must give a non-zero status and exactly one newline on stderr, after the prefix
  // "pack: ". For example, "pack: x\n" passes, while two lines or a bare message without the
  // prefix fail.
  static void ExpectOneErrorLine(const Outcome& run) {
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.starts_with("pack: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }

  // The destructor removes the folder with everything in it, including out.txt and err.txt.
  TempFolder folder_;
};

// Each step uses the update.exe written by the build, so a failed build makes every later step
// fail too.
TEST_F(PackCliTest, BuildListVerifyExtractSucceedQuietly) {
  const Outcome build = Pack("build manifest.toml --stub stub.exe -o update.exe");
  EXPECT_EQ(build.status, 0) << build.err;
  EXPECT_EQ(build.err, "") << "no progress when stderr is no terminal";
  const Outcome list = Pack("list update.exe");
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("コマンドの確認"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("説明.txt"), std::string::npos) << list.out;
  const Outcome json = Pack("list --json update.exe");
  EXPECT_NE(json.out.find("\"title\": \"コマンドの確認\""), std::string::npos) << json.out;
  EXPECT_EQ(Pack("verify update.exe -q").status, 0);
  EXPECT_EQ(Pack("extract update.exe -o out").status, 0);
  // Extract writes the entry under its packed name 説明.txt, and its bytes must equal readme.txt
  // exactly.
  EXPECT_EQ(ReadBytes(folder_ / "out/説明.txt"), ReadBytes(folder_ / "readme.txt"));
}

// The cases are a missing input, a stub without a package, a build without -o, an output that
// would replace the stub, a code-page option on a stub, and no subcommand at all.
TEST_F(PackCliTest, EveryErrorIsOneLineOnStderr) {
  ExpectOneErrorLine(Pack("verify missing.exe"));
  ExpectOneErrorLine(Pack("list stub.exe"));  // the reader's own refusal
  ExpectOneErrorLine(Pack("build manifest.toml --stub stub.exe"));
  ExpectOneErrorLine(Pack("build manifest.toml --stub stub.exe -o stub.exe"));
  ExpectOneErrorLine(Pack("list --code-page 1252 stub.exe"));
  ExpectOneErrorLine(Pack(""));
}

TEST_F(PackCliTest, EverySubcommandHasHelp) {
  // The empty string makes the first run plain "pack --help".
  for (const char* command : {"", "build", "diff", "list", "verify", "extract"}) {
    const Outcome help = Pack(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
  }
}
// The input is 24 MiB of random data built with one thread at the best level, so the build should
// still be running when the signal comes 400 ms later. For SIGINT, SIGTERM and SIGKILL, the child
// must end by that very signal, not by exit. No directory entry whose name contains "big.exe" may
// remain, and that check also catches temporary names.
TEST_F(PackCliTest, AnInterruptedBuildLeavesNoFileBehind) {
  WriteBytes(folder_ / "big/random.bin", RandomBytes(24 << 20, 5));
  WriteText(folder_ / "big.toml", "[header]\ntitle = \"T\"\n[[files]]\nfolder = \"big\"\n");
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    const std::string pack = PackBinary().string();
    const std::string manifest = (folder_ / "big.toml").string();
    const std::string output = (folder_ / "big.exe").string();
    const std::string stub = (folder_ / "stub.exe").string();
    const char* argv[] = {pack.c_str(), "-q",           "build", manifest.c_str(), "--stub", stub.c_str(),
                          "-o",         output.c_str(), "-j1",   "--level",        "best",   nullptr};
    pid_t child = 0;
    // posix_spawn gives the pid of pack itself, so kill reaches pack directly and no shell sits in
    // between.
    ASSERT_EQ(::posix_spawn(&child, pack.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // For SIGINT and SIGTERM this means any cleanup pack does must still end the process by the
    // signal rather than by calling exit.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
    // The folder is scanned after every round, so a file left behind in an earlier round fails the
    // later rounds as well.
    for (const auto& item : fs::directory_iterator(folder_.Path()))
      EXPECT_EQ(item.path().filename().string().find("big.exe"), std::string::npos)
          << "signal " << signal << " left " << item.path();
  }
}
TEST_F(PackCliTest, VersionAndJsonSummary) {
  const Outcome version = Pack("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(version.out.starts_with("pack ")) << version.out;

  // inputBytes is 22 because readme.txt holds seven 3-byte UTF-8 characters plus a newline.
  // outputBytes and sha256 must describe the written update.exe. The level is "normal" when no
  // --level is given. ratio and seconds are checked only for their presence.
  const Outcome build = Pack("build manifest.toml --stub stub.exe -o update.exe --json");
  ASSERT_EQ(build.status, 0) << build.err;
  const Bytes installer = ReadBytes(folder_ / "update.exe");
  for (const std::string& expected :
       {std::string("\"files\": 1"), std::string("\"chunks\": 1"), std::string("\"inputBytes\": 22"),
        "\"outputBytes\": " + std::to_string(installer.size()), std::string("\"level\": \"normal\""),
        std::string("\"ratio\": "), std::string("\"seconds\": "),
        "\"sha256\": \"" + FileSha256(folder_ / "update.exe") + "\""})
    EXPECT_NE(build.out.find(expected), std::string::npos) << expected << " in " << build.out;
}

TEST_F(PackCliTest, BuildFindsTheInstalledStubWithoutStubOption) {
  // An installed layout: bin/pack and share/pack/installer.exe.
  fs::create_directories(folder_ / "prefix/bin");
  fs::create_directories(folder_ / "prefix/share/pack");
  // The copy, not PackBinary(), is run with no --stub, so the stub it uses must come from the
  // prefix layout.
  fs::copy_file(PackBinary(), folder_ / "prefix/bin/pack");
  fs::copy_file(folder_ / "stub.exe", folder_ / "prefix/share/pack/installer.exe");
  const std::string command =
      "cd '" + folder_.Path().string() + "' && prefix/bin/pack build manifest.toml -o found.exe";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Bytes built = ReadBytes(folder_ / "found.exe");
  const Bytes stub = StubBytes();
  ASSERT_GT(built.size(), stub.size());
  // The built file must start with the 3000 stub bytes, and it must be longer than they are.
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), built.begin())) << "the installed stub leads the installer";
  // With the installed stub gone and an empty --stub value, the build must fail.
  fs::remove(folder_ / "prefix/share/pack/installer.exe");
  const Outcome missing = Pack("build manifest.toml -o none.exe --stub ''");
  EXPECT_NE(missing.status, 0);
}

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const std::vector<Case> cases = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // The input goes in 37-byte pieces. The 56-byte input is fed as 37 then 19 bytes. The
  // million-byte input takes 27027 full pieces and then one of a single byte. The empty input gets
  // no Update call at all.
  for (const Case& c : cases) {
    Sha256 hash;
    // Fed in uneven pieces, so block boundaries fall inside updates.
    for (std::size_t at = 0; at < c.input.size(); at += 37)
      hash.Update(reinterpret_cast<const uint8_t*>(c.input.data()) + at,
                  std::min<std::size_t>(37, c.input.size() - at));
    EXPECT_EQ(hash.HexDigest(), c.digest) << c.input.size() << " bytes";
  }
}
}  // namespace
