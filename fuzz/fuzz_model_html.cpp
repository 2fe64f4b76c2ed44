// The page of tmomview --html on any model: the first byte picks the options of
// the checks (as in fuzz_model, whose seeds it shares), the rest up to its first
// NUL byte is the file named on the command line (TOR text, or a mesh file when it begins with
// "[version]"), the rest the mesh file that any tabulated_mesh names.  Whatever the
// names, numbers and findings hold, the model document must be UTF-8 without a '<'
// (so nothing in it can end its script element), and the page must hold exactly
// the script elements of its layout.
#include <cstdlib>
#include <string>

#include "checks.h"
#include "harness_model.h"
#include "html.h"
#include "model.h"
#include "scene.h"

namespace {

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const ModelInput in = model_input(data, size);
  const std::string& first = in.first;
  model::Model m(model_reader(in, first));
  m.add_file("input.tor");
  m.finish();
  std::vector<model::Finding> findings = m.findings;
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, model_check_options(in.choice));
    findings.insert(findings.end(), checks.begin(), checks.end());
  }
  model::sort_findings(findings);
  const model::Scene scene = model::build_scene(m, findings);
  model::HtmlOptions options;
  options.title = first.substr(0, 64);
  const std::string json = model::html_model_json(m, scene, findings, options);
  valid_utf8(json);
  if (json.find('<') != std::string::npos || json.front() != '{' || json.back() != '}') std::abort();
  if (model::html_available()) {
    const std::string page = model::html_text(m, scene, findings, options);
    valid_utf8(page);
    if (count(page, "</script") != 3 || count(page, "</title") != 1) std::abort();
  }
  return 0;
}
