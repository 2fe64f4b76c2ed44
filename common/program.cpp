#include "program.h"

#include <csignal>
#include <cstdio>
#include <new>

#include "channels.h"
#include "command_line.h"
#include "dialogue.h"
#include "interrupt.h"
#include "slips.h"
#include "stop.h"
#include "text_tools.h"

namespace {

// What the command line of a generator sets.
struct RunOptions {
  AnswerOptions answers;
  bool strict = false;
};

std::string description_of(const ProgramInfo& info) {
  std::string paragraph = info.description ? std::string(info.description) + " " : std::string();
  paragraph +=
      "It asks the questions below on the console. With ANSWERFILE the run is that of answering 1 and "
      "the file's name (at most 40 characters) to the first two questions: every later answer is read "
      "from the file, one line per question in the order below, and echoed. A numeric answer line may "
      "carry a remark after its values; a name is a line of up to 40 characters unless said otherwise; "
      "a yes/no answer is yes when the first of the letters y, s, d, j and n (either case) in its first "
      "20 characters is not n.";
  return paragraph;
}

CommandRules generator_command(const ProgramInfo& info, RunOptions& run) {
  CommandRules rules;
  rules.program = info.name;
  rules.operands = "[ANSWERFILE]";
  rules.summary = info.summary;
  rules.description = {description_of(info)};
  rules.options.push_back({"--save-answers", "FILE",
                          "write every answer line read after the first two questions to FILE, one per line as "
                          "read, so that '" + rules.program + " FILE' replays the run",
                          [&run](std::string_view file) {
                            run.answers.save_given = true;
                            run.answers.save_file.assign(file);
                            return true;
                          }});
  rules.options.push_back({"--strict", "",
                          "stop with exit status 1 at an answer that is probably a slip (a yes/no answer that is "
                          "neither, a number after the last value asked for, a name cut to its field, answer-file "
                          "lines never read) instead of warning about it",
                          [&run](std::string_view) { return run.strict = true; }});
  if (info.questions) {
    rules.after_options += "\nQuestions, in the order asked:\n";
    rules.after_options += info.questions;
  }
  rules.after_options +=
      "\nExit status: 0 at a normal end, 1 at a stop (one line on standard error), 2 for a usage error,\n"
      "128+N when interrupted by signal N.\n";
  return rules;
}

// The answer-file lines after the last one read that hold more than blanks, and the
// first of them; read at the normal end of a replay, without a copy to the saved
// answers.
struct UnreadLines {
  std::uint64_t count = 0;
  std::uint64_t first = 0;
  std::string file;
};

UnreadLines unread_answer_lines() {
  UnreadLines unread;
  if (!replaying() || !channel_is_open(ANSWER_CHANNEL) || channel_is_terminal(ANSWER_CHANNEL)) return unread;
  unread.file = channel_file_name(ANSWER_CHANNEL);
  hold_copies();
  std::string line;
  while (read_line(ANSWER_CHANNEL, line)) {
    if (!holds_text(line)) continue;
    if (unread.count++ == 0) unread.first = lines_read(ANSWER_CHANNEL);
  }
  drop_copies();
  return unread;
}

// The dialogue and the normal end: every file closed complete, then the answer-file
// lines never read told (under --strict, the stop).
void run_to_the_end(void (*body)()) {
  body();
  const UnreadLines unread = unread_answer_lines();
  close_all_channels(false);
  // An interrupt that came after the last read or write: the files are
  // complete, and the run still ends as interrupted.
  if (pending_interrupt) Stop::interrupted();
  if (unread.count > 0) {
    tell_slip_at(lines_not_read(unread.count), read_place(ANSWER_CHANNEL, unread.file, unread.first));
  }
}

}  // namespace

int run_program(const ProgramInfo& info, int argc, char** argv, void (*body)()) {
  RunOptions options;
  const CommandRules rules = generator_command(info, options);
  const ParsedCommand command = parse_command_line(rules, argc, argv);
  if (const int status = command_line_outcome(rules, command); status >= 0) return status;
  if (!command.operands.empty()) {
    options.answers.replay_file_given = true;
    options.answers.replay_file = command.operands.front();
  }
  set_program_name(info.name);
  set_answer_options(options.answers);
  set_slip_rule(info.name, options.strict);
  // A closed pipe is a write failure of its channel, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  catch_interrupts(info.name, Interrupts::AT_NEXT_LINE);
  reset_channels();
  set_input_channel(CONSOLE_IN);
  try {
    try {
      run_to_the_end(body);
      return 0;
    } catch (const std::bad_alloc&) {
      Stop::refuse("out of memory");
    }
  } catch (const Stop& stop) {
    close_all_channels(true);
    if (stop.kind() == Stop::Kind::Terminated) {
      std::fprintf(stdout, "%s\n", stop.message().c_str());
      std::fflush(stdout);
      if (!stop.why().empty()) {
        std::fprintf(stderr, "%s: error: %s\n", info.name, stop.why().c_str());
        std::fflush(stderr);
      }
    } else {
      std::fprintf(stderr, "%s: error: %s\n", info.name, stop.message().c_str());
      std::fflush(stderr);
    }
    return stop.kind() == Stop::Kind::Interrupted ? 128 + stop.signal_number() : 1;
  }
}
