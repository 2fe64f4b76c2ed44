#include "interrupt.h"

#include <unistd.h>

#include <cstring>

#include "outfile.h"

volatile std::sig_atomic_t pending_interrupt = 0;

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

// Set once, before the handler is installed.
const char* program_name = "";
Interrupts rule = Interrupts::AT_NEXT_LINE;

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : INTERRUPTS) sigaddset(&set, sig);
  return set;
}

void say(const char* text) {
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text, std::strlen(text));
}

extern "C" void on_interrupt(int sig) {
  if (rule == Interrupts::AT_NEXT_LINE && pending_interrupt == 0) {
    pending_interrupt = sig;
    return;
  }
  settle_outputs_now();
  if (rule == Interrupts::AT_ONCE) {
    say(program_name);
    say(": error: interrupted\n");
    ::_exit(128 + sig);
  }
  // The run is already finishing and is asked again: the signal ends the process
  // as it would have without a handler (it is delivered as soon as this handler
  // returns).
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

}  // namespace

void catch_interrupts(const char* program, Interrupts how) {
  program_name = program;
  rule = how;
  struct sigaction act {};
  act.sa_handler = on_interrupt;
  act.sa_mask = interrupt_set();  // one handler at a time
  act.sa_flags = 0;               // no SA_RESTART: a waiting read returns
  for (int sig : INTERRUPTS) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &act, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interrupt_set();
  sigprocmask(SIG_BLOCK, &set, &before_);
}

InterruptsHeld::~InterruptsHeld() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
