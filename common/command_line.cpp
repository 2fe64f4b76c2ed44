/*
 * Turns the argument vector into one CommandLine value and composes the help page.
 * parse_command_line walks the arguments once and returns at the first that settles the action;
 * otherwise the action stays RUN and the answers name the files to replay and save. help_text
 * builds its page in one string: the paragraph and option texts go through wrap, while the
 * summary, questions and exit status keep the line breaks they come with.
 */
#include "command_line.h"

#include <string_view>

namespace {

constexpr std::string_view SAVE_OPTION = "--save-answers";
constexpr std::size_t HELP_WIDTH = 79;

// Appends text wrapped at HELP_WIDTH columns, continuation lines indented by
// `indent` blanks, the first line starting at column `column`.
void wrap(std::string& out, std::string_view text, std::size_t column, std::size_t indent) {
  std::size_t at = column;
  bool first_word = true;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // Two blanks in a row give an empty word; skipping it makes a run of blanks count as one.
    if (word.empty()) continue;
    // The 1 is the blank before the word: from column 70 a word of 8 characters ends at 79 and
    // stays, one of 9 moves down. A first word is never moved, even when too long.
    if (!first_word && at + 1 + word.size() > HELP_WIDTH) {
      out += '\n';
      out.append(indent, ' ');
      at = indent;
    } else if (!first_word) {
      out += ' ';
      ++at;
    }
    out += word;
    at += word.size();
    first_word = false;
  }
  out += '\n';
}

void option_line(std::string& out, std::string_view option, std::string_view text) {
  constexpr std::size_t COLUMN = 23;
  out += "  ";
  out += option;
  // An option may have at most 21 characters, or the unsigned count wraps round; "--save-answers
  // FILE" has 19 and gets 2 blanks.
  out.append(COLUMN - 2 - option.size(), ' ');
  wrap(out, text, COLUMN, COLUMN);
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine cl;
  bool options_end = false;
  bool operand_seen = false;
  auto usage_error = [&cl](std::string line) {
    cl.action = CommandLine::Action::USAGE_ERROR;
    cl.error = std::move(line);
    return cl;
  };
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // An empty argument counts as an operand, and a lone "-" ends up as an unrecognized option.
    if (!options_end && !arg.empty() && arg[0] == '-') {
      if (arg == "--") {
        options_end = true;
      } else if (arg == "--help") {
        cl.action = CommandLine::Action::HELP;
        return cl;
      } else if (arg == "--version") {
        cl.action = CommandLine::Action::VERSION;
        return cl;
      } else if (arg == SAVE_OPTION) {
        if (k + 1 >= argc) return usage_error("option '--save-answers' requires an argument");
        cl.answers.save_given = true;
        // The next argument is taken whatever it looks like, even "--help", and the loop then
        // steps past it.
        cl.answers.save_file = argv[++k];
      } else if (arg.size() > SAVE_OPTION.size() && arg.substr(0, SAVE_OPTION.size()) == SAVE_OPTION &&
                 arg[SAVE_OPTION.size()] == '=') {
        cl.answers.save_given = true;
        cl.answers.save_file = std::string(arg.substr(SAVE_OPTION.size() + 1));
      } else {
        return usage_error("unrecognized option '" + std::string(arg) + "'");
      }
      continue;
    }
    if (operand_seen) return usage_error("extra operand '" + std::string(arg) + "'");
    operand_seen = true;
    cl.answers.replay_file_given = true;
    cl.answers.replay_file = std::string(arg);
  }
  return cl;
}

std::string help_text(const ProgramInfo& info) {
  const std::string name = info.name;
  std::string out = "Usage: " + name + " [OPTION]... [ANSWERFILE]\n";
  out += info.summary;
  out += "\n\n";

  std::string paragraph = info.description ? std::string(info.description) + " " : std::string();
  paragraph +=
      "It asks the questions below on the console. With ANSWERFILE the run is that of answering 1 and "
      "the file's name (at most 40 characters) to the first two questions: every later answer is read "
      "from the file, one line per question in the order below, and echoed. A numeric answer line may "
      "carry a remark after its values; a name is a line of up to 40 characters unless said otherwise; "
      "a yes/no answer is yes when the first of the letters y, s, d, j and n (either case) in its first "
      "20 characters is not n.";
  wrap(out, paragraph, 0, 0);

  out += "\nOptions:\n";
  option_line(out, "--save-answers FILE",
              "write every answer line read after the first two questions to FILE, one per line as read, "
              "so that '" + name + " FILE' replays the run");
  option_line(out, "--help", "display this help and exit");
  option_line(out, "--version", "output version information and exit");

  if (info.questions) {
    out += "\nQuestions, in the order asked:\n";
    out += info.questions;
  }

  out +=
      "\nExit status: 0 at a normal end, 1 at a stop (one line on standard error), 2 for a usage error,\n"
      "128+N when interrupted by signal N.\n";
  return out;
}
