// The frame of every generator's main: the command line (answer file, saved
// answers, --help, --version), the run itself, and the one place where a stop
// becomes its diagnostic and exit status.
#pragma once

struct ProgramInfo {
  const char* name;     // lower-case program name, first word of every diagnostic
  const char* summary;  // one line: what the program builds
  // A sentence or two on what the program builds, the start of the --help paragraph.
  const char* description = nullptr;
  // The questions in the order asked, one line each ("  " before a question that is
  // always asked, more blanks before one that an earlier answer selects), each line
  // ended by "\n".  Listed by --help.
  const char* questions = nullptr;
};

// Runs `body` as the whole dialogue.  Returns the exit status: 0 at the normal end
// (after every file is flushed and closed) and after --help and --version, 1 at a
// stop (diagnostic written, files closed with what was written), 2 for a usage error.
int run_program(const ProgramInfo& info, int argc, char** argv, void (*body)());
