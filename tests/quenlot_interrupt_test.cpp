// An interrupt (SIGINT, SIGTERM, SIGHUP) ends a quenlot run like a stop: the TOR
// file holds what was written, up to a line end, in place of the old file; one
// diagnostic line; exit status 128 + the signal.  A second signal ends it at once.
//
// The runs are large (2500 elements) and are held at a known point before the
// signal is sent, so it always arrives in the middle of the run: either waiting at
// the keyboard for an answer the test does not give, or writing to a console that
// the test has stopped reading (more console output is still to come than the
// pipe and the channel's buffer together hold).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

const std::string PROMPT_FEEDS = " Enter # > 0 to Add voltage generators on array ";
const std::string STALE = "the last run's output\n";

// quenlot running in a folder, its console on pipes, its standard error in a file.
class Child {
 public:
  explicit Child(const TempDir& dir) {
    int in[2], out_pipe[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    const std::string prog = std::string(TMOM_BIN_DIR) + "/quenlot";
    const std::string err = dir.file(".stderr");
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      ::dup2(in[0], 0);
      ::dup2(out_pipe[1], 1);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(e, 2);
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &dfl, nullptr);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execl(prog.c_str(), "quenlot", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out_pipe[1]);
    in_ = in[1];
    out_ = out_pipe[0];
  }

  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    close_input();
    if (out_ >= 0) ::close(out_);
  }

  void send(const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n <= 0) throw std::runtime_error("write to the child failed");
      done += static_cast<std::size_t>(n);
    }
  }

  void close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Reads the console until it holds `text` `count` times; false on a timeout or
  // at its end.
  bool read_until(const std::string& text, int count = 1) {
    for (;;) {
      int seen = 0;
      for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++seen;
      if (seen >= count) return true;
      if (!read_some()) return false;
    }
  }

  void read_to_end() {
    while (read_some()) {
    }
  }

  void signal(int sig) { ::kill(pid_, sig); }

  // The raw wait status.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
  }

  std::string out;  // what the console has shown so far

 private:
  bool read_some() {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(300);
    char buf[65536];
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
      if (left <= 0) return false;
      const int r = ::poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      out.append(buf, static_cast<std::size_t>(n));
      return true;
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

std::string exit_text(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "other";
}

bool ends_at_line_end(const std::string& text) { return !text.empty() && text.back() == '\n'; }

// The names in a folder that are not the case's own files.
std::set<std::string> new_names(const TempDir& dir, const std::set<std::string>& known) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    const std::string name = e.path().filename().string();
    if (!known.count(name)) names.insert(name);
  }
  return names;
}

class QuenlotInterrupt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    source_ = new TempDir;
    const std::string cmd = "bash '" + source_dir() + "/bench/cases.sh' '" + source_->path() + "' 2500";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const auto& e : fs::directory_iterator(source_->path())) case_files_.insert(e.path().filename().string());
    answers_ = lines_of(source_->read("quenlot_large.ans"));
    TempDir full;
    copy_case(full);
    RunResult r = run_in(full, "quenlot", "1\nquenlot_large.ans\n");
    ASSERT_EQ(r.status, 0) << r.err;
    full_tor_ = full.read("quenlot_large.tor");
    full_out_ = r.out;
  }

  static void TearDownTestSuite() {
    delete source_;
    source_ = nullptr;
  }

  // The case's files, and the TOR file of an earlier run.
  static void copy_case(const TempDir& dir) {
    fs::copy(source_->path(), dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }

  void SetUp() override {
    copy_case(dir_);
    dir_.write("quenlot_large.tor", STALE);
  }

  // What is left beside the case's files and the TOR file (the console files are
  // the test's own).
  std::set<std::string> left_behind() {
    std::set<std::string> known = case_files_;
    known.insert({"quenlot_large.tor", ".stderr"});
    return new_names(dir_, known);
  }

  static TempDir* source_;
  static std::set<std::string> case_files_;
  static std::vector<std::string> answers_;
  static std::string full_tor_, full_out_;
  TempDir dir_;
};

