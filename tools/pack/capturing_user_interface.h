// The installer's UserInterface for the pack tool: message texts come from the
// installer's own table in the package's code page, and message boxes are
// caught instead of shown, so that a refusal of the installer's reader becomes
// the one error line that pack prints.
#pragma once

#include <string>
#include <vector>

#include "platform/user_interface.h"

class CapturingUserInterface final : public UserInterface {
 public:
  explicit CapturingUserInterface(unsigned codePage) : codePage_(codePage) {}

  std::string LoadMessage(int id) override;
  int MessageBox(const std::string& text, const std::string& title, unsigned type) override;

  // The texts of the boxes in the order they were "shown", in the code page.
  const std::vector<std::string>& Captured() const { return captured_; }
  // The boxes' texts in UTF-8 on one line: line breaks become blanks.
  std::string CapturedLine() const;

 private:
  unsigned codePage_;
  std::vector<std::string> captured_;
};

// A text of several lines (code-page bytes) as one UTF-8 line.
std::string OneLine(const std::string& text, unsigned codePage);
