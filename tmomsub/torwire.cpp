#include "torwire.h"

#include <algorithm>

#include "channels.h"
#include "fields.h"
#include "pstring.h"
#include "text_tools.h"
#include "units.h"

namespace {

// Header line (name, two blanks, keyword) and "(" of one object.
void write_header(std::string_view name, std::string_view keyword) {
  int position = 0;
  PSTRING(position, name, TOR_CHANNEL);
  PSTRING(position, keyword, TOR_CHANNEL);
  write_pending_line(position, TOR_CHANNEL);
  write_line(TOR_CHANNEL, "(");
}

// The coordinate-system member; `tail` (")," or ")") closes it.  Its first 25
// characters put the colon in column 20, like the colons of the other members.
// Long names break the line where the pending line passes 60 characters.
void write_coor_sys(std::string_view coor_sys, std::string_view tail) {
  int position = 0;
  PSTRING(position, Line("  coor_sys").X(8).t(" : ref("), TOR_CHANNEL);
  PSTRING(position, coor_sys, TOR_CHANNEL);
  PSTRING(position, tail, TOR_CHANNEL);
  write_pending_line(position, TOR_CHANNEL);
}

void write_nodes_opening() {
  write_line(TOR_CHANNEL, Line("  nodes").X(11).t(" : sequence").nl().X(3).t(" ("));
}

// One length member value: E14.6, a blank and the unit label.
Line& length(Line& line, float value, std::string_view label) {
  return line.E(14, 6, value).X(1).A(2, label);
}
FixedLine& length(FixedLine& line, std::string_view label) { return line.E(14, 6).X(1).A(2, label); }

// The layout of the start of a node line: "     struct(x:" and the three
// coordinates.
FixedLine node_line(std::string_view lbl) {
  FixedLine line;
  line.X(4).t(" struct(x:");
  length(line, lbl).t(", y:");
  length(line, lbl).t(", z:");
  length(line, lbl);
  return line;
}

}  // namespace

void CURVEW(int n, const float* x, const float* y, const float* z, const float* radii, int units,
            std::string_view name, std::string_view coor_sys) {
  std::string_view lbl = unit_label(units);
  write_header(name, "  curved_wire");
  write_coor_sys(coor_sys, "),");
  write_nodes_opening();
  FixedLine node = node_line(lbl);
  length(node.t(", radius:"), lbl).t("),");
  for (int i = 0; i < n; ++i) write_line(TOR_CHANNEL, node.fill(x[i], y[i], z[i], radii[i]));
  write_line(TOR_CHANNEL, Line().X(4).t(")").nl().t(")").nl().t(" ").nl());
}

void STRAITW(int n, const float* x, const float* y, const float* z, float radius, int units,
             std::string_view name, std::string_view coor_sys) {
  std::string_view lbl = unit_label(units);
  write_header(name, "  piecewise_straight_wire");
  write_coor_sys(coor_sys, "),");
  write_nodes_opening();
  FixedLine node = node_line(lbl);
  node.t("),");
  for (int i = 0; i < n; ++i) write_line(TOR_CHANNEL, node.fill(x[i], y[i], z[i]));
  Line closing;
  closing.X(4).t("),").nl().t("  radius").X(10).t(" :");
  length(closing, radius, lbl).nl().t(")");
  write_line(TOR_CHANNEL, closing);
}

void write_tabulated_mesh(std::string_view name, std::string_view coor_sys, std::string_view mesh_file) {
  write_header(name, "  tabulated_mesh");
  write_coor_sys(coor_sys, ")");
  // The mesh file name as typed, at most 40 characters, without its trailing blanks.
  std::string_view file = trim_trailing_blanks(mesh_file.substr(0, std::min<std::size_t>(mesh_file.size(), 40)));
  write_line(TOR_CHANNEL, Line("  file_name").X(7).t(" : ").t(file));
  write_line(TOR_CHANNEL, ")");
}
