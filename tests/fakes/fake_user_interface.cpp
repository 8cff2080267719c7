// Message texts from the one message table, converted as Windows would show
// them on a Japanese or Traditional Chinese system.
#include "fakes/fake_user_interface.h"

#include "fakes/test_text.h"
#include "platform/win32_codes.h"

namespace {
struct TableText {
  int id;
  const char* japanese;
  const char* chinese;
};
// Each MESSAGE line of the .def file expands to {id, ja, zh}, dropping the name, so the table
// follows that file's order.
constexpr TableText kTable[] = {
#define MESSAGE(id, name, ja, zh) {id, ja, zh},
#include "messages/messages.def"
#undef MESSAGE
};
}  // namespace

FakeUserInterface::FakeUserInterface(unsigned codePage) : codePage_(codePage) {}

std::string FakeUserInterface::LoadMessage(int id) {
  // This is a linear search: 950 selects the Chinese text and any other code page the Japanese. An
  // id not in the table gives an empty string.
  for (const TableText& entry : kTable)
    if (entry.id == id) return ToCodePage(codePage_ == 950 ? entry.chinese : entry.japanese, codePage_);
  return {};
}

int FakeUserInterface::MessageBox(const std::string& text, const std::string& title, unsigned type) {
  boxes_.push_back({text, title, type});
  // The box is stored first, so back() is this box and the callback sees the disk before the
  // answer is given.
  if (onMessageBox) onMessageBox(boxes_.back());
  if (!answers.empty()) {
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  // The type must equal MB_YESNO exactly; any other type, including one with extra flags, is
  // answered with IDOK.
  return type == win32::kMbYesNo ? win32::kIdYes : win32::kIdOk;
}

std::vector<std::string> FakeUserInterface::Texts() const {
  std::vector<std::string> texts;
  for (const ShownBox& box : boxes_) texts.push_back(box.text);
  return texts;
}
