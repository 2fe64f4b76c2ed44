// The interrupts as they meet a user, for every program: a run started with one of
// them ignored (as nohup and a shell's background jobs start it) is not stopped by
// it; Ctrl-C at the keyboard and a signal while the run waits for its answer file
// end the run with "<program>: error: interrupted" and exit status 128 plus the
// signal, what was written so far in the files.  (quenlot's large runs, held while
// writing, are in quenlot_interrupt_test.cpp.)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "run.h"

namespace {

struct Example {
  const char* prog;
  const char* answers;  // its example answer file
  const char* prompt;   // the first question
};

const Example examples[] = {
    {"brenvik", "cup_crossed.ans", " Enter 1 for file inputs "},
    {"altrosk", "crossed.ans", " Enter 1 for file inputs "},
    {"pelvaro", "pelvaro.ans", " Enter 1 for file inputs "},
    {"sundrel", "helix_rh_taper_cup.ans", " Enter 1 for file inputs "},
    {"quenlot", "array.ans", " Enter input 0 keyboard, 1 file "},
    {"tmomjob", "all_objects.ans", " Enter 1 for file inputs "},
};

const int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// A program running in a folder: its console on pipes, or on a pseudo-terminal
// that is its controlling terminal (so that Ctrl-C typed there is the keyboard's
// SIGINT); its standard error in the file .stderr.  `ignored` is a signal set to
// SIG_IGN before the program starts.
class Process {
 public:
  Process(const TempDir& dir, const std::string& prog, bool terminal, int ignored = 0,
          const std::vector<std::string>& args = {}) {
    int in[2] = {-1, -1}, to_test[2] = {-1, -1}, master = -1, slave = -1;
    if (terminal) {
      if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
      termios t;
      ::tcgetattr(slave, &t);
      t.c_lflag |= ICANON | ISIG;
      t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
      t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      t.c_cc[VINTR] = 3;
      ::tcsetattr(slave, TCSANOW, &t);
    } else if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(to_test, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    const std::string path = std::string(TMOM_BIN_DIR) + "/" + prog;
    const std::string err = dir.file(".stderr");
    std::vector<std::string> text;
    std::vector<char*> argv = exec_argv(prog, args, text);
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec.
      if (terminal) {
        ::close(master);
        if (::login_tty(slave) != 0) ::_exit(126);
      } else {
        ::dup2(in[0], 0);
        ::dup2(to_test[1], 1);
      }
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (e < 0 || ::dup2(e, 2) < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
      struct sigaction act {};
      for (int sig : SIGNALS) {
        act.sa_handler = sig == ignored ? SIG_IGN : SIG_DFL;
        ::sigaction(sig, &act, nullptr);
      }
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    if (terminal) {
      ::close(slave);
      in_ = master;
      out_ = ::dup(master);
    } else {
      ::close(in[0]);
      ::close(to_test[1]);
      in_ = in[1];
      out_ = to_test[0];
    }
  }

  ~Process() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    close_input();
    if (out_ >= 0) ::close(out_);
  }

  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  void send(const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
      const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("write to the program failed");
      done += static_cast<std::size_t>(n);
    }
  }

  void close_input() {
    if (in_ >= 0) ::close(in_);
    in_ = -1;
  }

  // Reads the console until it holds `text`; false at its end or after 20 s.
  bool read_until(const std::string& text) {
    while (out.find(text) == std::string::npos)
      if (!read_some()) return false;
    return true;
  }

  void read_to_end() {
    while (read_some()) {
    }
  }

  void signal(int sig) const { ::kill(pid_, sig); }

