// The step loop of the automation driver: polls the target's dialogs every
// 50 ms, so waits never depend on the target pumping messages.
#include "script_runner.h"

#include <algorithm>

#include "ansi_text.h"
#include "remote_tree_view.h"

namespace {

// Every wait loop sleeps this long between polls of the target's dialogs.
constexpr DWORD kPollMs = 50;

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// A zero wait turns this into a check that never blocks.
bool Exited(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

DWORD ExitCodeOf(HANDLE process) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return code;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Builds one JSON field: Number("pid", 42) gives "pid":42 with the name quoted. Callers join the
// fields with commas.
std::string Number(const char* name, unsigned long value) {
  std::string field = "\"";
  field += name;
  field += "\":";
  field += std::to_string(value);
  return field;
}

}  // namespace

ScriptRunner::ScriptRunner(Transcript& transcript, std::string ackDir)
    : transcript_(transcript), ackDir_(std::move(ackDir)) {}

// Reads target_, so Run must set it first. The command line is copied into a writable string for
// CreateProcessA. The thread handle is closed at scope end, and only the process handle is kept.
bool ScriptRunner::Start(WinHandle& process, DWORD& processId) {
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  std::string commandLine = target_.commandLine;
  if (!CreateProcessA(target_.application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &info))
    return false;
  WinHandle thread(info.hThread);
  process.reset(info.hProcess);
  processId = info.dwProcessId;
  return true;
}

// Steps run in order and stop at the first failure. A script that does not end with exit gets an
// implicit exit step with a 60-second limit, so a successful run always reports the exit code.
bool ScriptRunner::Run(const TargetCommand& target, const std::vector<ScriptStep>& steps) {
  target_ = target;
  if (!Start(process_, processId_)) {
    transcript_.Event("error", "\"message\":" + Transcript::Quote("cannot start " + AnsiToUtf8(target.application)) +
                                   "," + Number("code", GetLastError()));
    return false;
  }
  transcript_.Event("started", Number("pid", processId_));
  for (const ScriptStep& step : steps)
    if (!RunStep(step)) return false;
  bool exitSeen = !steps.empty() && steps.back().verb == "exit";
  if (!exitSeen) return RunStep(ScriptStep{"exit", 60000, "", 0});
  return true;
}

// Parsing admits only known verbs, so anything that gets past these checks is sleep.
bool ScriptRunner::RunStep(const ScriptStep& step) {
  if (step.verb == "window") return WaitForWindow(step);
  if (step.verb == "press") return Press(step);
  if (step.verb == "tree") return SelectInTree(step);
  if (step.verb == "shot") return WaitForShot(step);
  if (step.verb == "gone") return WaitUntilGone(step);
  if (step.verb == "second") return RunSecondInstance(step);
  if (step.verb == "exit") return WaitForExit(step);
  // sleep: keep recording while time passes.
  DWORD start = GetTickCount();
  // The unsigned subtraction stays correct when GetTickCount wraps around.
  while (GetTickCount() - start < step.timeoutMs) {
    RecordNewDialogs(processId_);
    Sleep(kPollMs);
  }
  return true;
}

// A dialog is reported only once two polls in a row see the same texts, so one still filling in
// its controls is not logged half-built. Example: texts "A", then "A\nB", then "A\nB" get the
// dialog reported on the third poll.
void ScriptRunner::RecordNewDialogs(DWORD processId) {
  // Windows that closed or were hidden are forgotten from both reported_ and pressed_. A handle
  // that is reused later is then treated as a new dialog.
  for (auto it = reported_.begin(); it != reported_.end();) {
    if (IsDialogShown(*it)) {
      ++it;
    } else {
      pressed_.erase(*it);
      it = reported_.erase(it);
    }
  }
  std::vector<DialogSnapshot> dialogs = FindDialogs(processId);
  // EnumWindows lists the newest window first; report in order of appearance.
  std::reverse(dialogs.begin(), dialogs.end());
  // Rebuilt on every call, so a dialog missing from one poll loses its pending texts and must
  // settle again.
  std::map<HWND, std::string> unsettled;
  for (const DialogSnapshot& dialog : dialogs) {
    if (reported_.count(dialog.hwnd)) continue;
    const std::string texts = dialog.AllText();
    auto last = unsettled_.find(dialog.hwnd);
    if (last != unsettled_.end() && last->second == texts) {
      Report(dialog);
    } else {
      unsettled[dialog.hwnd] = texts;
    }
  }
  unsettled_ = std::move(unsettled);
}

void ScriptRunner::Report(const DialogSnapshot& dialog) {
  // The set insert limits the report to once per handle, whichever path reaches it first.
  if (reported_.insert(dialog.hwnd).second) transcript_.Dialog("dialog", dialog);
}

// Takes the first match in FindDialogs order and skips dialogs already pressed, so a window step
// after a press does not pick the closing dialog again. Report logs the dialog at once, even
// unsettled, before it is recorded as the "window" and made current.
bool ScriptRunner::WaitForWindow(const ScriptStep& step) {
  DWORD start = GetTickCount();
  for (;;) {
    RecordNewDialogs(processId_);
    for (const DialogSnapshot& dialog : FindDialogs(processId_)) {
      if (pressed_.count(dialog.hwnd) || !Contains(dialog.AllText(), step.argument)) continue;
      current_ = dialog.hwnd;
      Report(dialog);
      transcript_.Dialog("window", dialog);
      return true;
    }
    // The limit is checked only after a full search, so even a zero timeout gets one look before
    // failing.
    if (GetTickCount() - start >= step.timeoutMs) return Fail(step, "no dialog contains the text");
    if (Exited(process_.get())) return Fail(step, "the process ended while a dialog was awaited");
    Sleep(kPollMs);
  }
}

bool ScriptRunner::Press(const ScriptStep& step) {
  if (!current_ || !IsDialogShown(current_)) return Fail(step, "no current window");
  // Reads the dialog afresh, so the button lookup sees its controls as they are now.
  DialogSnapshot dialog = ReadDialog(current_);
  int id = FindButtonId(dialog, step.argument);
  if (id < 0) return Fail(step, "the window has no such button");
  if (!PressButton(current_, id)) return Fail(step, "the click could not be posted");
  // Marking the dialog pressed keeps later window steps from choosing it while it closes.
  pressed_.insert(current_);
  transcript_.Event("press", Number("hwnd", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(current_))) + "," +
                                 Number("id", unsigned(id)));
  return true;
}

