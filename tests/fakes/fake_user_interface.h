// The installer's texts and message boxes for unit tests: texts come from
// messages/messages.def in the code page of the simulated system (Japanese in 932,
// Traditional Chinese in 950); every box is recorded and answered from a
// script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/user_interface.h"

struct ShownBox {
  std::string text;
  std::string title;
  unsigned type = 0;
};

class FakeUserInterface : public UserInterface {
 public:
  // codePage 932 gives the Japanese texts, 950 the Traditional Chinese ones.
  explicit FakeUserInterface(unsigned codePage = 932);

  std::string LoadMessage(int id) override;
  // Records the box, calls onMessageBox, and answers with the next scripted
  // answer; without one, IDOK for MB_OK and IDYES for MB_YESNO.
  int MessageBox(const std::string& text, const std::string& title, unsigned type) override;

  std::deque<int> answers;
  // Called as each box is shown, for tests that look at the disk at that moment.
  std::function<void(const ShownBox&)> onMessageBox;

  const std::vector<ShownBox>& Boxes() const { return boxes_; }
  std::vector<std::string> Texts() const;
  void ClearBoxes() { boxes_.clear(); }

 private:
  unsigned codePage_;
  std::vector<ShownBox> boxes_;
};
