// Reading wire objects back from a TOR text, for the whole-run tests of the dipole
// programs.
#pragma once

#include <string>
#include <vector>

#include "run.h"

// One node line of a piecewise straight wire in metres, from the three E14.6 texts.
inline std::string wire_node_line(const std::string& x, const std::string& y, const std::string& z) {
  auto field = [](const std::string& v) { return std::string(14 - v.size(), ' ') + v + " m "; };
  return "     struct(x:" + field(x) + ", y:" + field(y) + ", z:" + field(z) + "),";
}

// The node lines of the n-th wire object (counted from 0) of a TOR text.
inline std::vector<std::string> wire_nodes(const std::string& tor, int n) {
  std::vector<std::string> nodes;
  int wire = -1;
  for (const auto& l : lines_of(tor)) {
    if (l.find("  piecewise_straight_wire") != std::string::npos) ++wire;
    if (wire == n && l.rfind("     struct(", 0) == 0) nodes.push_back(l);
  }
  return nodes;
}
