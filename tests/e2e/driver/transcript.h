// The driver's transcript: one JSON object per line on standard output, written
// with WriteFile so the bytes reach the harness's pipe unchanged and at once.
// Every event carries "ms", the milliseconds since the driver started.
#pragma once

#include <string>

#include "dialog_windows.h"

class Transcript {
 public:
  Transcript() : startTick_(GetTickCount()) {}

  // A dialog as seen: handle, process, title and every control's id, class, text.
  void Dialog(const char* event, const DialogSnapshot& dialog);
  // {"event":<event>, <fields>}: fields is a ready JSON fragment or empty.
  void Event(const char* event, const std::string& fields);

  static std::string Quote(const std::string& utf8);

 private:
  void WriteLine(const std::string& line);

  DWORD startTick_;
};
