// The one kind of error the pack commands raise: its text is the single line
// that the command line prints on stderr before exiting non-zero.
#pragma once

#include <stdexcept>
#include <string>

class PackError : public std::runtime_error {
 public:
  explicit PackError(const std::string& line) : std::runtime_error(line) {}
};
