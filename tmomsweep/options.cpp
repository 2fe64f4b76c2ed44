/*
 * Builds the rule table that the common parser works from and collects the command line in an
 * Options. sweep_command binds each option's function to the caller's Options by reference, so an
 * option writes straight into it, while whole_command_fault judges the operands and the
 * combinations that no single option can see. Parameter arguments are stored as raw text; their
 * syntax is not looked at here.
 */
#include "options.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace tmomsweep {

// The message in whole_command_fault and the description in sweep_command repeat these names, and
// options.h fixes the count of 6, so a new program has to be added in each of these places.
const char* const DIALOGUE_PROGRAMS[6] = {"brenvik", "altrosk", "pelvaro", "sundrel", "quenlot", "tmomjob"};

namespace {

// Takes the whole text or nothing: an empty text, a sign, trailing characters as in 4x, a number
// too large for unsigned and 0 all give false and leave value as it was. Zero is refused because
// jobs uses it for the default.
bool positive_count(std::string_view text, unsigned& value) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v == 0) return false;
  value = v;
  return true;
}

bool is_dialogue_program(std::string_view name) {
  for (const char* p : DIALOGUE_PROGRAMS)
    if (name == p) return true;
  return false;
}

// What follows the options in --help: the progress and the exit status.
std::string after_options() {
  std::string text = "\n";
  wrap_help(text,
            "Progress and interrupts: At a terminal one line on standard error tells the members done, the "
            "failures, and the time taken and left; otherwise each failed member gets one line there. An "
            "interrupt ends the members running as it ends any run of the suite; the manifest lists the members "
            "that finished.");
  text += "\n";
  wrap_help(text,
            "Exit status: 0 when every member ended normally and its checks found no error, 1 when a member "
            "failed or has an error finding (or the sweep could not be prepared), 2 for a usage error, 128+N "
            "when interrupted by signal N.");
  return text;
}

// The faults of a command line whose options and operands are each sound.
std::string whole_command_fault(Options& o, const std::vector<std::string>& operands) {
  // The operands are read without a test of their number; this relies on min_operands being 2 in
  // sweep_command.
  if (!is_dialogue_program(operands[0]))
    return "'" + operands[0] + "' is not a dialogue program: brenvik, altrosk, pelvaro, sundrel, quenlot or tmomjob";
  // Set only after the name was found in the table, so a wrong name never reaches o.program.
  o.program = operands[0];
  o.template_file = operands[1];
  // Tested here because neither option is required by itself: --param or --params will do.
  if (o.axes.empty()) return "no parameter given: name one with --param or --params";
  // A dry run writes nothing, while --emit-commands prepares folders and answer files, so the two
  // contradict each other.
  if (o.dry_run && o.emit) return "options '--dry-run' and '--emit-commands' exclude each other";
  return "";
}

// Each function stores its argument and returns whether it can be used: false for an empty file or
// folder name or a bad count. A --param argument is accepted as it stands and left for parse_param
// to judge.
std::vector<OptionRule> option_rules(Options& o) {
  return {
      {"--param", "NAME=VALUES",
       "the values of the placeholder {NAME}: a list a,b,c or a decimal range start:stop:step (repeatable)",
       [&o](std::string_view v) {
         // Both parameter options append to the one list, so their command-line order is kept; it
         // decides which parameter varies slowest.
         o.axes.push_back({false, std::string(v)});
         return true;
       }},
      {"--params", "FILE.csv", "the members as the rows of a CSV file whose header line names the parameters",
       [&o](std::string_view v) {
         o.axes.push_back({true, std::string(v)});
         return !v.empty();
       }},
      {"--out", "DIR", "the folder of the members and the manifest (default sweep); it must be new or empty",
       [&o](std::string_view v) { return !(o.out = std::string(v)).empty(); }},
      {"--jobs", "N", "run N members at a time (default: the number of processors)",
       [&o](std::string_view v) { return positive_count(v, o.jobs); }},
      {"--strict", "", "pass --strict to every member: its warnings stop it",
       [&o](std::string_view) { return o.strict = true; }},
      {"--no-check", "", "do not check the members' models",
       [&o](std::string_view) {
         // Two statements, because returning the assignment itself would give false, the answer
         // the other options use for a bad argument.
         o.check = false;
         return true;
       }},
      {"--dry-run", "", "list the members and their values as CSV on standard output; write and run nothing",
       [&o](std::string_view) { return o.dry_run = true; }},
      {"--emit-commands", "FILE",
       "prepare every member's folder and answer file as a run would, and write one shell command per member to "
       "FILE ('-': standard output), for GNU parallel or a job array; run nothing",
       [&o](std::string_view v) {
         // An empty FILE leaves emit false and is refused.
         o.emit_file = v;
         return o.emit = !v.empty();
       }},
  };
}

}  // namespace

CommandRules sweep_command(Options& o) {
  CommandRules rules;
  rules.program = "tmomsweep";
  rules.operands = "PROGRAM TEMPLATE";
  rules.min_operands = 2;
  rules.max_operands = 2;
  rules.dash_is_operand = true;
  rules.options = option_rules(o);
  rules.check = [&o](const std::vector<std::string>& operands) { return whole_command_fault(o, operands); };
  rules.summary = "Run a dialogue program over the parameter values of one answer-file template";
  rules.description = {
      "tmomsweep makes one answer file per member of the sweep from TEMPLATE, an answer file of PROGRAM "
      "(brenvik, altrosk, pelvaro, sundrel, quenlot or tmomjob) with placeholders {NAME} anywhere in its lines, "
      "and runs PROGRAM on each, several at a time. Member k runs in the folder DIR/k (k from 1, zero-padded to "
      "the width of the count) on its answer file answers.txt, so that the files it names without a folder land "
      "there; its console output goes to console.txt and its standard error to errors.txt beside it. An input "
      "file (an element position file, an excitation file) is named in the template as seen from that folder: "
      "../../array.isp for a file beside DIR, or with its full path. Every member that ends normally is then "
      "checked as tmomview checks a model, on the files it wrote. The manifest DIR/sweep.csv (and the same as "
      "DIR/sweep.json) has a row per member: its number, every parameter, the exit status, the files written, "
      "the first diagnostic line, the warnings, and the figures of the model (parts, patches, wires, segments, "
      "shortest segment, bounding box, errors, warnings).",
      "Placeholders and values: {{ and }} in TEMPLATE are literal braces, any other brace is an error. A --param "
      "list a,b,c puts each value in as written; a range start:stop:step is counted in decimal (0.3:0.6:0.1 "
      "gives 0.3, 0.4, 0.5 and 0.6; stop is included when a step reaches it), each value written without "
      "trailing zeros. Several --param and --params options give every combination, the first one varying "
      "slowest. A placeholder that no parameter gives, or a parameter that no placeholder uses, is a usage "
      "error, and nothing is written."};
  rules.after_options = after_options();
  return rules;
}

}  // namespace tmomsweep
