// The sweep from its command line to its manifest: the members made from the
// template and the parameters, their folders and answer files prepared, then run
// (or listed, or written as commands for another runner).
#include "sweep.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "interrupt.h"
#include "options.h"
#include "params.h"

namespace tmomsweep {

namespace {

int error(const std::string& message) {
  std::fprintf(stderr, "%s: error: %s\n", PROGRAM, message.c_str());
  std::fflush(stderr);
  return 1;
}

bool read_whole(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return !in.bad();
}

std::string reason_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "cannot be read";
}

// The members of the sweep, or a usage error's line in `fault`.
bool make_members(const Options& o, const std::string& template_text, Sweep& sweep, Template& t, std::string& fault,
                  std::string& unreadable) {
  try {
    t = parse_template(template_text);
    std::vector<Axis> axes;
    for (const AxisSource& a : o.axes) {
      if (!a.csv) {
        axes.push_back(parse_param(a.text));
        continue;
      }
      std::string csv;
      if (!read_whole(a.text, csv)) {
        unreadable = a.text;
        return false;
      }
      axes.push_back(parse_csv(csv, a.text));
    }
    sweep = combine(axes);
    match(t, sweep.names);
  } catch (const ParamError& e) {
    fault = e.what();
    return false;
  }
  return true;
}

std::vector<Member> numbered(const Options& o, Sweep& sweep) {
  const std::size_t width = std::to_string(sweep.members.size()).size();
  std::string dir = o.out;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (dir != "/") dir += '/';
  std::vector<Member> members;
  members.reserve(sweep.members.size());
  for (std::size_t k = 0; k < sweep.members.size(); ++k) {
    Member m;
    m.number = k + 1;
    std::string digits = std::to_string(k + 1);
    digits.insert(0, width - digits.size(), '0');
    m.folder = dir + digits;
    m.values = std::move(sweep.members[k]);
    members.push_back(std::move(m));
  }
  return members;
}

// The program a member runs: the one installed beside tmomsweep, else the one on PATH.
std::string find_program(const std::string& name) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) {
    std::string path(self, static_cast<std::size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  const char* env = std::getenv("PATH");
  std::string dirs = env ? env : "";
  for (std::size_t at = 0; at <= dirs.size();) {
    std::size_t colon = dirs.find(':', at);
    if (colon == std::string::npos) colon = dirs.size();
    std::string path = colon > at ? dirs.substr(at, colon - at) : std::string(".");
    path += '/';
    path += name;
    std::error_code ec;
    if (::access(path.c_str(), X_OK) == 0) return std::filesystem::absolute(path, ec).string();
    at = colon + 1;
  }
  return "";
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folders of `path` that do not exist yet, the outermost first.
std::vector<std::string> missing_folders(const std::string& path) {
  // Taken as written ("a/b/../c" makes a/b too), without its trailing slashes.
  std::filesystem::path p(path);
  while (!p.has_filename() && p.has_parent_path() && p != p.parent_path()) p = p.parent_path();
  std::vector<std::string> missing;
  for (struct stat st {}; !p.empty() && ::lstat(p.c_str(), &st) != 0 && errno == ENOENT; p = p.parent_path()) {
    missing.insert(missing.begin(), p.string());
    if (p == p.parent_path()) break;
  }
  return missing;
}

// A member's folder and its answer file, what was made noted in `made`.
bool prepare_member(const Member& m, const std::string& answers, WhatWasMade& made, std::string& fault) {
  std::error_code ec;
  if (std::filesystem::create_directory(m.folder, ec)) made.folders.push_back(m.folder);
  if (ec) {
    fault = "cannot make the folder '" + m.folder + "': " + ec.message();
    return false;
  }
  const std::string path = m.folder + "/" + ANSWER_FILE;
  OutputFile f;
  std::string reason;
  if (!open_output_file(path, f, Cut::KEEP_WRITTEN)) {
    reason = open_failure_reason();
  } else if (write_whole_output(f, answers, reason)) {
    if (finish_output_file(f)) {
      made.answer_files.push_back(f);
      return true;
    }
    reason = write_failure_reason();
  }
  fault = "cannot write " + path + ": " + reason;
  return false;
}

// DIR made (it must be new or empty) with every member's folder and answer file;
// `made` tells what was made, also when a step fails.
bool prepare(const Options& o, const Template& t, const std::vector<std::string>& names, const std::vector<Member>& members,
             WhatWasMade& made, std::string& fault) {
  std::error_code ec;
  if (std::filesystem::exists(o.out, ec) && !(std::filesystem::is_directory(o.out, ec) && std::filesystem::is_empty(o.out, ec))) {
    fault = "'" + o.out + "' is not an empty folder: name a new one with --out, or remove it";
    return false;
  }
  made.folders = missing_folders(o.out);
  std::filesystem::create_directories(o.out, ec);
  if (ec) {
    fault = "cannot make the folder '" + o.out + "': " + ec.message();
    return false;
  }
  for (const Member& m : members)
    if (!prepare_member(m, t.fill(names, m.values), made, fault)) return false;
  return true;
}

// One shell command per member, for GNU parallel or a job array.
std::string commands(const RunSettings& s, const std::vector<Member>& members) {
  std::string program = shell_quoted(s.executable);
  for (const std::string& a : s.args) {
    program += ' ';
    program += shell_quoted(a);
  }
  std::string out;
  std::error_code ec;
  for (const Member& m : members)
    out += "cd " + shell_quoted(std::filesystem::absolute(m.folder, ec).lexically_normal().string()) + " && " + program +
           " " + ANSWER_FILE + " <" + "/dev/null >" + CONSOLE_FILE + " 2>" + ERROR_FILE + "\n";
  return out;
}

bool write_to_standard_output(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

unsigned processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1;
}

const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// An interrupt that came while interrupts were held, taken; 0 when none.
int taken_interrupt() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : INTERRUPTS) sigaddset(&set, sig);
  const timespec now{0, 0};
  const int sig = ::sigtimedwait(&set, nullptr, &now);
  return sig > 0 ? sig : 0;
}

