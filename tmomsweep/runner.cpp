// Running the members: one process per member in its own folder, up to `jobs` at
// a time.  The members are separate processes because the generators keep their
// working storage for the whole run (their routines are not reentrant) and end a
// run by ending the process.  The checks run on threads of tmomsweep: the model
// library keeps everything it reads and finds in its Model object and nothing in
// shared storage, so one Model per thread is safe, and a member's check then
// overlaps the runs of the next members.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "sweep.h"

extern char** environ;

namespace tmomsweep {

namespace {

using Clock = std::chrono::steady_clock;

const int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_child(int) {}

// Starts a member: its folder the working directory, standard input /dev/null,
// standard output and error into its files, its own process group (an interrupt
// at the terminal reaches tmomsweep, which passes it on once).  -1 with errno.
pid_t spawn(const RunSettings& s, const Member& m) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  posix_spawn_file_actions_addchdir_np(&actions, m.folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, CONSOLE_FILE, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  posix_spawn_file_actions_addopen(&actions, 2, ERROR_FILE, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  std::vector<std::string> words{s.program};
  words.insert(words.end(), s.args.begin(), s.args.end());
  words.emplace_back(ANSWER_FILE);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, s.executable.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return -1;
  }
  return pid;
}

std::string clock_text(double seconds) {
  const long s = static_cast<long>(seconds + 0.5);
  const std::string ss = std::to_string(s % 60);
  return std::to_string(s / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

class Progress {
 public:
  Progress(const RunSettings& s, std::size_t total) : on_(s.progress), total_(total), start_(Clock::now()) {}
  void ended(const Member& m, const Result& r) {
    ++done_;
    if (r.failed()) {
      ++failed_;
      if (!on_) failure_line(m, r);
    }
    draw(false);
  }
  // The line again, at most ten times a second unless `now`.
  void draw(bool now) {
    if (!on_) return;
    const Clock::time_point t = Clock::now();
    if (!now && t - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = t;
    const double elapsed = std::chrono::duration<double>(t - start_).count();
    std::string line = "\r";
    line += PROGRAM;
    line += ": " + std::to_string(done_) + " of " + std::to_string(total_) +
                       " members done, " + std::to_string(failed_) + " failed, " + clock_text(elapsed) + " elapsed";
    if (done_ > 0 && done_ < total_)
      line += ", " + clock_text(elapsed / static_cast<double>(done_) * static_cast<double>(total_ - done_)) + " left";
    line += "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
  }
  void finish() {
    if (!on_) return;
    draw(true);
    std::fputs("\n", stderr);
    std::fflush(stderr);
  }

 private:
  static void failure_line(const Member& m, const Result& r) {
    std::string why = r.status != 0 ? "exit status " + std::to_string(r.status) : std::string();
    if (r.status != 0 && !r.diagnostic.empty()) why += ": " + r.diagnostic;
    if (r.status == 0)
      why = std::to_string(r.figures.errors) + (r.figures.errors == 1 ? " error" : " errors") + " in its model: " +
            r.figures.first_error;
    std::fprintf(stderr, "%s: member %s failed: %s\n", PROGRAM, m.folder.c_str(), why.c_str());
    std::fflush(stderr);
  }
  bool on_;
  std::size_t total_, done_ = 0, failed_ = 0;
  Clock::time_point start_, drawn_{};
};

// The checks of the members' models, on threads; each wakes the main thread
// (a SIGCHLD to the process, which only sigtimedwait takes) when it is done.
class Checker {
 public:
  Checker(unsigned threads, const std::vector<Member>& members, std::vector<Result>& results)
      : members_(members), results_(results) {
    for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { work(); });
  }
  ~Checker() {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  void add(std::size_t k) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      queue_.push_back(k);
      ++outstanding_;
    }
    wake_.notify_one();
  }
  // The members whose checks ended since the last call.
  std::vector<std::size_t> done() {
    std::lock_guard<std::mutex> hold(mutex_);
    std::vector<std::size_t> out;
    out.swap(done_);
    outstanding_ -= out.size();
    return out;
  }
  bool idle() {
    std::lock_guard<std::mutex> hold(mutex_);
    return outstanding_ == 0;
  }

 private:
  void work() {
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;
        k = queue_.front();
        queue_.pop_front();
      }
      std::vector<std::string> paths;
      for (const std::string& f : results_[k].files) paths.push_back(members_[k].folder + "/" + f);
      Figures figures = check_files(paths);
      {
        std::lock_guard<std::mutex> hold(mutex_);
        results_[k].figures = std::move(figures);
        results_[k].checked = true;
        done_.push_back(k);
      }
      ::kill(::getpid(), SIGCHLD);
    }
  }
  const std::vector<Member>& members_;
  std::vector<Result>& results_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::size_t> queue_;
  std::vector<std::size_t> done_;
  std::size_t outstanding_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

int status_of(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

}  // namespace

bool collect(const RunSettings& settings, const Member& member, Result& result) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(member.folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == ANSWER_FILE || name == CONSOLE_FILE || name == ERROR_FILE || !entry.is_regular_file(ec)) continue;
    result.files.push_back(name);
  }
  std::sort(result.files.begin(), result.files.end());
  std::ifstream errors(member.folder + "/" + ERROR_FILE, std::ios::binary);
  const std::string warning = settings.program + ": warning: ";
  for (std::string line; std::getline(errors, line);) {
    if (line.compare(0, warning.size(), warning) == 0)
      result.warnings.push_back(line);
    else if (result.diagnostic.empty() && !line.empty())
      result.diagnostic = line;
  }
  return settings.check && result.status == 0 && !result.files.empty();
}

