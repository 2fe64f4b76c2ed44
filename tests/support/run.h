// Whole-process runs of the generators for the tests: a fresh temporary folder,
// files written into it, the program run there with a given console input.
#pragma once

#include <map>
#include <string>
#include <vector>

struct RunResult {
  int status = -1;     // exit status of the program
  std::string out;     // everything written to standard output
  std::string err;     // everything written to standard error
};

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string path_;
};

// Runs the built program `name` (brenvik, quenlot, ...) in `dir` with `console`
// as its standard input and `args` as its arguments.
RunResult run_in(const TempDir& dir, const std::string& name, const std::string& console,
                 const std::vector<std::string>& args = {});

// Reads a whole file; empty when it does not exist.
std::string read_file(const std::string& path);

// The lines of a text, split at "\n" (a last line without line end is kept).
std::vector<std::string> lines_of(const std::string& text);

// The lines joined again, each ended by "\n".
std::string joined(const std::vector<std::string>& lines);

// The folder of the sources (for examples/).
std::string source_dir();

// The example folder of a program, and a copy of it into a folder.
std::string example_dir(const std::string& prog);
void copy_example(const TempDir& dir, const std::string& prog);

// The argument vector of an exec of a program: `argv0`, then `args`, copied into
// `words` (which must outlive it), ended by a null pointer.
std::vector<char*> exec_argv(const std::string& argv0, const std::vector<std::string>& args,
                             std::vector<std::string>& words);

// A word for the shell: `s` between single quotes.
std::string shell_quoted(const std::string& s);

// Every regular file of a folder by name (hidden files left out).
std::map<std::string, std::string> files_of(const TempDir& dir);
