// Parsing of driver scripts into steps.
#include "driver_script.h"

#include <cstdlib>

namespace {

// Every verb except press is followed by a number of milliseconds, gone and exit included.
bool TakesTimeout(const std::string& verb) { return verb != "press"; }

// This list must match the verbs that ScriptRunner::RunStep dispatches. A verb missing here is
// rejected while parsing.
bool KnownVerb(const std::string& verb) {
  for (const char* known : {"window", "press", "tree", "shot", "gone", "second", "sleep", "exit"})
    if (verb == known) return true;
  return false;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'n' || text[i + 1] == '\\')) {
      out += text[i + 1] == 'n' ? '\n' : '\\';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits off the first blank-separated word of rest.
std::string TakeWord(std::string& rest) {
  // Example: rest "  500 OK" yields "500" and leaves "OK". Only the one blank after the word is
  // dropped, so any further blanks stay at the front of rest and end up in the argument.
  size_t start = rest.find_first_not_of(" \t");
  if (start == std::string::npos) {
    rest.clear();
    return {};
  }
  size_t end = rest.find_first_of(" \t", start);
  std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
  rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
  return word;
}

}  // namespace

// Lines are split at '\n'. Blank and comment lines are counted too, so error messages and
// step.line point at the real line of the file.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error) {
  size_t pos = 0;
  int lineNumber = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A line that starts with these three bytes loses them, so a verb right after them is still
    // recognised.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    std::string rest = line;
    ScriptStep step;
    step.line = lineNumber;
    step.verb = TakeWord(rest);
    // A blank line, or one whose first word starts with '#', produces no step.
    if (step.verb.empty() || step.verb[0] == '#') continue;
    if (!KnownVerb(step.verb)) {
      error = "line " + std::to_string(lineNumber) + ": unknown step '" + step.verb + "'";
      return false;
    }
    if (TakesTimeout(step.verb)) {
      std::string number = TakeWord(rest);
      char* stop = nullptr;
      unsigned long value = std::strtoul(number.c_str(), &stop, 10);
      // The stop pointer must reach the end of the word, so "50ms" or an empty word is rejected.
      if (number.empty() || *stop != '\0') {
        error = "line " + std::to_string(lineNumber) + ": '" + step.verb + "' needs a time in ms";
        return false;
      }
      step.timeoutMs = unsigned(value);
    }
    // Everything after the verb and timeout, inner blanks included, becomes the argument. window
    // and gone may keep an empty one, and an empty window text is contained in any dialog.
    step.argument = Unescape(rest);
    if ((step.verb == "press" || step.verb == "shot" || step.verb == "tree") && step.argument.empty()) {
      error = "line " + std::to_string(lineNumber) + ": '" + step.verb + "' needs an argument";
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}
