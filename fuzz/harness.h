// Shared pieces of the fuzz targets: a scratch folder per run, the examples of a
// program, and a whole in-process run of a generator with the end rule checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

using FileList = std::vector<std::pair<std::string, std::string>>;  // name, content

// The example folder of a program: its answer files (*.ans) and its input files,
// each list sorted by name.
struct Examples {
  FileList answers;
  FileList inputs;
};
const Examples& examples_of(const std::string& program);

// What a run wrote on standard error, and its exit status.
struct RunOutcome {
  int status = 0;
  std::string err;
};

// Runs the generator (its main renamed tmom_program_main) in a fresh empty folder
// holding `files`, replaying the answer file `answers` (named at the console) with
// the command-line `options`, with standard output and standard error captured.
// Aborts unless the run ends normally (exit 0, nothing but warning lines on
// standard error) or with warning lines, then exactly one diagnostic line, and
// exit 1.  While it runs, a file name with a '/' cannot be opened: fuzzed names
// stay in the folder.
RunOutcome run_generator(const std::string& program, const FileList& files, const std::string& answers,
                         const std::vector<std::string>& options = {});

// A fresh empty folder as the working directory for one reader call; the
// console channels point at a file holding `console_in` and at /dev/null, and so
// does the standard error stream while the object lives.
class Scratch {
 public:
  explicit Scratch(const std::string& console_in = "");
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  void write(const std::string& name, const std::string& content) const;

 private:
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* saved_err_;
};

inline std::string bytes_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}
