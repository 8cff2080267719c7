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

namespace {
using namespace pack_test;

// The pack binary of the same build tree as this test program.
fs::path PackBinary() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools/pack/pack"; }

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class PackCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(PackBinary())) GTEST_SKIP() << "pack is not built in this tree";
    WriteBytes(folder_ / "stub.exe", StubBytes());
    WriteText(folder_ / "readme.txt", "読んでください\n");
    WriteText(folder_ / "manifest.toml",
              "[header]\ntitle = \"コマンドの確認\"\n[[files]]\nsource = \"readme.txt\"\nname = \"説明.txt\"\n");
  }

  Outcome Pack(const std::string& arguments) {
    const std::string command = "cd '" + folder_.Path().string() + "' && '" + PackBinary().string() + "' " +
                                arguments + " >out.txt 2>err.txt";
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    const Bytes out = ReadBytes(folder_ / "out.txt");
    const Bytes err = ReadBytes(folder_ / "err.txt");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
  }

  static void ExpectOneErrorLine(const Outcome& run) {
    EXPECT_NE(run.status, 0);
    EXPECT_TRUE(run.err.starts_with("pack: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }

  TempFolder folder_;
};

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
  EXPECT_EQ(ReadBytes(folder_ / "out/説明.txt"), ReadBytes(folder_ / "readme.txt"));
}

TEST_F(PackCliTest, EveryErrorIsOneLineOnStderr) {
  ExpectOneErrorLine(Pack("verify missing.exe"));
  ExpectOneErrorLine(Pack("list stub.exe"));  // the reader's own refusal
  ExpectOneErrorLine(Pack("build manifest.toml --stub stub.exe"));
  ExpectOneErrorLine(Pack("build manifest.toml --stub stub.exe -o stub.exe"));
  ExpectOneErrorLine(Pack("list --code-page 1252 stub.exe"));
  ExpectOneErrorLine(Pack(""));
}

TEST_F(PackCliTest, EverySubcommandHasHelp) {
  for (const char* command : {"", "build", "list", "verify", "extract"}) {
    const Outcome help = Pack(std::string(command) + " --help");
    EXPECT_EQ(help.status, 0) << command;
    EXPECT_NE(help.out.find("Usage:"), std::string::npos) << command;
  }
}
TEST_F(PackCliTest, AnInterruptedBuildLeavesNoFileBehind) {
  WriteBytes(folder_ / "big/random.bin", RandomBytes(24 << 20, 5));
  WriteText(folder_ / "big.toml", "[header]\ntitle = \"T\"\n[[files]]\nfolder = \"big\"\n");
  for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
    const std::string pack = PackBinary().string();
    const std::string manifest = (folder_ / "big.toml").string();
    const std::string output = (folder_ / "big.exe").string();
    const std::string stub = (folder_ / "stub.exe").string();
    const char* argv[] = {pack.c_str(), "-q", "build", manifest.c_str(), "--stub", stub.c_str(), "-o", output.c_str(),
                          "-j1", "--level", "best", nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, pack.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal << ", status " << status;
    for (const auto& item : fs::directory_iterator(folder_.Path()))
      EXPECT_EQ(item.path().filename().string().find("big.exe"), std::string::npos)
          << "signal " << signal << " left " << item.path();
  }
}
}  // namespace
