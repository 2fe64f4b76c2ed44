#include "view.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "model.h"
#include "output.h"
#include "scatterer_data.h"
#include "svg.h"
#include "views.h"
#include "tor.h"

namespace tmomview {

namespace {

constexpr const char* PROGRAM = "tmomview";

const char* const HELP =
    "Usage: tmomview [OPTION]... FILE...\n"
    "Reads the TOR files (and mesh files) that the generators write, prints what the\n"
    "model holds and checks it before the analysis.\n"
    "\n"
    "  --json                 print the summary and the findings as one JSON document\n"
    "  --werror               count warnings as errors\n"
    "  --min-segment-ratio R  warn about wire segments shorter than R times the wire\n"
    "                         radius (default 4)\n"
    "  --gap LENGTH           warn about plates of an array that leave a gap wider\n"
    "                         than LENGTH (metres, or with a unit: 2mm, 0.5cm, 0.1in)\n"
    "  --frequency F          warn about wire segments longer than a tenth of the\n"
    "                         wavelength at F GHz (default: the highest frequency of\n"
    "                         the frequency_range objects, if any)\n"
    "  --scatterers OUT       write the objects of one element's TOR FILE to OUT\n"
    "                         as the scatterer data file that quenlot copies per\n"
    "                         element, and print the number of scatterers and their\n"
    "                         base names as quenlot's answer file takes them\n"
    "  --vtu FILE.vtu         write the placed model as a VTK unstructured grid\n"
    "  --svg FILE.svg         write a picture of the placed model\n"
    "                         (for either, FILE '-' is standard output; the report\n"
    "                         then goes to standard error)\n"
    "  --view VIEW            the picture's large view: iso (the default, from\n"
    "                         (1, 1, 1)), top, front, side, or from an octant:\n"
    "                         +x+y+z (as iso), +x+y-z, ... -x-y-z\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "A FILE whose first line is \"[version]\" is read as a mesh file, one that begins\n"
    "with a count line (as --scatterers writes) as a scatterer data file, whose\n"
    "records are checked against their objects, any other as TOR text.  A\n"
    "tabulated_mesh object's mesh file is read from the folder of the file that\n"
    "names it.  A file that is no regular file (a pipe, a device) is read up to 256\n"
    "MiB.  Coordinate systems that no FILE defines are taken as the global frame.\n"
    "Each finding is one line \"file:line: warning|error: message\"; a FILE that\n"
    "cannot be read at all stops the run with one line on standard error.\n"
    "\n"
    "Exit status: 0 when there is no error, 1 when a file cannot be read or written\n"
    "or a check finds an error (with --werror also a warning), 2 for a usage error.\n";

int usage_error(const std::string& line) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM, line.c_str(), PROGRAM);
  return 2;
}

bool positive_real(std::string_view text, double& value) {
  float v = 0;
  if (!model::read_real(text, v) || !std::isfinite(v) || !(v > 0)) return false;
  value = static_cast<double>(v);
  return true;
}

// A length in metres: a number with an optional unit (m, cm, mm, in, ft).
bool length(std::string_view text, double& metres) {
  std::size_t split = text.size();
  while (split > 0 && ((text[split - 1] >= 'a' && text[split - 1] <= 'z') || text[split - 1] == ' ')) --split;
  std::string_view number = text.substr(0, split);
  std::string_view unit = text.substr(split);
  while (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
  float v = 0;
  if (!model::read_real(number, v) || !std::isfinite(v) || v < 0) return false;
  const float factor = unit.empty() ? 1.0f : model::length_factor(unit);
  if (factor == 0.0f) return false;
  metres = static_cast<double>(v) * static_cast<double>(factor);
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
    {"--json", false, [](Options& o, std::string_view) { return o.json = true; }},
    {"--werror", false, [](Options& o, std::string_view) { return o.report.werror = true; }},
    {"--min-segment-ratio", true,
     [](Options& o, std::string_view v) { return positive_real(v, o.report.checks.min_segment_ratio); }},
    {"--gap", true,
     [](Options& o, std::string_view v) { return o.report.checks.gap_given = length(v, o.report.checks.gap); }},
    {"--frequency", true,
     [](Options& o, std::string_view v) {
       return o.report.checks.frequency_given = positive_real(v, o.report.checks.frequency_ghz);
     }},
    {"--scatterers", true,
     [](Options& o, std::string_view v) {
       o.scatterers_out = v;
       return o.scatterers = !v.empty();
     }},
    {"--vtu", true, [](Options& o, std::string_view v) { return !(o.vtu = std::string(v)).empty(); }},
    {"--svg", true, [](Options& o, std::string_view v) { return !(o.svg = std::string(v)).empty(); }},
    {"--view", true,
     [](Options& o, std::string_view v) {
       o.view = v;
       return model::svg_view(v) != nullptr;
     }},
};

bool write_all(const std::string& text, std::FILE* to) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

// Whether the file just added could be read at all; if not, its one diagnostic
// (the run then stops before any summary).
bool input_read(const model::Model& m) {
  const auto file = static_cast<std::uint32_t>(m.files.size() - 1);
  if (m.findings.empty()) return true;
  const model::Finding& f = m.findings.back();
  const std::string_view said = "cannot be read: ";
  if (f.file != file || f.check != model::Check::File || f.line != 0 || f.message.rfind(said, 0) != 0) return true;
  std::fprintf(stderr, "%s: error: cannot read %s: %s\n", PROGRAM, m.files[file].path.c_str(),
               f.message.c_str() + said.size());
  return false;
}

// The scatterer data file just read (the data file that --scatterers writes),
// whose text the model reads as the TOR text of its records.
std::optional<model::ScattererData> just_read;

model::FileReader input_reader() {
  return [base = model::file_system_reader()](const std::string& path, model::FileText& text, std::string& reason) {
    if (!base(path, text, reason)) return false;
    if (model::looks_like_scatterer_data(text)) {
      just_read = model::read_scatterer_data(text);
      text.assign(just_read->tor_text);
    }
    return true;
  };
}

// Reads one FILE into the model: false when it cannot be read at all (its one
// line written).  A scatterer data file's records are checked against its objects.
bool add_input(model::Model& m, const std::string& path) {
  just_read.reset();
  if (!m.add_file(path) && !input_read(m)) return false;
  if (just_read) {
    const auto file = static_cast<std::uint32_t>(m.files.size() - 1);
    for (model::Finding f : just_read->findings) {
      f.file = file;
      m.findings.push_back(std::move(f));
    }
    std::vector<model::Finding> records = model::check_scatterer_records(m, file, *just_read);
    m.findings.insert(m.findings.end(), records.begin(), records.end());
    just_read.reset();
  }
  return true;
}

}  // namespace