  // How the program ended: "exit N" or "signal N", or "still running" after 20 s
  // (it is then killed).
  std::string wait() {
    int status = 0;
    for (int tries = 0; ::waitpid(pid_, &status, WNOHANG) == 0; ++tries) {
      if (tries == 2000) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return "still running";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pid_ = -1;
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "other";
  }

  std::string out;  // what the console has shown so far

 private:
  bool read_some() {
    char buf[65536];
    for (;;) {
      pollfd p{out_, POLLIN, 0};
      const int r = ::poll(&p, 1, 20000);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      const ssize_t n = ::read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;  // the end, or EIO once a terminal's program has gone
      out.append(buf, static_cast<std::size_t>(n));
      return true;
    }
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
};

// The files of the example's run without any signal.
std::map<std::string, std::string> complete_run(const Example& e) {
  TempDir dir;
  copy_example(dir, e.prog);
  const RunResult r = run_in(dir, e.prog, "1\n" + std::string(e.answers) + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  return files_of(dir);
}

std::string interrupted(const Example& e) { return std::string(e.prog) + ": error: interrupted\n"; }

TEST(ProgramsSignal, ASignalIgnoredAtTheStartStaysIgnored) {
  for (const Example& e : examples) {
    const auto complete = complete_run(e);
    for (int sig : SIGNALS) {
      SCOPED_TRACE(std::string(e.prog) + " with signal " + std::to_string(sig) + " ignored");
      TempDir dir;
      copy_example(dir, e.prog);
      Process run(dir, e.prog, false, sig);
      // Sent once the program waits for its first answer, with its own handling in place.
      ASSERT_TRUE(run.read_until(e.prompt));
      run.signal(sig);
      run.send("1\n" + std::string(e.answers) + "\n");
      run.close_input();
      run.read_to_end();
      EXPECT_EQ(run.wait(), "exit 0");
      EXPECT_EQ(dir.read(".stderr"), "");
      EXPECT_TRUE(files_of(dir) == complete) << "not the files of the run without the signal";
    }
  }
}

TEST(ProgramsSignal, CtrlCAtTheKeyboardEndsTheRun) {
  for (const Example& e : examples) {
    SCOPED_TRACE(e.prog);
    TempDir dir;
    Process run(dir, e.prog, true);
    ASSERT_TRUE(run.read_until(e.prompt));
    run.send("\x03");
    run.read_to_end();
    EXPECT_EQ(run.wait(), "exit " + std::to_string(128 + SIGINT));
    EXPECT_EQ(dir.read(".stderr"), interrupted(e));
    // The question's open line is ended.
    EXPECT_EQ(run.out.substr(run.out.size() - std::string(e.prompt).size() - 1), e.prompt + std::string("\n"));
    EXPECT_TRUE(files_of(dir).empty());
  }
}

// The answer file is a FIFO whose writer gives all answers but the last two and
// waits: the run waits for the rest, and the signal ends it.  Every output file
// holds a beginning of what the complete run writes, up to a line end.
TEST(ProgramsSignal, ASignalWhileTheRunWaitsForItsAnswerFileEndsIt) {
  int k = 0;
  for (const Example& e : examples) {
    const int sig = SIGNALS[k++ % 3];
    SCOPED_TRACE(std::string(e.prog) + " with signal " + std::to_string(sig));
    const auto complete = complete_run(e);
    TempDir dir;
    copy_example(dir, e.prog);
    const std::vector<std::string> answers = lines_of(dir.read(e.answers));
    ASSERT_GT(answers.size(), 2u);
    ASSERT_EQ(::mkfifo(dir.file("answers.fifo").c_str(), 0600), 0);
    Process run(dir, e.prog, false, 0, {"answers.fifo"});
    run.close_input();
    // Opened for writing once the program has opened it for reading.
    int fifo = -1;
    for (int tries = 0; fifo < 0 && tries < 2000; ++tries) {
      fifo = ::open(dir.file("answers.fifo").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fifo < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(fifo, 0) << "the program never opened its answer file";
    const std::string given = joined(std::vector<std::string>(answers.begin(), answers.end() - 2));
    ASSERT_EQ(::write(fifo, given.data(), given.size()), static_cast<ssize_t>(given.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.signal(sig);
    run.read_to_end();
    EXPECT_EQ(run.wait(), "exit " + std::to_string(128 + sig));
    ::close(fifo);
    EXPECT_EQ(dir.read(".stderr"), interrupted(e));
    // The run had opened its outputs: their files are there beside the example's.
    TempDir example;
    copy_example(example, e.prog);
    EXPECT_GT(files_of(dir).size(), files_of(example).size());
    for (const auto& [name, text] : files_of(dir)) {
      const auto whole = complete.find(name);
      ASSERT_TRUE(whole != complete.end()) << name << " is not a file of the complete run";
      EXPECT_TRUE(whole->second.compare(0, text.size(), text) == 0) << name << " is not a beginning of the complete file";
      EXPECT_TRUE(text.empty() || text.back() == '\n') << name;
    }
  }
}

}  // namespace
