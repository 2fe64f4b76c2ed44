#include "interrupt.h"

#include "outfile.h"

volatile std::sig_atomic_t pending_interrupt = 0;

namespace {

constexpr int INTERRUPTS[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : INTERRUPTS) sigaddset(&set, sig);
  return set;
}

extern "C" void on_interrupt(int sig) {
  if (pending_interrupt == 0) {
    pending_interrupt = sig;
    return;
  }
  // The run is already finishing and is asked again: what reached the new files so
  // far takes their targets' place, and the signal ends the process as it would
  // have without a handler (it is delivered as soon as this handler returns).
  finish_output_files_now();
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  raise(sig);
}

}  // namespace

void catch_interrupts() {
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
