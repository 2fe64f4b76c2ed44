// The command line of tmomsweep: every option is read here, in one table.
#pragma once

#include <string>
#include <vector>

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

struct Parsed {
  enum class Action { RUN, HELP, VERSION, USAGE_ERROR };
  Action action = Action::RUN;
  std::string error;  // the usage error's line
  Options options;
};

// Reads the arguments from left to right; the first of --help, --version and a
// usage error decides.
Parsed parse_arguments(int argc, const char* const* argv);

// The --help text.
std::string help_text();

}  // namespace tmomsweep
