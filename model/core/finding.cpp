/*
 * Maps each check to its report name through a table, and orders findings by their place in the
 * files.
 */
#include "finding.h"

#include <algorithm>
#include <tuple>

namespace model {

std::string_view check_name(Check check) {
  static constexpr std::string_view NAMES[] = {
      "file",       "syntax",      "object",           "name",        "type",        "member",        "reference",     "coordinate-system",
      "mesh-file",  "mesh-syntax", "mesh-node",        "mesh-patch",  "mesh-orientation", "mesh-crack",
      "wire-segment", "wire-frequency", "wire-plate",  "wire-junction", "feed-wire", "array-position", "array-overlap",
      "array-gap",  "scatterer",
  };
  // NAMES is indexed by enumerator value, so a new check needs its name at the same position; a
  // count mismatch fails here, but two swapped names would not.
  static_assert(std::size(NAMES) == static_cast<std::size_t>(Check::Scatterer) + 1, "a name for every check");
  return NAMES[static_cast<std::size_t>(check)];
}

void sort_findings(std::vector<Finding>& findings) {
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return std::tie(a.file, a.line, a.column) < std::tie(b.file, b.line, b.column);
  });
}

}  // namespace model