TempDir* QuenlotInterrupt::source_ = nullptr;
std::set<std::string> QuenlotInterrupt::case_files_;
std::vector<std::string> QuenlotInterrupt::answers_;
std::string QuenlotInterrupt::full_tor_, QuenlotInterrupt::full_out_;

// Held at the keyboard: the answers of the first generator cycle are given, the
// second cycle's count is not.  Everything of the first cycle is in the file.
TEST_F(QuenlotInterrupt, WaitingForAnAnswerAtTheKeyboard) {
  const std::string cycle2 = full_tor_.substr(0, full_tor_.find("\nvg_cycle2 ") + 1);
  ASSERT_GT(cycle2.size(), 1u << 20);
  std::string first_cycle;
  for (const std::string& line : answers_) {
    first_cycle += line + "\n";
    if (line == "quenlot_large_1.s16p") break;
  }
  for (int sig : {SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    SetUp();
    Child run(dir_);
    run.send("0\n" + first_cycle);  // keyboard answers
    ASSERT_TRUE(run.read_until(PROMPT_FEEDS, 2));
    run.signal(sig);
    run.read_to_end();
    EXPECT_EQ(exit_text(run.wait()), "exit " + std::to_string(128 + sig));
    EXPECT_EQ(dir_.read(".stderr"), "quenlot: error: interrupted\n");
    EXPECT_TRUE(dir_.read("quenlot_large.tor") == cycle2) << "not the text before the second cycle";
    // The prompt's open line is ended.
    EXPECT_EQ(run.out.substr(run.out.size() - PROMPT_FEEDS.size() - 1), PROMPT_FEEDS + "\n");
    EXPECT_EQ(left_behind(), std::set<std::string>{});
  }
}

// Held while writing: the test stops reading the console once the first generator
// cycle shows, and reads on only after the signal.
TEST_F(QuenlotInterrupt, WhileWritingTheFile) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    SetUp();
    Child run(dir_);
    run.send("1\nquenlot_large.ans\n");
    run.close_input();
    ASSERT_TRUE(run.read_until("vg_cycle1"));
    run.signal(sig);
    run.read_to_end();
    EXPECT_EQ(exit_text(run.wait()), "exit " + std::to_string(128 + sig));
    EXPECT_EQ(dir_.read(".stderr"), "quenlot: error: interrupted\n");
    const std::string tor = dir_.read("quenlot_large.tor");
    EXPECT_GT(tor.size(), full_tor_.find("\nvg_cycle1 "));
    EXPECT_LT(tor.size(), full_tor_.size());
    EXPECT_TRUE(tor == full_tor_.substr(0, tor.size())) << "not a beginning of the complete file";
    EXPECT_TRUE(ends_at_line_end(tor));
    EXPECT_TRUE(run.out == full_out_.substr(0, run.out.size())) << "not a beginning of the console output";
    EXPECT_TRUE(ends_at_line_end(run.out));
    EXPECT_EQ(left_behind(), std::set<std::string>{});
  }
}

// A second signal while the run cannot go on (the console is not read) ends it at
// once; what reached the file so far is in its place.
TEST_F(QuenlotInterrupt, ASecondSignalEndsTheRunAtOnce) {
  Child run(dir_);
  run.send("1\nquenlot_large.ans\n");
  run.close_input();
  ASSERT_TRUE(run.read_until("vg_cycle1"));
  // Two different signals: two of the same kind could arrive as one.
  run.signal(SIGTERM);
  run.signal(SIGINT);
  const std::string ended = exit_text(run.wait());
  EXPECT_TRUE(ended == "signal " + std::to_string(SIGINT) || ended == "signal " + std::to_string(SIGTERM)) << ended;
  const std::string tor = dir_.read("quenlot_large.tor");
  EXPECT_NE(tor, STALE);
  EXPECT_FALSE(tor.empty());
  EXPECT_TRUE(tor == full_tor_.substr(0, tor.size())) << "not a beginning of the complete file";
  EXPECT_EQ(left_behind(), std::set<std::string>{});
}

}  // namespace
