#include "program.h"

#include <csignal>
#include <cstdio>
#include <new>

#include "channels.h"
#include "command_line.h"
#include "dialogue.h"
#include "interrupt.h"
#include "stop.h"

int run_program(const ProgramInfo& info, int argc, char** argv, void (*body)()) {
  const CommandLine command = parse_command_line(argc, argv);
  switch (command.action) {
    case CommandLine::Action::HELP:
      std::fputs(help_text(info).c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::VERSION:
      std::printf("%s %s\n", info.name, TMOM_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::USAGE_ERROR:
      std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", info.name, command.error.c_str(),
                   info.name);
      std::fflush(stderr);
      return 2;
    case CommandLine::Action::RUN:
      break;
  }
  set_program_name(info.name);
  set_answer_options(command.answers);
  // A closed pipe is a write failure of its channel, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  catch_interrupts(info.name, Interrupts::AT_NEXT_LINE);
  reset_channels();
  set_input_channel(CONSOLE_IN);
  try {
    try {
      body();
      close_all_channels(false);
      // An interrupt that came after the last read or write: the files are
      // complete, and the run still ends as interrupted.
      if (pending_interrupt) Stop::interrupted();
      return 0;
    } catch (const std::bad_alloc&) {
      Stop::refuse("out of memory");
    }
  } catch (const Stop& stop) {
    close_all_channels(true);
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
