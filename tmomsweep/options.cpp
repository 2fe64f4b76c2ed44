#include "options.h"

#include <charconv>
#include <string_view>

namespace tmomsweep {

const char* const DIALOGUE_PROGRAMS[6] = {"brenvik", "altrosk", "pelvaro", "sundrel", "quenlot", "tmomjob"};

namespace {

bool positive_count(std::string_view text, unsigned& value) {
  unsigned v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v == 0) return false;
  value = v;
  return true;
}

// The options: each either a flag or one that takes a value.
struct OptionRule {
  const char* name;
  bool takes_value;
  // Sets the option; false when the value is not accepted.
  bool (*set)(Options&, std::string_view);
};

const OptionRule OPTIONS[] = {
    {"--param", true,
     [](Options& o, std::string_view v) {
       o.axes.push_back({false, std::string(v)});
       return true;
     }},
    {"--params", true,
     [](Options& o, std::string_view v) {
       o.axes.push_back({true, std::string(v)});
       return !v.empty();
     }},
    {"--out", true, [](Options& o, std::string_view v) { return !(o.out = std::string(v)).empty(); }},
    {"--jobs", true, [](Options& o, std::string_view v) { return positive_count(v, o.jobs); }},
    {"--strict", false, [](Options& o, std::string_view) { return o.strict = true; }},
    {"--no-check", false,
     [](Options& o, std::string_view) {
       o.check = false;
       return true;
     }},
    {"--dry-run", false, [](Options& o, std::string_view) { return o.dry_run = true; }},
    {"--emit-commands", true,
     [](Options& o, std::string_view v) {
       o.emit_file = v;
       return o.emit = !v.empty();
     }},
};

bool is_dialogue_program(std::string_view name) {
  for (const char* p : DIALOGUE_PROGRAMS)
    if (name == p) return true;
  return false;
}

}  // namespace

Parsed parse_arguments(int argc, const char* const* argv) {
  Parsed parsed;
  Options& options = parsed.options;
  auto usage_error = [&parsed](std::string line) {
    parsed.action = Parsed::Action::USAGE_ERROR;
    parsed.error = std::move(line);
    return parsed;
  };
  std::vector<std::string> operands;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      if (operands.size() == 2) return usage_error("extra operand '" + std::string(arg) + "'");
      operands.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help") {
      parsed.action = Parsed::Action::HELP;
      return parsed;
    }
    if (arg == "--version") {
      parsed.action = Parsed::Action::VERSION;
      return parsed;
    }
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const OptionRule* rule = nullptr;
    for (const OptionRule& r : OPTIONS)
      if (name == r.name) rule = &r;
    if (!rule) return usage_error("unrecognized option '" + std::string(arg) + "'");
    std::string_view value;
    if (rule->takes_value) {
      if (eq != std::string_view::npos)
        value = arg.substr(eq + 1);
      else if (i + 1 < argc)
        value = argv[++i];
      else
        return usage_error("option '" + std::string(name) + "' requires an argument");
    } else if (eq != std::string_view::npos) {
      return usage_error("option '" + std::string(name) + "' doesn't allow an argument");
    }
    if (!rule->set(options, value))
      return usage_error("invalid argument '" + std::string(value) + "' for '" + std::string(name) + "'");
  }
  if (operands.empty()) return usage_error("missing operand: PROGRAM and TEMPLATE");
  if (operands.size() == 1) return usage_error("missing operand after '" + operands[0] + "': TEMPLATE");
  if (!is_dialogue_program(operands[0]))
    return usage_error("'" + operands[0] + "' is not a dialogue program: brenvik, altrosk, pelvaro, sundrel, quenlot or tmomjob");
  options.program = operands[0];
  options.template_file = operands[1];
  if (options.axes.empty()) return usage_error("no parameter given: name one with --param or --params");
  if (options.dry_run && options.emit) return usage_error("options '--dry-run' and '--emit-commands' exclude each other");
  return parsed;
}

std::string help_text() {
  return
      "Usage: tmomsweep [OPTION]... PROGRAM TEMPLATE\n"
      "run a dialogue program on the answer files of one template over its parameter values\n"
      "\n"
      "tmomsweep makes one answer file per member of the sweep from TEMPLATE, an answer\n"
      "file of PROGRAM (brenvik, altrosk, pelvaro, sundrel, quenlot or tmomjob) with\n"
      "placeholders {NAME} anywhere in its lines, and runs PROGRAM on each, several at\n"
      "a time.  Member k runs in the folder DIR/k (k from 1, zero-padded to the width\n"
      "of the count) on its answer file answers.txt, so that the files it names\n"
      "without a folder land there; its console output goes to console.txt and its\n"
      "standard error to errors.txt beside it.  An input file (an element position\n"
      "file, an excitation file) is named in the template as seen from that folder:\n"
      "../../array.isp for a file beside DIR, or with its full path.  Every member\n"
      "that ends normally is then checked as tmomview checks a model, on the files it\n"
      "wrote.  The manifest DIR/sweep.csv (and the same as DIR/sweep.json) has a row\n"
      "per member: its number, every parameter, the exit status, the files written,\n"
      "the first diagnostic line, the warnings, and the figures of the model (parts,\n"
      "patches, wires, segments, shortest segment, bounding box, errors, warnings).\n"
      "\n"
      "Placeholders and values: {{ and }} in TEMPLATE are literal braces, any other\n"
      "brace is an error.  A --param list a,b,c puts each value in as written; a\n"
      "range start:stop:step is counted in decimal (0.3:0.6:0.1 gives 0.3, 0.4, 0.5\n"
      "and 0.6; stop is included when a step reaches it), each value written without\n"
      "trailing zeros.  Several --param and --params options give every combination,\n"
      "the first one varying slowest.  A placeholder that no parameter gives, or a\n"
      "parameter that no placeholder uses, is a usage error, and nothing is written.\n"
      "\n"
      "Options:\n"
      "  --param NAME=VALUES  the values of the placeholder {NAME}: a list a,b,c or a\n"
      "                       decimal range start:stop:step (repeatable)\n"
      "  --params FILE.csv    the members as the rows of a CSV file whose header line\n"
      "                       names the parameters\n"
      "  --out DIR            the folder of the members and the manifest (default\n"
      "                       sweep); it must be new or empty\n"
      "  --jobs N             run N members at a time (default: the number of\n"
      "                       processors)\n"
      "  --strict             pass --strict to every member: its warnings stop it\n"
      "  --no-check           do not check the members' models\n"
      "  --dry-run            list the members and their values as CSV on standard\n"
      "                       output; write and run nothing\n"
      "  --emit-commands FILE\n"
      "                       prepare every member's folder and answer file as a run\n"
      "                       would, and write one shell command per member to FILE\n"
      "                       ('-': standard output), for GNU parallel or a job\n"
      "                       array; run nothing\n"
      "  --help               display this help and exit\n"
      "  --version            output version information and exit\n"
      "\n"
      "Progress and interrupts: At a terminal one line on standard error tells the\n"
      "members done, the failures, and the time taken and left; otherwise each failed\n"
      "member gets one line there.  An interrupt ends the members running as it ends\n"
      "any run of the suite; the manifest lists the members that finished.\n"
      "\n"
      "Exit status: 0 when every member ended normally and its checks found no error,\n"
      "1 when a member failed or has an error finding (or the sweep could not be\n"
      "prepared), 2 for a usage error, 128+N when interrupted by signal N.\n";
}

}  // namespace tmomsweep
