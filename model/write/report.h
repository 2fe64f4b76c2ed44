// What a model holds, as a summary for the engineer or as one JSON document for
// scripts: objects by type, meshes, wires, voltage generators, the analysis
// objects, the bounding box in metres and the coordinate systems, with the
// findings of the checks.
#pragma once

#include <string>
#include <vector>

#include "checks.h"
#include "model.h"

namespace model {

struct ReportOptions {
  bool werror = false;  // warnings count as errors
  CheckOptions checks;
};

struct Tally {
  std::size_t errors = 0, warnings = 0;
};
Tally tally(const std::vector<Finding>& findings);

// The summary text (without the findings).
std::string summary_text(const Model& model, const ReportOptions& options);

// The version of the JSON document's layout (its "format_version"), raised with
// any change that a script reading it would notice; docs/tmomview-report.schema.json
// describes it.
inline constexpr int JSON_FORMAT_VERSION = 1;

// The whole report as JSON: the summary and the findings.
std::string report_json(const Model& model, const std::vector<Finding>& findings, const ReportOptions& options);

}  // namespace model
