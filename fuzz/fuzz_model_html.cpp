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
#include "harness.h"
#include "html.h"
#include "model.h"
#include "scene.h"

namespace {

void valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) std::abort();
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) std::abort();
    i += n;
  }
}

std::size_t count(const std::string& s, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::string input = bytes_of(data + 1, size - 1);
  const std::size_t nul = input.find('\0');
  const std::string first = input.substr(0, nul);
  const bool has_mesh = nul != std::string::npos;
  const std::string mesh = has_mesh ? input.substr(nul + 1) : std::string();
  model::Model m([&](const std::string& path, model::FileText& text, std::string& reason) {
    if (path == "input.tor") {
      text.assign(first);
      return true;
    }
    if (!has_mesh) {
      reason = "No such file or directory";
      return false;
    }
    text.assign(mesh);
    return true;
  });
  m.add_file("input.tor");
  m.finish();
  std::vector<model::Finding> findings = m.findings;
  if (!m.read_failed()) {
    model::CheckOptions check;
    check.gap_given = choice & 2;
    check.gap = 0.001 * (choice >> 4);
    check.frequency_given = choice & 4;
    check.frequency_ghz = 1.0 + (choice >> 4);
    check.min_segment_ratio = choice & 8 ? 0.5 : 4.0;
    std::vector<model::Finding> checks = model::run_checks(m, check);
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
