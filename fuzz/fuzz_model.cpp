// The model reader of tmomview on any bytes: the input up to its first NUL byte is
// the file named on the command line (TOR text, a mesh file when it begins with
// "[version]", a scatterer data file when it begins with a count line), the rest
// the mesh file that any tabulated_mesh names.  The first byte picks the options
// of the checks.  Reading, the checks, the summary,
// the JSON report, the VTK file and the picture must never crash; a syntax error
// must give a line.
#include <cstdlib>
#include <string>

#include "checks.h"
#include "harness_model.h"
#include "model.h"
#include "report.h"
#include "scatterer_data.h"
#include "scene.h"
#include "svg.h"
#include "vtu.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ModelInput in = model_input(data, size);
  const unsigned options = in.choice;
  const std::string& first = in.first;

  // A scatterer data file is read as tmomview reads it: its TOR text, one line
  // for each of its lines, and its records against its objects.
  const bool data_file = model::looks_like_scatterer_data(first);
  const model::ScattererData records = data_file ? model::read_scatterer_data(first) : model::ScattererData{};
  if (data_file) {
    std::size_t a = 0, b = 0;
    for (char c : first) a += c == '\n';
    for (char c : records.tor_text) b += c == '\n';
    if (b != a + (first.empty() || first.back() == '\n' ? 0 : 1)) std::abort();
  }
  model::Model m(model_reader(in, data_file ? records.tor_text : first));
  m.add_file("input.tor");
  if (data_file)
    for (const model::Finding& f : model::check_scatterer_records(m, 0, records))
      if (f.line == 0 || f.message.empty()) std::abort();
  m.finish();
  for (const model::Finding& f : m.findings)
    if (f.check == model::Check::Syntax && f.line == 0) std::abort();
  model::ReportOptions report;
  report.werror = options & 1;
  report.checks = model_check_options(options);
  std::vector<model::Finding> findings = m.findings;
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, report.checks);
    findings.insert(findings.end(), checks.begin(), checks.end());
  }
  model::sort_findings(findings);
  std::string out = model::summary_text(m, report);
  for (const model::Finding& f : findings) out += model::finding_line(m, f) + "\n";
  out += model::report_json(m, findings, report);
  if (out.empty()) std::abort();
  // The VTK file and the picture of whatever was read; the picture is UTF-8 text.
  const model::Scene scene = model::build_scene(m, findings);
  out = model::vtu_text(m, scene);
  model::SvgOptions svg;
  svg.full_detail_limit = options & 16 ? 4 : 10000;
  valid_utf8(model::svg_text(m, scene, findings, svg));
  return 0;
}
