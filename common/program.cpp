#include "program.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "channels.h"
#include "dialogue.h"
#include "interrupt.h"
#include "stop.h"

namespace {

void usage(std::FILE* to, const ProgramInfo& info) {
  std::fprintf(to,
               "usage: %s [--help | --version]\n"
               "%s\n"
               "\n"
               "The program asks its questions on the console.  Answer 1 to the first\n"
               "question and name an answer file (one answer per line) to replay a model:\n"
               "  printf '1\\nanswers.txt\\n' | %s\n"
               "Example answer files are in the examples/%s folder of the sources.\n",
               info.name, info.summary, info.name, info.name);
}

}  // namespace

int run_program(const ProgramInfo& info, int argc, char** argv, void (*body)()) {
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      usage(stdout, info);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s %s\n", info.name, TMOM_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    usage(stderr, info);
    return 2;
  }
  // A closed pipe is a write failure of its channel, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  catch_interrupts();
  reset_units();
  set_input_unit(CONSOLE_IN);
  try {
    try {
      body();
      close_all_units(false);
      // An interrupt that came after the last read or write: the files are
      // complete, and the run still ends as interrupted.
      if (pending_interrupt) Stop::interrupted();
      return 0;
    } catch (const std::bad_alloc&) {
      Stop::refuse("out of memory");
    }
  } catch (const Stop& stop) {
    close_all_units(true);
    if (stop.kind() == Stop::Kind::Terminated) {
      std::fprintf(stdout, "%s\n", stop.message().c_str());
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "%s: error: %s\n", info.name, stop.message().c_str());
      std::fflush(stderr);
    }
    return stop.kind() == Stop::Kind::Interrupted ? 128 + stop.signal_number() : 1;
  }
}
