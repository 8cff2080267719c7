// The installer's own texts and its message boxes. Boxes have no owner window.
#pragma once

#include <string>

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // Text of a string-table id in the ANSI code page; empty when there is none.
  virtual std::string LoadMessage(int id) = 0;
  // Shows a box and returns the button that closed it (IDOK, IDYES, IDNO).
  virtual int MessageBox(const std::string& text, const std::string& title, unsigned type) = 0;
};
