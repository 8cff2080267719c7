// The driver's scripts: one step per line, UTF-8, '#' starts a comment line.
//   window <ms> <text>   wait for a visible dialog, not yet pressed, whose title or
//                        control texts contain <text> (\n stands for a line feed)
//   press <button>       click IDOK, IDCANCEL, IDYES, IDNO, id:<n> or a caption
//                        in the current window
//   tree <ms> <a|b|c>    in the current window's tree view, expand from the root
//                        along items whose texts contain a, b, c ("*": any
//                        item); select the last
//   shot <ms> <name>     announce a screenshot and wait for <ack-dir>\<name>.done
//   gone <ms>            wait until the current window has closed
//   second <ms>          start another instance and wait for it to end
//   sleep <ms>
//   exit <ms>            wait for the process to end and report its exit code
#pragma once

#include <string>
#include <vector>

struct ScriptStep {
  std::string verb;
  unsigned timeoutMs = 0;
  std::string argument;  // UTF-8, escapes resolved
  int line = 0;
};

// Parses the script text; on a malformed line returns false with error set.
bool ParseScript(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);
