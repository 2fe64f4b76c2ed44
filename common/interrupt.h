// Interrupts (SIGINT, SIGTERM, SIGHUP) end a run like any other stop.  The handler
// only records the signal; the channels notice it at their next read or write and
// stop the run there, so every file is closed with what was written.  A second
// signal ends the run at once.
#pragma once

#include <signal.h>

#include <csignal>

// The number of the signal received, 0 while there is none.
extern volatile std::sig_atomic_t pending_interrupt;

// Installs the handler for the three signals (one that the run was started with
// ignored stays ignored).  Interrupted system calls are not restarted, so a read
// waiting for the keyboard ends too.
void catch_interrupts();

// While one of these lives the three signals wait: the handler never sees the
// table of pending output files half changed.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  // The signal mask from before: what a wait that lets them in again uses.
  const sigset_t& before() const { return before_; }

 private:
  sigset_t before_;
};
