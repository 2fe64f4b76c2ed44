/*
 * Gives a test its own scratch folder, runs a built program there through the shell and returns
 * the exit status and both output streams as strings. run_in passes the console text and the
 * output through dot files in that folder, and reads the results back before removing them. The
 * text helpers split, join and quote what goes in and comes out.
 */
#include "run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = (fs::temp_directory_path() / "tmomtest.XXXXXX").string();
  // mkdtemp replaces the X characters in place while creating the folder, so templ holds the real
  // name only after this call.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With an error code remove_all does not throw on a failed removal, which in a destructor would
  // end the process.
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream f(file(name), std::ios::binary);
  f << content;
}

std::string TempDir::read(const std::string& name) const { return read_file(file(name)); }

bool TempDir::exists(const std::string& name) const { return fs::exists(file(name)); }

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A final line end starts no further line: "a\n\nb\n" gives "a", "" and "b", and an empty text
  // gives no lines.
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::string source_dir() { return TMOM_SOURCE_DIR; }

std::string example_dir(const std::string& prog) { return source_dir() + "/examples/" + prog; }

void copy_example(const TempDir& dir, const std::string& prog) {
  fs::copy(example_dir(prog), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::map<std::string, std::string> files_of(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    if (name[0] != '.' && entry.is_regular_file()) files[name] = read_file(entry.path().string());
  }
  return files;
}

std::vector<char*> exec_argv(const std::string& argv0, const std::vector<std::string>& args,
                             std::vector<std::string>& words) {
  // All strings are in place before their pointers are taken below, since growing the vector could
  // move them.
  words = {argv0};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return argv;
}

std::string shell_quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // A quote closes the quoted part, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

RunResult run_in(const TempDir& dir, const std::string& name, const std::string& console,
                 const std::vector<std::string>& args) {
  dir.write(".console", console);
  std::string cmd =
      "cd " + shell_quoted(dir.path()) + " && " + shell_quoted(std::string(TMOM_BIN_DIR) + "/" + name);
  for (const auto& a : args) cmd += " " + shell_quoted(a);
  // These relative names are opened after the cd, hence inside dir.
  cmd += " < .console > .stdout 2> .stderr";
  int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  fs::remove(dir.file(".console"));
  fs::remove(dir.file(".stdout"));
  fs::remove(dir.file(".stderr"));
  return r;
}
