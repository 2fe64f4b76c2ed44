// A sweep's members, what became of each, and the steps that make, run and report
// them.
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "check.h"

namespace tmomsweep {

constexpr const char* PROGRAM = "tmomsweep";
// The files of a member's folder that tmomsweep writes; every other file there is
// one the program wrote.
constexpr const char* ANSWER_FILE = "answers.txt";
constexpr const char* CONSOLE_FILE = "console.txt";
constexpr const char* ERROR_FILE = "errors.txt";

struct Member {
  std::size_t number = 0;       // from 1
  std::string folder;           // DIR/<number zero-padded>
  std::vector<std::string> values;
};

struct Result {
  bool finished = false;        // ended before any interrupt (listed in the manifest)
  int status = 0;               // exit status; 128+N when a signal N ended it
  std::vector<std::string> files;      // written into its folder, by name
  std::string diagnostic;              // its first line on standard error that is no warning
  std::vector<std::string> warnings;   // its warning lines
  bool checked = false;
  Figures figures;
  bool failed() const { return status != 0 || figures.errors > 0; }
};

struct RunSettings {
  std::string program;             // its name
  std::string executable;          // the path run
  std::vector<std::string> args;   // before the answer file
  unsigned jobs = 1;
  bool check = true;
  bool progress = false;           // a progress line at a terminal
};

// Runs every member in its folder, up to `jobs` at a time, and fills `results`.
// Returns 0, or the signal that interrupted the sweep (members running were ended
// with it and are not finished).
int run_members(const RunSettings& settings, const std::vector<Member>& members, std::vector<Result>& results);

// A finished member's files, diagnostic and warnings; true when its model is to be
// checked.
bool collect(const RunSettings& settings, const Member& member, Result& result);

// The manifest: DIR/sweep.csv and DIR/sweep.json.  False with a reason when a file
// cannot be written.
bool write_manifest(const std::string& dir, const std::string& program, const std::vector<std::string>& names,
                    const std::vector<Member>& members, const std::vector<Result>& results, std::string& reason);

// The members and their values as CSV (--dry-run).
std::string member_list(const std::vector<std::string>& names, const std::vector<Member>& members);

// One CSV field (quoted when it must be).
std::string csv_field(const std::string& text);
// Text in single quotes for a POSIX shell.
std::string shell_quoted(const std::string& text);

// The whole program: the exit status.
int run(int argc, char** argv);

}  // namespace tmomsweep
