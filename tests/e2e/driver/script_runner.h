// Runs a driver script against one process: every dialog that the process
// shows is written to the transcript when it first appears, in order, and each
// step waits with its own time limit.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "driver_script.h"
#include "transcript.h"
#include "win_handle.h"

struct TargetCommand {
  std::string application;  // ANSI path of the program
  std::string commandLine;  // ANSI, program included
};

class ScriptRunner {
 public:
  ScriptRunner(Transcript& transcript, std::string ackDir);

  // Starts the target and runs the steps; false when a step failed or timed out
  // (the target is then ended so that nothing outlives the driver).
  bool Run(const TargetCommand& target, const std::vector<ScriptStep>& steps);

 private:
  bool RunStep(const ScriptStep& step);
  bool WaitForWindow(const ScriptStep& step);
  bool Press(const ScriptStep& step);
  bool SelectInTree(const ScriptStep& step);
  bool WaitForShot(const ScriptStep& step);
  bool WaitUntilGone(const ScriptStep& step);
  bool RunSecondInstance(const ScriptStep& step);
  bool WaitForExit(const ScriptStep& step);
  bool Fail(const ScriptStep& step, const std::string& why);

  // Writes every dialog of processId not reported before, once its texts have
  // stayed the same for two polls (a dialog may show before it is filled in);
  // forgets closed ones.
  void RecordNewDialogs(DWORD processId);
  void Report(const DialogSnapshot& dialog);
  bool Start(WinHandle& process, DWORD& processId);

  Transcript& transcript_;
  std::string ackDir_;
  TargetCommand target_;
  WinHandle process_;
  DWORD processId_ = 0;
  HWND current_ = nullptr;
  std::set<HWND> reported_;
  std::map<HWND, std::string> unsettled_;  // texts of a new dialog at the last poll
  std::set<HWND> pressed_;
};
