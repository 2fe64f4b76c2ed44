#include "view.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "interrupt.h"
#include "model.h"
#include "views.h"
#include "tor.h"

namespace tmomview {

namespace {

constexpr const char* PROGRAM = "tmomview";

bool print_report(const std::string& text) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int run(const Options& options) {
  catch_interrupts(PROGRAM, Interrupts::AT_ONCE);
  if (options.scatterers) return write_scatterers(options);

  // The model lives to the end of the process: freeing it piece by piece would
  // only cost time.
  static model::Model* const kept = new model::Model();
  model::Model& m = *kept;
  for (const std::string& path : options.files) m.add_file(path);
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
  if (!print_report(out) || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%s: error: write failure on standard output: %s\n", PROGRAM, std::strerror(errno));
    return 1;
  }
  const bool failed = !written || m.read_failed() || t.errors > 0 || (options.report.werror && t.warnings > 0);
  return failed ? 1 : 0;
}

}  // namespace tmomview