namespace {

// The members running, and the steps of the main loop.
struct Loop {
  const RunSettings& settings;
  const std::vector<Member>& members;
  std::vector<Result>& results;
  Progress progress;
  Checker checker;
  std::map<pid_t, std::size_t> running;
  std::size_t next = 0;
  int interrupted = 0;

  Loop(const RunSettings& s, const std::vector<Member>& m, std::vector<Result>& r)
      : settings(s), members(m), results(r), progress(s, m.size()), checker(s.check ? s.jobs : 0, m, r) {}

  void start() {
    while (!interrupted && running.size() < settings.jobs && next < members.size()) {
      const std::size_t k = next++;
      const pid_t pid = spawn(settings, members[k]);
      if (pid > 0) {
        running.emplace(pid, k);
        continue;
      }
      results[k].status = 127;
      results[k].diagnostic = std::string(PROGRAM) + ": error: cannot run " + settings.executable + ": " + std::strerror(errno);
      results[k].finished = true;
      progress.ended(members[k], results[k]);
    }
  }

  // The first interrupt ends the members running as it would end them; a second
  // one ends them and the sweep at once.
  void interrupt(int sig) {
    for (const auto& entry : running) ::kill(entry.first, sig);
    if (interrupted) {
      std::fprintf(stderr, "%s%s: error: interrupted\n", settings.progress ? "\n" : "", PROGRAM);
      std::fflush(stderr);
      ::_exit(128 + sig);
    }
    interrupted = sig;
  }

  // Members that ended: those that ended before an interrupt are finished.
  void reap() {
    for (int ws = 0;;) {
      const pid_t pid = ::waitpid(-1, &ws, WNOHANG);
      if (pid <= 0) break;
      const auto it = running.find(pid);
      if (it == running.end()) continue;
      const std::size_t k = it->second;
      running.erase(it);
      if (interrupted) continue;
      results[k].status = status_of(ws);
      results[k].finished = true;
      if (collect(settings, members[k], results[k]))
        checker.add(k);
      else
        progress.ended(members[k], results[k]);
    }
    for (std::size_t k : checker.done()) progress.ended(members[k], results[k]);
  }

  bool over() { return running.empty() && (interrupted || next == members.size()) && checker.idle(); }
};

}  // namespace

int run_members(const RunSettings& settings, const std::vector<Member>& members, std::vector<Result>& results) {
  results.assign(members.size(), Result{});
  sigset_t waited, before;
  sigemptyset(&waited);
  sigaddset(&waited, SIGCHLD);
  for (int sig : INTERRUPTS) sigaddset(&waited, sig);
  struct sigaction child {};
  child.sa_handler = on_child;
  sigemptyset(&child.sa_mask);
  ::sigaction(SIGCHLD, &child, nullptr);
  // Held on every thread (the checkers inherit it): only sigtimedwait takes them.
  ::pthread_sigmask(SIG_BLOCK, &waited, &before);
  int interrupted = 0;
  {
    Loop loop(settings, members, results);
    loop.progress.draw(true);
    for (loop.start(); !loop.over(); loop.start()) {
      const timespec tick{0, 100000000};
      const int sig = ::sigtimedwait(&waited, nullptr, &tick);
      if (sig == SIGINT || sig == SIGTERM || sig == SIGHUP) loop.interrupt(sig);
      loop.reap();
      loop.progress.draw(false);
    }
    loop.progress.finish();
    interrupted = loop.interrupted;
  }
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return interrupted;
}

}  // namespace tmomsweep
