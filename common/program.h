// The frame of every generator's main: the command line (--help, --version), the
// run itself, and the one place where a stop becomes its diagnostic and exit status.
#pragma once

struct ProgramInfo {
  const char* name;     // lower-case program name, first word of every diagnostic
  const char* summary;  // one line: what the program builds
};

// Runs `body` as the whole dialogue.  Returns the exit status: 0 at the normal end
// (after every file is flushed and closed), 1 at a stop (diagnostic written, files
// closed with what was written), 2 for an unknown argument.
int run_program(const ProgramInfo& info, int argc, char** argv, void (*body)());
