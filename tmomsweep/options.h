// The command line of tmomsweep: its options, in one table for the common parser.
#pragma once

#include <string>
#include <vector>

#include "command_line.h"

namespace tmomsweep {

// How the values of the parameters are given, in command-line order: a --param
// argument, or a --params CSV file.
struct AxisSource {
  bool csv = false;
  std::string text;  // NAME=VALUES, or the CSV file's name
};

struct Options {
  std::string program;    // one of the dialogue programs
  std::string template_file;
  std::vector<AxisSource> axes;
  std::string out = "sweep";
  unsigned jobs = 0;      // 0: the number of processors
  bool strict = false;    // passed to every member
  bool check = true;      // the checks of the model library on every member
  bool dry_run = false;
  bool emit = false;      // --emit-commands FILE
  std::string emit_file;
};

// The programs a sweep runs: those that ask questions.
extern const char* const DIALOGUE_PROGRAMS[6];

// The command line: its options set `o`, and its check sets o.program and
// o.template_file from the operands PROGRAM TEMPLATE.  `o` outlives the rules.
CommandRules sweep_command(Options& o);

}  // namespace tmomsweep
