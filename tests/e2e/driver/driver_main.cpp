// The automation driver of the end-to-end tests: a console program run under
// Wine beside the installer. It lists dialogs, or starts a program and answers
// its dialogs from a script, writing a JSON-lines transcript.
//   driver list [pid]
//   driver run [--ack-dir DIR] <program> [args...] -- <script>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver_script.h"
#include "script_runner.h"
#include "transcript.h"
#include "win_handle.h"

namespace {

// Exit code 0 means the script ran through, 1 that a step failed, and 2 bad arguments or an
// unreadable or malformed script.
constexpr int kExitStepFailed = 1;
constexpr int kExitUsage = 2;

int Usage() {
  std::fputs("usage: driver list [pid]\n       driver run [--ack-dir DIR] <program> [args...] -- <script>\n", stderr);
  return kExitUsage;
}

// Appends to text rather than replacing it. Reading stops at end of file (a zero-byte read) or at
// the first failing ReadFile, and still returns true with whatever was read.
bool ReadWholeFile(const std::string& path, std::string& text) {
  WinHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return false;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  return true;
}

// Example: "a b" becomes "\"a b\"", and an empty argument becomes "\"\"", so it still takes a
// place on the command line.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  return "\"" + argument + "\"";
}

int ListDialogs(int argc, char** argv) {
  // A missing pid gives 0, which lists the dialogs of every process. Non-numeric text also parses
  // as 0.
  DWORD processId = argc > 2 ? DWORD(std::strtoul(argv[2], nullptr, 10)) : 0;
  Transcript transcript;
  for (const DialogSnapshot& dialog : FindDialogs(processId)) transcript.Dialog("dialog", dialog);
  return 0;
}

// Example: driver run --ack-dir X prog a -- s.txt has argc 8. The option moves i to 4, separator
// is 6, and 6 + 2 == 8 passes the check.
int RunScript(int argc, char** argv) {
  int i = 2;
  std::string ackDir = ".";
  if (i + 1 < argc && std::string(argv[i]) == "--ack-dir") {
    ackDir = argv[i + 1];
    i += 2;
  }
  int separator = -1;
  // The last "--" counts as the separator, so earlier ones pass through as program arguments.
  for (int j = i; j < argc; ++j)
    if (std::string(argv[j]) == "--") separator = j;
  // The separator must leave at least the program name before it and exactly one script path after
  // it.
  if (separator <= i || separator + 2 != argc) return Usage();

  TargetCommand target;
  target.application = argv[i];
  // The application path is also the first word of the command line, so the started program sees
  // its own name first.
  target.commandLine = QuoteArgument(argv[i]);
  for (int j = i + 1; j < separator; ++j) {
    target.commandLine += ' ';
    target.commandLine += QuoteArgument(argv[j]);
  }

  std::string text;
  if (!ReadWholeFile(argv[separator + 1], text)) {
    std::fprintf(stderr, "driver: cannot read script %s\n", argv[separator + 1]);
    return kExitUsage;
  }
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseScript(text, steps, error)) {
    std::fprintf(stderr, "driver: %s\n", error.c_str());
    return kExitUsage;
  }
  Transcript transcript;
  ScriptRunner runner(transcript, ackDir);
  return runner.Run(target, steps) ? 0 : kExitStepFailed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "list") return ListDialogs(argc, argv);
  if (command == "run") return RunScript(argc, argv);
  return Usage();
}
