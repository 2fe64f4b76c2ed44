/*
 * Turns argv into a ParsedCommand by matching it against a program's CommandRules, and writes the
 * help, version and usage error texts from those same rules. Options act through their set
 * callbacks while the scan is still running, so values taken before a later error or --help stay
 * set. The result then goes to command_line_outcome, which either prints and gives an exit status
 * or tells the caller to run.
 */
#include "command_line.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr std::size_t HELP_WIDTH = 79;
// Where the text of an option starts in --help, unless a longer option needs more.
constexpr std::size_t OPTION_COLUMN = 23;

// The column must be at least two more than the option's length, or the unsigned padding count
// wraps around. With column 23, "--gap LENGTH" (12 characters) gets 9 blanks.
void option_line(std::string& out, std::string_view option, std::string_view text, std::size_t column) {
  out += "  ";
  out += option;
  out.append(column - 2 - option.size(), ' ');
  wrap_help(out, text, column, column);
}

std::string tag_of(const OptionRule& option) {
  return option.value_name.empty() ? option.name : option.name + " " + option.value_name;
}

const OptionRule* find_option(const CommandRules& rules, std::string_view name) {
  for (const OptionRule& option : rules.options)
    if (name == option.name) return &option;
  return nullptr;
}

}  // namespace

// Runs of blanks collapse to one, since the empty words between them are skipped. A word longer
// than the line is never cut.
void wrap_help(std::string& out, std::string_view text, std::size_t column, std::size_t indent) {
  std::size_t at = column;
  bool first_word = true;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (word.empty()) continue;
    // The 1 counts the blank before the word: at column 70 an 8-letter word just fits (79), while
    // a 9-letter word moves to the next line.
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

ParsedCommand parse_command_line(const CommandRules& rules, int argc, const char* const* argv) {
  ParsedCommand parsed;
  auto refuse = [&parsed](std::string line) {
    parsed.action = ParsedCommand::Action::USAGE_ERROR;
    parsed.error = std::move(line);
    return parsed;
  };
  bool options_end = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    // An empty argument counts as an operand, and so does everything after "--".
    const bool is_option = !options_end && !arg.empty() && arg[0] == '-' && !(rules.dash_is_operand && arg == "-");
    if (!is_option) {
      if (parsed.operands.size() == rules.max_operands) return refuse("extra operand '" + std::string(arg) + "'");
      parsed.operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // Returns at once, so the operand count and the rules' check are not applied.
    if (arg == "--help" || arg == "--version") {
      parsed.action = arg == "--help" ? ParsedCommand::Action::HELP : ParsedCommand::Action::VERSION;
      return parsed;
    }
    // Only the first "=" separates: "--a=b=c" gives the name "--a" and the value "b=c".
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const OptionRule* option = name.size() > 2 && name.substr(0, 2) == "--" ? find_option(rules, name) : nullptr;
    if (!option) return refuse("unrecognized option '" + std::string(arg) + "'");
    std::string_view value;
    if (!option->value_name.empty()) {
      // "--gap=" passes an empty value to set, whereas a bare "--gap" takes the next argument
      // whatever it looks like, even "--help".
      if (eq != std::string_view::npos)
        value = arg.substr(eq + 1);
      else if (k + 1 < argc)
        value = argv[++k];
      else
        return refuse("option '" + std::string(name) + "' requires an argument");
    } else if (eq != std::string_view::npos) {
      return refuse("option '" + std::string(name) + "' doesn't allow an argument");
    }
    if (!option->set(value))
      return refuse("invalid argument '" + std::string(value) + "' for '" + std::string(name) + "'");
  }
  if (parsed.operands.size() < rules.min_operands) {
    if (parsed.operands.empty()) return refuse("missing file operand");
    return refuse("missing file operand after '" + parsed.operands.back() + "'");
  }
  // Runs after the count tests, so check can rely on the number of operands being within the
  // limits.
  if (rules.check) {
    std::string fault = rules.check(parsed.operands);
    if (!fault.empty()) return refuse(std::move(fault));
  }
  return parsed;
}

std::string help_text(const CommandRules& rules) {
  std::string out = "Usage: " + rules.program + " [OPTION]... " + rules.operands + "\n";
  out += rules.summary;
  out += "\n";
  for (const std::string& paragraph : rules.description) {
    out += '\n';
    wrap_help(out, paragraph);
  }

  std::size_t column = OPTION_COLUMN;
  // The 4 is the two leading blanks plus at least two before the text: a 21-character tag moves
  // the column to 25.
  for (const OptionRule& option : rules.options) column = std::max(column, tag_of(option).size() + 4);
  out += "\nOptions:\n";
  for (const OptionRule& option : rules.options) option_line(out, tag_of(option), option.help, column);
  option_line(out, "--help", "display this help and exit", column);
  option_line(out, "--version", "output version information and exit", column);
  out += rules.after_options;
  return out;
}

int command_line_outcome(const CommandRules& rules, const ParsedCommand& parsed) {
  switch (parsed.action) {
    case ParsedCommand::Action::HELP:
      std::fputs(help_text(rules).c_str(), stdout);
      // Output is buffered, so a failed write may only show at the flush.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ParsedCommand::Action::VERSION:
      std::printf("%s %s\n", rules.program.c_str(), TMOM_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case ParsedCommand::Action::USAGE_ERROR:
      return usage_error(rules, parsed.error);
    case ParsedCommand::Action::RUN:
      break;
  }
  return -1;
}

int usage_error(const CommandRules& rules, std::string_view line) {
  // The precision bounds the text because a string_view need not end in a null character.
  std::fprintf(stderr, "%s: %.*s\nTry '%s --help' for more information.\n", rules.program.c_str(),
               static_cast<int>(line.size()), line.data(), rules.program.c_str());
  std::fflush(stderr);
  return 2;
}
