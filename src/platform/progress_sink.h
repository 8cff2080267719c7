// Where the install run reports progress: the progress dialog in the installer,
// a recorder in tests. Ranges are 32-bit, so more than 65535 chunks show right.
#pragma once

#include <cstdint>
#include <string>

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetProgressFile(uint32_t total, const std::string& text) = 0;
  virtual void SetProgressPosition(uint32_t position) = 0;
  // Shows at once what a sink that paces its paints still holds back: the run
  // calls it before it pauses, at the start of a file that takes a while to
  // write (so that its name is seen), and at its end.
  virtual void ShowPendingProgress() {}
};

// Where the stream decoder reports every 8192 bytes of output (a window that
// receives a message, synchronously).
class MessageTarget {
 public:
  virtual ~MessageTarget() = default;
  virtual void Send(uint32_t message) = 0;
};
