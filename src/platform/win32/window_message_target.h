// A window that receives the stream decoder's progress message, delivered
// synchronously (SendMessageA) into its window procedure.
#pragma once

#include "platform/progress_sink.h"
#include "platform/win32/win32_api.h"

class WindowMessageTarget final : public MessageTarget {
 public:
  explicit WindowMessageTarget(HWND window) : window_(window) {}
  void Send(uint32_t message) override { ::SendMessageA(window_, message, 0, 0); }

 private:
  HWND window_;
};
