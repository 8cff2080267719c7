// The pack command line: subcommands build, diff, list, verify and extract over the
// command functions. Success exits 0; any error exits non-zero after one line
// on stderr.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>

#include "tools/pack/build_command.h"
#include "tools/pack/diff_command.h"
#include "tools/pack/extract_command.h"
#include "tools/pack/list_command.h"
#include "tools/pack/manifest.h"
#include "tools/pack/pack_error.h"
#include "tools/pack/progress_reporter.h"
#include "tools/pack/replacing_output_file.h"
#include "tools/pack/verify_command.h"

namespace {
// Status for failures while a command runs; 2 is kept for command-line errors caught while
// parsing.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Every CR and LF becomes a space so that each error stays one line after "pack: "; returning the
// status lets callers write return ErrorLine(...).
int ErrorLine(const std::string& text, int status) {
  std::string line = text;
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "pack: %s\n", line.c_str());
  return status;
}

// Shared by list, verify and extract. CLI11 rejects any value other than 932 or 950 while parsing;
// when the option is absent the optional stays empty.
void AddCodePageOption(CLI::App& command, std::optional<unsigned>& codePage) {
  command.add_option("--code-page", codePage, "Code page of the package's texts: 932 or 950 (default: 932, then 950)")
      ->check(CLI::IsMember({932u, 950u}));
}
}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"pack: makes update installers and lists, verifies and extracts them."};
  // Exactly one subcommand must be given; none, or more than one, is a parse error and exits with
  // kExitUsage.
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("pack ") + PACK_VERSION);
  // Lets the top-level options, such as --quiet, also be given after the subcommand name.
  app.fallthrough();
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "Show no progress on stderr");

  BuildOptions build;
  std::string levelName;
  CLI::App* buildCommand = app.add_subcommand("build", "Make an installer: the stub followed by the package");
  buildCommand->add_option("manifest", build.manifestPath, "The package's manifest (TOML)")->required();
  buildCommand->add_option("--stub", build.stubPath,
                           "The installer program the package goes behind (default: the installed installer.exe)");
  buildCommand->add_option("-o,--output", build.outputPath, "The installer to write")->required();
  buildCommand->add_option("--level", levelName, "Compression: store, normal or best (default: the manifest's)")
      ->check(CLI::IsMember({"store", "normal", "best"}));
  buildCommand->add_option("-j,--threads", build.threads, "Compression threads (default: one per core)");
  buildCommand->add_flag("--json", build.json,
                         "Print the summary as JSON: files, chunks, sizes, ratio, time and the output's SHA-256");

  DiffOptions diff;
  CLI::App* diffCommand =
      app.add_subcommand("diff", "Write the manifest of an update holding what NEW adds or changes against OLD");
  diffCommand->add_option("old", diff.oldVersion, "The version players have: a folder or a manifest")->required();
  diffCommand->add_option("new", diff.newVersion, "The version to bring them to: a folder or a manifest")->required();
  diffCommand->add_option("-o,--output", diff.outputPath, "The manifest to write (default: standard output)");

  ListOptions list;
  CLI::App* listCommand = app.add_subcommand("list", "Show the header, actions and files of an installer");
  listCommand->add_option("file", list.path, "The installer")->required();
  listCommand->add_flag("--json", list.json, "Print JSON for scripts");
  AddCodePageOption(*listCommand, list.codePage);

  VerifyOptions verify;
  CLI::App* verifyCommand = app.add_subcommand("verify", "Decode every chunk and check every size");
  verifyCommand->add_option("file", verify.path, "The installer")->required();
  AddCodePageOption(*verifyCommand, verify.codePage);

  ExtractOptions extract;
  CLI::App* extractCommand = app.add_subcommand("extract", "Write every file of an installer into a folder");
  extractCommand->add_option("file", extract.path, "The installer")->required();
  extractCommand->add_option("-o,--output", extract.outputFolder, "The folder to write into")->required();
  AddCodePageOption(*extractCommand, extract.codePage);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    // Help and version requests arrive as exceptions derived from CLI::ParseError, so they must be
    // caught before it; app.exit prints them and returns CLI11's status for them.
    return app.exit(help);
  } catch (const CLI::CallForAllHelp& help) {
    return app.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app.exit(version);
  } catch (const CLI::ParseError& error) {
    // Any other parse error: one line pointing at the help, exit status 2.
    return ErrorLine(std::string(error.what()) + " (see pack --help)", kExitUsage);
  }

  // Called only after parsing succeeded, before any command starts writing files.
  RemoveTemporaryFilesOnSignals();
  try {
    // Inside the try so that a failure while setting up progress output is reported as an error
    // line too.
    ProgressReporter progress = ProgressReporter::ForStderr(quiet);
    if (*buildCommand) {
      // The command line overrides the manifest's level only when --level is given; otherwise
      // build.level keeps its value.
      if (!levelName.empty()) build.level = CompressionLevelFromName(levelName);
      RunBuild(build, std::cout, progress, std::cerr);
    } else if (*diffCommand) {
      RunDiff(diff, std::cout, std::cerr);
    } else if (*listCommand) {
      RunList(list, std::cout);
    } else if (*verifyCommand) {
      RunVerify(verify, std::cout, progress);
    } else if (*extractCommand) {
      RunExtract(extract, std::cout, progress);
    }
    // Buffered output can hide a write failure, such as a closed pipe or a full disk, until it is
    // flushed; a command that finished still exits 1 then.
    std::cout.flush();
    if (!std::cout) return ErrorLine("cannot write to standard output", kExitFailure);
  } catch (const PackError& error) {
    return ErrorLine(error.what(), kExitFailure);
  } catch (const std::bad_alloc&) {
    // Caught before std::exception, which it derives from; its what() text depends on the library,
    // so a fixed text is printed.
    return ErrorLine("out of memory", kExitFailure);
  } catch (const std::exception& error) {
    return ErrorLine(error.what(), kExitFailure);
  }
  // 0 only when the command returned normally and standard output took all its bytes.
  return 0;
}
