// tmomview: what a model of the generators holds and what is wrong with it.  The
// command line is read here; view.cpp runs over the files.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <new>
#include <string_view>

#include "command_line.h"
#include "f32.h"
#include "model.h"
#include "svg.h"
#include "view.h"

namespace {

bool positive_real(std::string_view text, double& value) {
  float v = 0;
  bool out_of_range = false;
  if (!f32::parse_real(text, v, out_of_range) || !std::isfinite(v) || !(v > 0)) return false;
  value = static_cast<double>(v);
  return true;
}

// A quantity: a non-negative number, then an optional unit of letters (blanks
// allowed between them).  False when the number does not read.
bool quantity(std::string_view text, float& number, std::string_view& unit) {
  std::size_t split = text.size();
  while (split > 0 && (std::isalpha(static_cast<unsigned char>(text[split - 1])) || text[split - 1] == ' ')) --split;
  std::string_view digits = text.substr(0, split);
  unit = text.substr(split);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  bool out_of_range = false;
  return f32::parse_real(digits, number, out_of_range) && std::isfinite(number) && number >= 0;
}

// A length in metres: a number with an optional unit (m, cm, mm, in, ft).
bool length(std::string_view text, double& metres) {
  float v = 0;
  std::string_view unit;
  if (!quantity(text, v, unit)) return false;
  const float factor = unit.empty() ? 1.0f : model::length_factor(unit);
  if (factor == 0.0f) return false;
  // In metres as every length of the model is: rounded to 32 bits, so that a gap
  // of 50 cm between plates given in cm is not wider than --gap 50cm.
  metres = f32::d(f32::r(f32::d(v) * f32::d(factor)));
  return true;
}

// A frequency in GHz: a positive number with an optional unit (Hz, kHz, MHz, GHz, THz).
bool frequency(std::string_view text, double& ghz) {
  float v = 0;
  std::string_view unit;
  if (!quantity(text, v, unit) || !(v > 0)) return false;
  const double factor = unit.empty() ? 1.0 : model::ghz_factor(unit);
  if (factor == 0.0) return false;
  ghz = static_cast<double>(v) * factor;
  return true;
}

bool name(std::string& out, std::string_view value) {
  out.assign(value);
  return !value.empty();
}

CommandRules tmomview_command(tmomview::Options& o) {
  model::CheckOptions& checks = o.report.checks;
  CommandRules rules;
  rules.program = "tmomview";
  rules.operands = "FILE...";
  rules.max_operands = static_cast<std::size_t>(-1);
  rules.min_operands = 1;
  rules.dash_is_operand = true;
  rules.summary = "Summarise and check a GRASP MoM model that the generators wrote";
  rules.description = {
      "tmomview reads the TOR files (and mesh files) that the generators write, prints what the model holds "
      "and checks it before the analysis.",
      "A FILE whose first line is \"[version]\" is read as a mesh file, one that begins with a count line (as "
      "--scatterers writes) as a scatterer data file, whose records are checked against their objects, any other "
      "as TOR text. A tabulated_mesh object's mesh file is read from the folder of the file that names it. A file "
      "that is no regular file (a pipe, a device) is read up to 256 MiB. Coordinate systems that no FILE defines "
      "are taken as the global frame. Each finding is one line \"file:line: warning|error: message\"; a FILE that "
      "cannot be read at all stops the run with one line on standard error."};
  rules.options = {
      {"--json", "", "print the summary and the findings as one JSON document",
       [&o](std::string_view) { return o.json = true; }},
      {"--werror", "", "count warnings as errors", [&o](std::string_view) { return o.report.werror = true; }},
      {"--min-segment-ratio", "R", "warn about wire segments shorter than R times the wire radius (default 4)",
       [&checks](std::string_view v) { return positive_real(v, checks.min_segment_ratio); }},
      {"--gap", "LENGTH",
       "warn about plates of an array that leave a gap wider than LENGTH (metres, or with a unit: 2mm, 0.5cm, "
       "0.1in)",
       [&checks](std::string_view v) { return checks.gap_given = length(v, checks.gap); }},
      {"--frequency", "F",
       "warn about curved wires whose chords are longer than a tenth of the wavelength at F (GHz, or with a "
       "unit: 1GHz, 300MHz; default: the highest frequency of the frequency_range objects, if any)",
       [&checks](std::string_view v) { return checks.frequency_given = frequency(v, checks.frequency_ghz); }},
      {"--scatterers", "OUT",
       "write the objects of one element's TOR FILE to OUT as the scatterer data file that quenlot copies per "
       "element, and print the number of scatterers and their base names as quenlot's answer file takes them",
       [&o](std::string_view v) { return o.scatterers = name(o.scatterers_out, v); }},
      {"--vtu", "FILE.vtu",
       "write the placed model as a VTK unstructured grid (FILE '-': standard output, the report then goes to "
       "standard error)",
       [&o](std::string_view v) { return name(o.vtu, v); }},
      {"--svg", "FILE.svg", "write a picture of the placed model (FILE '-' as for --vtu)",
       [&o](std::string_view v) { return name(o.svg, v); }},
      {"--view", "VIEW",
       "the picture's large view: iso (the default, from (1, 1, 1)), top, front, side, or from an octant: "
       "+x+y+z (as iso), +x+y-z, ... -x-y-z",
       [&o](std::string_view v) {
         o.view = v;
         return model::svg_view(v) != nullptr;
       }},
      {"--html", "FILE.html",
       "write one self-contained page that draws the model in a web browser (turn, pick, hide parts, list the "
       "findings)",
       [&o](std::string_view v) { return name(o.html, v); }},
  };
  rules.after_options =
      "\nExit status: 0 when there is no error, 1 when a file cannot be read or written\n"
      "or a check finds an error (with --werror also a warning), 2 for a usage error.\n";
  return rules;
}

}  // namespace

int main(int argc, char** argv) {
  tmomview::Options options;
  const CommandRules rules = tmomview_command(options);
  const ParsedCommand command = parse_command_line(rules, argc, argv);
  if (const int status = command_line_outcome(rules, command); status >= 0) return status;
  options.files = command.operands;
  try {
    return tmomview::run(options);
  } catch (const std::bad_alloc&) {
    // As in the generators: one line, and the run ends.
    std::fputs("tmomview: error: out of memory\n", stderr);
    std::fflush(stderr);
    return 1;
  }
}
