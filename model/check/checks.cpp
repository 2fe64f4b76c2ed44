#include "checks.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

#include "check_support.h"
#include "plates.h"
#include "tasks.h"
#include "text.h"

namespace model {

double tolerance(double magnitude, double size) { return 1e-6 * (magnitude + size) + 1e-12; }

bool check_frequency(const Model& model, const CheckOptions& options, double& ghz, std::string& source) {
  if (options.frequency_given) {
    ghz = options.frequency_ghz;
    source = "--frequency";
    return true;
  }
  bool found = false;
  for (const FrequencyRange& r : model.frequency_ranges) {
    const double high = std::max(r.start_ghz, r.end_ghz);
    if (high > 0 && (!found || high > ghz)) {
      ghz = high;
      source = "frequency_range " + quoted(model.objects[r.object].name);
      found = true;
    }
  }
  return found;
}

std::vector<Finding> run_checks(const Model& model, const CheckOptions& options) {
  // The checks read the model alone, each into a list of its own: those of a
  // large model run at the same time, and their findings follow each other in
  // the checks' order.
  checking::FindingList lists[5];
  const checking::Plates plates(model);
  const std::vector<std::function<void()>> checks = {
      [&] { checking::check_references(model, lists[0]); },
      [&] { checking::check_meshes(model, lists[1]); },
      [&] { checking::check_wires(model, options, plates, lists[2]); },
      [&] { checking::check_feeds(model, options.parallel_from, lists[3]); },
      [&] { checking::check_arrays(model, options, plates, lists[4]); },
  };
  run_tasks(checks, std::max({model.objects.size(), model.wire_points.size(), model.feeds.size()}) >=
                        options.parallel_from);
  std::size_t count = 0;
  for (const checking::FindingList& l : lists) count += l.findings.size();
  std::vector<Finding> findings;
  findings.reserve(count);
  for (checking::FindingList& l : lists)
    std::move(l.findings.begin(), l.findings.end(), std::back_inserter(findings));
  return findings;
}

std::string finding_line(const Model& model, const Finding& f) {
  std::string s = model.files[f.file].path;
  for (const std::uint32_t place : {f.line, f.column}) {
    if (place == 0) continue;
    s += ':';
    s += std::to_string(place);
  }
  s += f.severity == Severity::Error ? ": error: " : ": warning: ";
  s += f.message;
  return s;
}

std::string finding_text(const Model& model, const Finding& f) {
  std::string s = finding_line(model, f);
  s += '\n';
  if (f.column == 0 || f.line == 0 || f.file >= model.files.size()) return s;
  // A line of object text is short; of a longer one (a file that is no TOR text)
  // the bytes about the column are shown, and control bytes as '?'.
  constexpr std::size_t SHOWN = 160;
  std::size_t column = f.column - 1;
  const std::size_t about = column > SHOWN / 2 ? column - SHOWN / 2 : 0;
  LinePiece piece = model.files[f.file].line(f.line, about, SHOWN);
  if (piece.found && piece.length <= SHOWN && about > 0) piece = model.files[f.file].line(f.line, 0, SHOWN);
  if (!piece.found || piece.length == 0 || f.column > piece.length + 1) return s;
  const std::string& line = piece.text;
  column -= piece.from;
  s += "  ";
  for (const char c : line) s += (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == '\x7f' ? '?' : c;
  s += "\n  ";
  // Tabs stay tabs, so that the caret stands under its byte however they are shown.
  for (std::size_t i = 0; i < column; ++i) s += line[i] == '\t' ? '\t' : ' ';
  s += "^\n";
  return s;
}

}  // namespace model
