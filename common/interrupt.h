// Interrupts (SIGINT, SIGTERM, SIGHUP).  A run names, when it starts, how an
// interrupt ends it:
//   - Interrupts::AT_NEXT_LINE (the generators): the handler only records the
//     signal; the channels notice it at their next open, read or line written and
//     stop the run there like any other stop, so every file is closed with what
//     was written.  A second signal while the run finishes ends it at once.
//   - Interrupts::AT_ONCE (tmomview): the first signal ends the run at once with
//     "<program>: error: interrupted" and exit status 128 + the signal.
// A run ended at once leaves each output not yet in place by the rule it was
// opened with (outfile.h): what was written, or the file as it was.
#pragma once

#include <signal.h>

#include <csignal>

// The number of the signal received, 0 while there is none.
extern volatile std::sig_atomic_t pending_interrupt;

enum class Interrupts { AT_NEXT_LINE, AT_ONCE };

// Installs the handler for the three signals (one that the run was started with
// ignored stays ignored).  Interrupted system calls are not restarted, so a read
// waiting for the keyboard ends too.  `program` names the run in the diagnostic of
// AT_ONCE; it must live as long as the run.
void catch_interrupts(const char* program, Interrupts how);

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
