// The command line of tmomview and the run over its files.
#pragma once

#include <string>
#include <vector>

#include "report.h"

namespace tmomview {

struct Options {
  bool json = false;
  std::string vtu, svg;  // files to write: the model for VTK, its picture ("-": standard output)
  std::string view = "iso";  // the picture's large view (--view)
  model::ReportOptions report;
  std::vector<std::string> files;
  bool scatterers = false;     // --scatterers OUT: write quenlot's scatterer data file
  std::string scatterers_out;
};

// Parses the arguments.  Returns -1 to go on with the run, else the exit status
// (0 after --help or --version, 2 after a usage error, with its lines written).
int parse_arguments(int argc, char** argv, Options& options);

// --scatterers: writes the scatterer data file of the TOR file and prints the
// answers quenlot then asks (scatterers.cpp).  The exit status.
int write_scatterers(const Options& options);

// The whole program: the exit status.
int run(int argc, char** argv);

}  // namespace tmomview
