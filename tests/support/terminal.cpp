/*
 * Runs a program, or feeds a stream of the test's own process, through a pseudo-terminal so that
 * input arrives as if typed at a keyboard. The slave side is configured before anything is typed;
 * the master side then carries the typed text in and, for a child program, its output back.
 * run_at_terminal reads until the terminal closes or falls silent, then collects the exit status.
 */
#include "terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace {

// Canonical input without echo, output passed on unchanged.
void quiet_terminal(int fd) {
  termios t;
  if (tcgetattr(fd, &t) != 0) throw std::runtime_error("tcgetattr failed");
  t.c_lflag |= ICANON;
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ECHOCTL);
  // With output processing on, the terminal would turn each "\n" into "\r\n".
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cc[VEOF] = 4;
  if (tcsetattr(fd, TCSANOW, &t) != 0) throw std::runtime_error("tcsetattr failed");
}

void write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    // A write may take only part of the text, so the loop goes on from the count already accepted.
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("write to the terminal failed");
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

RunResult run_at_terminal(const TempDir& dir, const std::string& name, const std::string& typed,
                          const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  quiet_terminal(slave);
  const std::string program = std::string(TMOM_BIN_DIR) + "/" + name;
  const std::string err_file = dir.file(".stderr");
  std::vector<std::string> argv_text;
  std::vector<char*> argv = exec_argv(program, args, argv_text);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::close(master);
    // login_tty puts the terminal on descriptors 0, 1 and 2, so standard error can be moved to its
    // file only afterwards.
    if (login_tty(slave) != 0) _exit(126);
    int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err < 0 || dup2(err, 2) < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit leaves the stdio buffers copied from the parent
    // unflushed.
    _exit(127);
  }
  ::close(slave);
  write_all(master, typed);

  RunResult r;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    // The 20 seconds start afresh with each chunk of output, so they limit silence and not the
    // whole run.
    const int ready = poll(&p, 1, 20000);
    if (ready == 0) {
      // A program that waits for more input than was typed.
      kill(pid, SIGKILL);
      r.out += "\n[no output for 20 s: killed]";
      break;
    }
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program has closed the terminal
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(master);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) continue;
  // A program ended by a signal, such as the SIGKILL above, gives -1.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = dir.read(".stderr");
  std::remove(err_file.c_str());
  return r;
}

Terminal::Terminal() {
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  quiet_terminal(slave);
  in_ = fdopen(slave, "r");
  if (!in_) throw std::runtime_error("fdopen failed");
}

Terminal::~Terminal() {
  // fclose also closes the slave descriptor, which the stream took over in fdopen.
  std::fclose(in_);
  ::close(master_);
}

void Terminal::type(const std::string& text) const { write_all(master_, text); }