// While tmomsweep writes its own files (the manifest, the commands) interrupts are
// taken as every program of the suite takes them: the first one (or `already`, the
// one that ended the members) is noted and the files are finished; another one
// ends the sweep at once, the files not yet in place left as they were.
void take_interrupts_while_writing(int already) {
  pending_interrupt = already;
  catch_interrupts(PROGRAM, Interrupts::AT_NEXT_LINE);
  sigset_t set;
  sigemptyset(&set);
  for (int sig : INTERRUPTS) sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

int interrupted(int sig) {
  std::fprintf(stderr, "%s: error: interrupted\n", PROGRAM);
  std::fflush(stderr);
  return 128 + sig;
}

int sweep(const CommandRules& rules, const Options& o);

// The commands written to --emit-commands' file; a file that cannot be written
// takes the folders just prepared away again.
int emit_commands(const Options& o, const RunSettings& settings, const std::vector<Member>& members, WhatWasMade& made) {
  const std::string text = commands(settings, members);
  take_interrupts_while_writing(0);
  if (o.emit_file == "-") {
    if (write_to_standard_output(text)) return 0;
    made.undo();
    return error("write failure on standard output");
  }
  WholeFiles files;
  if (!files.write(o.emit_file, text)) {
    made.undo();
    return error(files.failure());
  }
  if (pending_interrupt) return interrupted(pending_interrupt);
  if (files.finish()) return 0;
  made.undo();
  return error(files.failure());
}

}  // namespace

int run(int argc, char** argv) {
  Options options;
  const CommandRules rules = sweep_command(options);
  const ParsedCommand command = parse_command_line(rules, argc, argv);
  if (const int status = command_line_outcome(rules, command); status >= 0) return status;
  return sweep(rules, options);
}

namespace {

int sweep(const CommandRules& rules, const Options& o) {
  std::string template_text;
  if (!read_whole(o.template_file, template_text))
    return error("cannot read the template " + o.template_file + ": " + reason_of(o.template_file));
  Sweep s;
  Template t;
  std::string fault, unreadable;
  if (!make_members(o, template_text, s, t, fault, unreadable)) {
    if (!unreadable.empty()) return error("cannot read the parameter file " + unreadable + ": " + reason_of(unreadable));
    return usage_error(rules, fault);
  }
  const std::vector<std::string> names = s.names;
  const std::vector<Member> members = numbered(o, s);
  if (o.dry_run) return write_to_standard_output(member_list(names, members)) ? 0 : error("write failure on standard output");

  RunSettings settings;
  settings.program = o.program;
  settings.executable = find_program(o.program);
  if (settings.executable.empty()) return error("the program " + o.program + " is found neither beside tmomsweep nor on PATH");
  if (o.strict) settings.args.emplace_back("--strict");
  settings.jobs = o.jobs > 0 ? o.jobs : processors();
  // The analysis objects of tmomjob refer to a model of other files: alone they
  // are no model to check.
  settings.check = o.check && o.program != "tmomjob";
  settings.progress = ::isatty(STDERR_FILENO) == 1;
  if (o.emit && o.emit_file != "-") {
    if (same_file(o.emit_file, o.template_file)) return error("'" + o.emit_file + "' is the template; the commands go to another file");
    for (const AxisSource& a : o.axes)
      if (a.csv && same_file(o.emit_file, a.text)) return error("'" + o.emit_file + "' is the parameter file " + a.text);
  }

  // Interrupts wait while the members are prepared and run: the sweep ends at a
  // point where its files are whole.
  sigset_t held;
  sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&held, sig);
  sigprocmask(SIG_BLOCK, &held, nullptr);
  WhatWasMade made;
  if (!prepare(o, t, names, members, made, fault)) {
    made.undo();
    return error(fault);
  }
  // An interrupt while the folders were made: no member runs (the manifest is
  // empty), no command is written.
  int sig = taken_interrupt();
  if (o.emit) return sig ? interrupted(sig) : emit_commands(o, settings, members, made);
  std::vector<Result> results(members.size());
  if (!sig) sig = run_members(settings, members, results);
  take_interrupts_while_writing(sig);
  std::string failure;
  if (!write_manifest(o.out, o.program, names, members, results, failure)) return error(failure);
  if (pending_interrupt) return interrupted(pending_interrupt);
  for (const Result& r : results)
    if (r.failed()) return 1;
  return 0;
}

}  // namespace

}  // namespace tmomsweep
