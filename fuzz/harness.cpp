/*
 * Gives each fuzz iteration an empty run folder as working directory and drives the program under
 * test inside it. Whole generator runs swap the standard streams for files, call the program's
 * main in this process, then check its exit status against what it wrote on standard error. Reader
 * targets use a scratch object instead, which points the channels at a console file for its
 * lifetime. Both share one run folder per process, so starting either one wipes what the previous
 * one left.
 */
#include "harness.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "channels.h"

namespace fs = std::filesystem;

// The generator linked into this target (absent from the reader targets).
__attribute__((weak)) int tmom_program_main(int argc, char** argv);

namespace {

// True only while the generator's main runs; the harness opens its own files by absolute path,
// which the wrapper would refuse otherwise.
bool confined = false;

// A file that cannot be opened reads as an empty string.
std::string slurp(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The folder that holds the run folders of this process.
const fs::path& base_dir() {
  static const fs::path base = [] {
    std::string templ = (fs::temp_directory_path() / "tmomfuzz.XXXXXX").string();
    if (!mkdtemp(templ.data())) std::abort();
    std::atexit([] {
      std::error_code ec;
      fs::current_path(fs::temp_directory_path(), ec);
      fs::remove_all(base_dir(), ec);
    });
    return fs::path(templ);
  }();
  return base;
}

// Empties the run folder and makes it the working directory.
void enter_run_dir() {
  fs::path run = base_dir() / "run";
  // Step out first: the working directory may still be the run folder about to be removed.
  fs::current_path(base_dir());
  fs::remove_all(run);
  fs::create_directory(run);
  fs::current_path(run);
}

void put_file(const fs::path& name, const std::string& content) {
  std::ofstream f(name, std::ios::binary);
  f << content;
  if (!f) std::abort();
}

// Prints to stderr, so the caller must have put the real stream back before calling.
[[noreturn]] void broken(const std::string& program, const std::string& why, const std::string& text) {
  std::fprintf(stderr, "%s broke the end rule: %s\n---\n%s\n---\n", program.c_str(), why.c_str(),
               text.c_str());
  std::abort();
}

}  // namespace

// Every fopen of the programs goes through here (the fuzz build links with
// --wrap=fopen): during a fuzzed run only names inside the run folder open.
extern "C" std::FILE* __real_fopen(const char* name, const char* mode);
extern "C" std::FILE* __wrap_fopen(const char* name, const char* mode) {
  // Any slash is refused, so "/etc/x", "../x" and "sub/x" all fail as a file without permission
  // would.
  if (confined && std::strchr(name, '/') != nullptr) {
    errno = EACCES;
    return nullptr;
  }
  return __real_fopen(name, mode);
}

const Examples& examples_of(const std::string& program) {
  // Each folder is read once; map nodes do not move, so returned references stay valid as other
  // programs are added.
  static std::map<std::string, Examples> cache;
  auto it = cache.find(program);
  if (it != cache.end()) return it->second;
  Examples ex;
  for (const auto& entry : fs::directory_iterator(fs::path(TMOM_EXAMPLES_DIR) / program)) {
    if (!entry.is_regular_file()) continue;
    auto file = std::make_pair(entry.path().filename().string(), slurp(entry.path()));
    (entry.path().extension() == ".ans" ? ex.answers : ex.inputs).push_back(std::move(file));
  }
  // Directory order is unspecified; sorting lets the same fuzz bytes pick the same example on
  // every run.
  std::sort(ex.answers.begin(), ex.answers.end());
  std::sort(ex.inputs.begin(), ex.inputs.end());
  if (ex.answers.empty()) std::abort();
  return cache.emplace(program, std::move(ex)).first->second;
}

RunOutcome run_generator(const std::string& program, const FileList& files, const std::string& answers,
                         const std::vector<std::string>& options) {
  enter_run_dir();
  for (const auto& [name, content] : files) put_file(name, content);
  // The console files lie outside the run folder, out of reach of fuzzed names.
  const fs::path console = base_dir() / "console", out = base_dir() / "stdout",
                 errors = base_dir() / "stderr";
  put_file(console, "1\n" + answers + "\n");

  std::FILE* saved_in = stdin;
  std::FILE* saved_out = stdout;
  std::FILE* saved_err = stderr;
  stdin = std::fopen(console.c_str(), "r");
  stdout = std::fopen(out.c_str(), "w");
  stderr = std::fopen(errors.c_str(), "w");
  if (!stdin || !stdout || !stderr) std::abort();

  std::vector<std::string> words = {program};
  words.insert(words.end(), options.begin(), options.end());
  std::vector<char*> argv;
  // These pointers aim into the strings of words, which must not change from here until main
  // returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  confined = true;
  int status = tmom_program_main(static_cast<int>(words.size()), argv.data());
  confined = false;

  // Closing flushes the buffers, so the errors file is complete when it is read back below.
  std::fclose(stdin);
  std::fclose(stdout);
  std::fclose(stderr);
  stdin = saved_in;
  stdout = saved_out;
  stderr = saved_err;

  RunOutcome outcome{status, slurp(errors)};
  const std::string& err = outcome.err;
  // The warning loop relies on this final line end: find always hits, so the position moves
  // forward each time.
  if (!err.empty() && err.back() != '\n') broken(program, "standard error not ended by a line end", err);
  // Warnings first, each one line; at a stop, one diagnostic line after them.
  const std::string warning = program + ": warning: ";
  // For program "p" and the text "p: warning: a\np: error: b\n", the position moves from 0 to 14
  // and the error line is left.
  std::size_t at = 0;
  while (at < err.size() && err.compare(at, warning.size(), warning) == 0) at = err.find('\n', at) + 1;
  const std::string rest = err.substr(at);
  if (status == 0) {
    if (!rest.empty()) broken(program, "exit 0 with a diagnostic", err);
    return outcome;
  }
  if (status != 1) broken(program, "exit status " + std::to_string(status), err);
  const std::string head = program + ": error: ";
  if (rest.compare(0, head.size(), head) != 0 || std::count(rest.begin(), rest.end(), '\n') != 1)
    broken(program, "not exactly one diagnostic line after the warnings", err);
  return outcome;
}

Scratch::Scratch(const std::string& console_in) {
  enter_run_dir();
  const fs::path console = base_dir() / "console";
  put_file(console, console_in);
  in_ = std::fopen(console.c_str(), "r");
  out_ = std::fopen("/dev/null", "w");
  if (!in_ || !out_) std::abort();
  reset_channels(in_, out_);
  // The warnings about answers go nowhere (the sanitizers write to the descriptor).
  saved_err_ = stderr;
  stderr = out_;
}

// The order matters: stderr and the channels must let go of the two files before these are closed.
Scratch::~Scratch() {
  stderr = saved_err_;
  close_all_channels(true);
  reset_channels();
  std::fclose(in_);
  std::fclose(out_);
}

void Scratch::write(const std::string& name, const std::string& content) const {
  put_file(name, content);
}
