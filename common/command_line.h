// The command line of every generator: [OPTION]... [ANSWERFILE], read from left to
// right; the first of --help, --version and a usage error decides what the run does.
#pragma once

#include <cstdio>
#include <string>

#include "dialogue.h"
#include "program.h"

struct CommandLine {
  enum class Action { RUN, HELP, VERSION, USAGE_ERROR };
  Action action = Action::RUN;
  // For a usage error, the line that names it ("unrecognized option '--bogus'").
  std::string error;
  AnswerOptions answers;
};

CommandLine parse_command_line(int argc, const char* const* argv);

// The --help text: usage, summary, paragraph, options, questions, exit status.
std::string help_text(const ProgramInfo& info);
