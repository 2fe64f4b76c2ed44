// What the command line of tmomview asks for, and the run over its files.
#pragma once

#include <string>
#include <vector>

#include "report.h"

namespace tmomview {

struct Options {
  bool json = false;
  std::string vtu, svg;  // files to write: the model for VTK, its picture ("-": standard output)
  std::string html;      // the page that draws the model in a browser
  std::string view = "iso";  // the picture's large view (--view)
  model::ReportOptions report;
  std::vector<std::string> files;
  bool scatterers = false;     // --scatterers OUT: write quenlot's scatterer data file
  std::string scatterers_out;
};

// --scatterers: writes the scatterer data file of the TOR file and prints the
// answers quenlot then asks (scatterers.cpp).  The exit status.
int write_scatterers(const Options& options);

// The whole run over the files of a command line (main.cpp): the exit status.
int run(const Options& options);

}  // namespace tmomview
