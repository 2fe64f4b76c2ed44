// The command line of every program: [OPTION]... [OPERAND]..., read from left to
// right; the first of --help, --version and a usage error decides what the run
// does.  Each program lists its options once, with their --help text, and gets
// its usage errors, --help and --version from here (the manual pages are made
// from that --help).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One option: a flag ("--json") or an option with a value ("--gap LENGTH", also
// "--gap=LENGTH").
struct OptionRule {
  std::string name;        // "--gap"
  std::string value_name;  // "LENGTH"; empty for a flag
  std::string help;        // its text in --help
  // Takes the value (empty for a flag); false when the value is not accepted.  An
  // option given again is taken again, so an option may gather a list.
  std::function<bool(std::string_view value)> set;
};

struct CommandRules {
  std::string program;              // first word of every line ("tmomview")
  std::string operands;             // the operands in the usage line ("[ANSWERFILE]", "FILE...")
  std::size_t max_operands = 1;     // one more is an "extra operand"
  // Fewer is a "missing file operand" (with "after 'LAST'" when some are given).
  std::size_t min_operands = 0;
  bool dash_is_operand = false;     // "-" is an operand, not an option (an option's value may be "-" anyway)
  std::vector<OptionRule> options;  // listed in --help in this order, then --help and --version
  // When given, asked once every option and operand is read and their numbers are
  // right: the usage error's line for a command line whose parts do not go
  // together (or name nothing usable), empty when it may run.
  std::function<std::string(const std::vector<std::string>& operands)> check;
  // The --help text around the options: a one-line summary, the paragraphs on what
  // the program does (each wrapped), and what follows the options (as written),
  // ending with the exit status.
  std::string summary;
  std::vector<std::string> description;
  std::string after_options;
};

struct ParsedCommand {
  enum class Action { RUN, HELP, VERSION, USAGE_ERROR };
  Action action = Action::RUN;
  // For a usage error, the line that names it ("unrecognized option '--bogus'").
  std::string error;
  std::vector<std::string> operands;
};

ParsedCommand parse_command_line(const CommandRules& rules, int argc, const char* const* argv);

// The --help text: usage, summary, description, options, what follows them.
std::string help_text(const CommandRules& rules);

// What a parsed command line that does not run does: --help and --version print
// (exit status 0, or 1 when standard output fails), a usage error writes its two
// lines on standard error (2).  -1 for a command line that runs.
int command_line_outcome(const CommandRules& rules, const ParsedCommand& parsed);

// A usage error found after the command line was read (in the files it names):
// its two lines on standard error; returns 2.
int usage_error(const CommandRules& rules, std::string_view line);

// Text wrapped at 79 columns, continuation lines indented by `indent` blanks, the
// first line starting at column `column`; ended by a line end.
void wrap_help(std::string& out, std::string_view text, std::size_t column = 0, std::size_t indent = 0);