// The argument is split at every '|'. "a||b" gives an empty middle part, which matches any item
// because every text contains the empty string.
bool ScriptRunner::SelectInTree(const ScriptStep& step) {
  if (!current_ || !IsDialogShown(current_)) return Fail(step, "no current window");
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    size_t bar = step.argument.find('|', start);
    parts.push_back(step.argument.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // The tree may still be filling in just after the dialog appeared.
  DWORD start = GetTickCount();
  // Retries every 200 ms until the limit runs out. why keeps the reason from the last attempt.
  for (;;) {
    HWND tree = FindWindowExA(current_, nullptr, "SysTreeView32", nullptr);
    std::string why = "the window has no tree view";
    if (tree && SelectTreePath(process_.get(), tree, parts, why)) break;
    if (GetTickCount() - start >= step.timeoutMs) return Fail(step, why);
    Sleep(200);
  }
  std::string fields = "\"path\":";
  fields += Transcript::Quote(step.argument);
  transcript_.Event("tree", fields);
  return true;
}

// The shot is announced before waiting. The name is converted to the ANSI page because FileExists
// uses an ANSI file call. Dialogs keep being recorded while the driver waits.
bool ScriptRunner::WaitForShot(const ScriptStep& step) {
  transcript_.Event("shot", "\"name\":" + Transcript::Quote(step.argument));
  std::string ack = ackDir_ + "\\" + Utf8ToAnsi(step.argument) + ".done";
  DWORD start = GetTickCount();
  while (!FileExists(ack)) {
    RecordNewDialogs(processId_);
    if (GetTickCount() - start >= step.timeoutMs) return Fail(step, "the screenshot was not acknowledged");
    Sleep(kPollMs);
  }
  return true;
}

// Succeeds at once when there is no current window. The last poll records whatever appeared as the
// window closed.
bool ScriptRunner::WaitUntilGone(const ScriptStep& step) {
  DWORD start = GetTickCount();
  while (current_ && IsDialogShown(current_)) {
    RecordNewDialogs(processId_);
    if (GetTickCount() - start >= step.timeoutMs) return Fail(step, "the window stayed open");
    Sleep(kPollMs);
  }
  RecordNewDialogs(processId_);
  return true;
}

// Starts the same command again. Its dialogs are logged once each as they appear, without waiting
// for them to settle, while the first instance is still polled. On timeout the second instance is
// ended with code 255.
bool ScriptRunner::RunSecondInstance(const ScriptStep& step) {
  WinHandle second;
  DWORD secondId = 0;
  if (!Start(second, secondId)) return Fail(step, "the second instance could not be started");
  transcript_.Event("second-started", Number("pid", secondId));
  std::set<HWND> seen;
  DWORD start = GetTickCount();
  while (!Exited(second.get())) {
    for (const DialogSnapshot& dialog : FindDialogs(secondId))
      if (seen.insert(dialog.hwnd).second) transcript_.Dialog("dialog", dialog);
    RecordNewDialogs(processId_);
    if (GetTickCount() - start >= step.timeoutMs) {
      TerminateProcess(second.get(), 255);
      return Fail(step, "the second instance did not end");
    }
    Sleep(kPollMs);
  }
  // dialogs is the number of distinct dialog handles seen from the second instance.
  transcript_.Event("second-exit", Number("code", ExitCodeOf(second.get())) + "," + Number("dialogs", seen.size()));
  return true;
}

bool ScriptRunner::WaitForExit(const ScriptStep& step) {
  DWORD start = GetTickCount();
  while (!Exited(process_.get())) {
    RecordNewDialogs(processId_);
    if (GetTickCount() - start >= step.timeoutMs) return Fail(step, "the process did not end");
    Sleep(kPollMs);
  }
  transcript_.Event("exit", Number("code", ExitCodeOf(process_.get())));
  return true;
}

// Logs the failed step, dumps every open dialog of the target as "open", then ends the target with
// code 255. It waits up to 5 s for the target to go, so the target does not outlive the driver.
bool ScriptRunner::Fail(const ScriptStep& step, const std::string& why) {
  transcript_.Event("fail", Number("line", unsigned(step.line)) + ",\"step\":" + Transcript::Quote(step.verb) +
                                ",\"argument\":" + Transcript::Quote(step.argument) +
                                ",\"why\":" + Transcript::Quote(why));
  for (const DialogSnapshot& dialog : FindDialogs(processId_)) transcript_.Dialog("open", dialog);
  if (process_ && !Exited(process_.get())) {
    TerminateProcess(process_.get(), 255);
    WaitForSingleObject(process_.get(), 5000);
  }
  return false;
}
