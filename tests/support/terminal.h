// The console at a keyboard for the tests: a pseudo-terminal in canonical mode
// without echo and without output processing, so that what a program writes
// arrives as written, and what is typed arrives line by line ("\x04" at the start
// of a line is Ctrl-D, the end of the input).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "run.h"

// Runs the built program `name` in `dir` with its standard input and output on a
// pseudo-terminal and its standard error in a file; `typed` is typed in at once.
// `out` holds what the program wrote to the terminal.
RunResult run_at_terminal(const TempDir& dir, const std::string& name, const std::string& typed,
                          const std::vector<std::string>& args = {});

// A pseudo-terminal for a test's own process: `in()` reads what `type` typed.
class Terminal {
 public:
  Terminal();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  std::FILE* in() const { return in_; }
  void type(const std::string& text) const;

 private:
  int master_ = -1;
  std::FILE* in_ = nullptr;
};
