// The checks of a member's model: the files it wrote read and checked as tmomview
// checks them, through the model library.  This file and check.cpp are the only
// ones of tmomsweep that know that library.
#pragma once

#include <string>
#include <vector>

namespace tmomsweep {

// The figures of a model, each already written as the manifest shows it.
struct Figures {
  std::size_t parts = 0;     // objects of the TOR files, and mesh files no object places
  std::size_t patches = 0;   // of every placed mesh
  std::size_t wires = 0;
  std::size_t segments = 0;
  std::string shortest;      // the shortest wire segment in metres; empty without segments
  bool has_box = false;
  std::string box[6];        // the bounding box in metres: lower x, y, z, upper x, y, z
  std::size_t errors = 0, warnings = 0;
  std::string first_error;   // the first error finding's line, empty when none
};

// Reads the files (TOR text and mesh files, by their paths) as one model and checks it.
Figures check_files(const std::vector<std::string>& paths);

}  // namespace tmomsweep
