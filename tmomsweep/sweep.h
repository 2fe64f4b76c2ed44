// A sweep's members, what became of each, and the steps that make, run and report
// them.
#pragma once

#include <csignal>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "outfile.h"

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

// Files written whole that take their places together (the two files of the
// manifest; the commands): each goes into a new file beside its target and is
// renamed over it by finish, once all are complete, so a file is either as it was
// or complete.  An existing file keeps its owner and permission bits, and one that
// this run may not write is refused ("open failure").  A write that fails drops
// every one not yet in place: the targets keep what they held, and a file that
// did not exist is not made.
class WholeFiles {
 public:
  WholeFiles() = default;
  ~WholeFiles();  // drops every file not in place
  WholeFiles(const WholeFiles&) = delete;
  WholeFiles& operator=(const WholeFiles&) = delete;

  // `text` as the whole of `path`, to be put in place by finish.
  bool write(const std::string& path, std::string_view text);
  bool finish();
  // When write or finish failed: "cannot write <path>: <reason>".
  const std::string& failure() const { return failure_; }

 private:
  std::vector<OutputFile> files_;
  std::string failure_;
};

// What preparing the members made, to be removed again when the sweep cannot go
// on: the folders in the order they were made, and the answer files.
struct WhatWasMade {
  std::vector<std::string> folders;
  std::vector<OutputFile> answer_files;
  // Removes the answer files (each while its name still stands for the file made)
  // and then the folders that are empty again, the last made first.
  void undo();
};

// The manifest: DIR/sweep.csv and DIR/sweep.json, written and put in place
// together.  False, with "cannot write ..." in `failure`, when they are not (a
// file not put in place is as it was: a write that fails leaves neither).
bool write_manifest(const std::string& dir, const std::string& program, const std::vector<std::string>& names,
                    const std::vector<Member>& members, const std::vector<Result>& results, std::string& failure);

// The members and their values as CSV (--dry-run).
std::string member_list(const std::vector<std::string>& names, const std::vector<Member>& members);

// One CSV field (quoted when it must be).
std::string csv_field(const std::string& text);
// Text in single quotes for a POSIX shell.
std::string shell_quoted(const std::string& text);

// The whole program: the exit status.
int run(int argc, char** argv);

}  // namespace tmomsweep
