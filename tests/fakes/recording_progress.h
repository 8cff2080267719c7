// A progress sink that records every update of the install run, in order, so
// tests can check ranges, file texts and bar positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/progress_sink.h"

class RecordingProgress : public ProgressSink {
 public:
  struct Call {
    bool isFile = false;  // SetProgressFile; otherwise SetProgressPosition
    uint32_t value = 0;   // the total for a file call, the position otherwise
    std::string text;     // the file text of a file call
    bool operator==(const Call&) const = default;
  };

  void SetProgressFile(uint32_t total, const std::string& text) override { calls.push_back({true, total, text}); }
  void SetProgressPosition(uint32_t position) override { calls.push_back({false, position, {}}); }

  std::vector<uint32_t> Positions() const {
    std::vector<uint32_t> positions;
    for (const Call& call : calls)
      if (!call.isFile) positions.push_back(call.value);
    return positions;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const Call& call : calls)
      if (call.isFile) files.push_back(call.text);
    return files;
  }

  std::vector<Call> calls;
};
