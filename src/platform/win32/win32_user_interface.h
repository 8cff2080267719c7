// The installer's texts from its own string table, and message boxes without
// an owner window.
#pragma once

#include "platform/user_interface.h"
#include "platform/win32/win32_api.h"

class Win32UserInterface final : public UserInterface {
 public:
  // module: where the string table lives (the executable itself).
  explicit Win32UserInterface(HMODULE module) : module_(module) {}

  std::string LoadMessage(int id) override;
  int MessageBox(const std::string& text, const std::string& title, unsigned type) override;

 private:
  HMODULE module_;
};