int parse_arguments(int argc, char** argv, Options& options) {
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
      options.files.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    if (arg == "--help") {
      std::fputs(HELP, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (arg == "--version") {
      std::printf("%s %s\n", PROGRAM, TMOM_VERSION);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const std::size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const OptionRule* rule = nullptr;
    if (name.size() > 2 && name.substr(0, 2) == "--")
      for (const OptionRule& s : OPTIONS)
        if (name == s.name) rule = &s;
    if (!rule) return usage_error("unrecognized option '" + std::string(arg) + "'");
    std::string_view value;
    if (rule->takes_value) {
      if (eq != std::string_view::npos) {
        value = arg.substr(eq + 1);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        return usage_error("option '" + std::string(name) + "' requires an argument");
      }
    } else if (eq != std::string_view::npos) {
      return usage_error("option '" + std::string(name) + "' doesn't allow an argument");
    }
    if (!rule->set(options, value))
      return usage_error("invalid argument '" + std::string(value) + "' for '" + std::string(name) + "'");
  }
  if (options.files.empty()) return usage_error("missing file operand");
  return -1;
}

int run(int argc, char** argv) {
  end_on_interrupt();
  Options options;
  const int status = parse_arguments(argc, argv, options);
  if (status >= 0) return status;
  if (options.scatterers) return write_scatterers(options);

  // The model lives to the end of the process: freeing it piece by piece would
  // only cost time.
  static model::Model* const kept = new model::Model(input_reader());
  model::Model& m = *kept;
  for (const std::string& path : options.files)
    if (!add_input(m, path)) return 1;
  m.finish();
  std::vector<model::Finding> findings = m.findings;
  // A model read only in part would give findings about what is missing; the
  // checks wait until every file reads.
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, options.report.checks);
    findings.insert(findings.end(), std::make_move_iterator(checks.begin()), std::make_move_iterator(checks.end()));
  }
  model::sort_findings(findings);
  const model::Tally t = model::tally(findings);
  const bool written = write_views(options, m, findings);

  std::string out;
  if (options.json) {
    out = model::report_json(m, findings, options.report);
  } else {
    out = model::summary_text(m, options.report);
    for (const model::Finding& f : findings) out += model::finding_text(m, f);
    if (m.read_failed()) out += "the checks need every file read\n";
    out += std::to_string(t.errors) + (t.errors == 1 ? " error, " : " errors, ") + std::to_string(t.warnings) +
           (t.warnings == 1 ? " warning" : " warnings") + (options.report.werror && t.warnings ? " (counted as errors)" : "") +
           "\n";
  }
  // With a view written to standard output, the report goes to standard error.
  const bool view_on_stdout = options.vtu == "-" || options.svg == "-";
  std::FILE* const to = view_on_stdout ? stderr : stdout;
  if (!write_all(out, to) || std::fflush(to) != 0) {
    std::fprintf(stderr, "%s: error: write failure on standard %s: %s\n", PROGRAM, view_on_stdout ? "error" : "output",
                 std::strerror(errno));
    return 1;
  }
  const bool failed = !written || m.read_failed() || t.errors > 0 || (options.report.werror && t.warnings > 0);
  return failed ? 1 : 0;
}

}  // namespace tmomview
