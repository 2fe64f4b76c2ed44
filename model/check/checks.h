// The checks of a model before the analysis: references, meshes, wires, arrays
// and, with a frequency, the length of wire segments.  Each finding is one line
// "file:line: warning|error: message".
#pragma once

#include <string>
#include <vector>

#include "model.h"
#include "tasks.h"

namespace model {

struct CheckOptions {
  double min_segment_ratio = 4.0;  // a wire segment shorter than this many radii
  bool gap_given = false;
  double gap = 0.0;  // metres: plates of an array leaving a wider gap
  bool frequency_given = false;
  double frequency_ghz = 0.0;
  // A model of at least this many objects, wire points or feeds is checked on
  // several threads at once (the findings are the same).
  std::size_t parallel_from = PARALLEL_FROM;
};

// The frequency the segment check uses: the one given, else the highest of the
// model's frequency ranges (source names it), else none (false).
bool check_frequency(const Model& model, const CheckOptions& options, double& ghz, std::string& source);

// Every check; the findings of each check in turn.
std::vector<Finding> run_checks(const Model& model, const CheckOptions& options);

// "file:line: warning: message" (line and column left out when 0).
std::string finding_line(const Model& model, const Finding& finding);

// finding_line and, for a finding at a column, the line of the file it stands on
// with a caret under that column; every line ended by "\n".
std::string finding_text(const Model& model, const Finding& finding);

// The tolerance within which two points of the model are the same point.
double tolerance(double magnitude, double size);

}  // namespace model
