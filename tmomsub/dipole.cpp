/*
 * Turns a dipole's length, height, tilt and feed separation into five-node wires and writes them
 * as named objects. dipole_shape derives the shared measures, rotated_dipoles or axis_dipoles
 * fills both wires from them, and write_dipoles asks for names and writes the wires. Both wires
 * are filled even for a single dipole; the crossed flag alone decides whether the second is
 * written. No length is scaled here: the units code travels beside the raw coordinates.
 */
#include "dipole.h"

#include <string>

#include "channels.h"
#include "dialogue.h"
#include "f32.h"
#include "fields.h"
#include "torwire.h"
#include "units.h"

using f32::d;
using f32::r;

DipoleShape dipole_shape(float length, float height, float tilt, int count, float separation) {
  DipoleShape s;
  s.h = r(d(length) / 2.0);
  s.d = r(d(0.05f) * d(length));
  s.cos_tilt = f32::cos(d(tilt) * d(f32::DEG));
  s.sin_tilt = f32::sin(d(tilt) * d(f32::DEG));
  // Taken from the height itself, not from the feed heights, so crossed dipoles share one tip
  // height. Length 10, height 5, tilt 30 and separation 0.2 give tips at 2.5 and feeds at 5.1 and
  // 4.9.
  s.z_tip = r(d(height) - d(s.h) * d(s.sin_tilt));
  s.crossed = count == 2;
  if (s.crossed) {
    s.z_first = r(d(height) + d(separation) / 2.0);
    s.z_second = r(d(height) - d(separation) / 2.0);
  } else {
    s.z_first = height;
    s.z_second = height;
  }
  return s;
}

namespace {

// The heights of the five nodes: the tips at z_tip, the three middle nodes at the
// feed height.
void middle_height(DipoleWire& w, float z_tip, float z_feed) {
  w.z[0] = z_tip;
  w.z[1] = z_feed;
  w.z[2] = z_feed;
  w.z[3] = z_feed;
  w.z[4] = z_tip;
}

}  // namespace

void rotated_dipoles(const DipoleShape& s, float rotation, DipoleWire& first, DipoleWire& second) {
  const float cp = f32::cos(d(rotation) * d(f32::DEG));
  const float sp = f32::sin(d(rotation) * d(f32::DEG));
  const double hc = d(s.h) * d(s.cos_tilt);

  // The reset zeroes x and y of node index 2, which is never assigned below: the feed stays on the
  // z-axis at any rotation.
  first = DipoleWire{};
  first.x[0] = r(-hc * d(cp));
  first.y[0] = r(-hc * d(sp));
  first.x[1] = r(-d(s.d) * d(cp));
  first.y[1] = r(-d(s.d) * d(sp));
  first.x[3] = r(d(s.d) * d(cp));
  first.y[3] = r(d(s.d) * d(sp));
  first.x[4] = r(hc * d(cp));
  first.y[4] = r(hc * d(sp));
  middle_height(first, s.z_tip, s.z_first);

  second = DipoleWire{};
  // A quarter turn maps (x, y) to (-y, x), hence the swapped sine and cosine and the changed sign.
  second.x[0] = r(hc * d(sp));
  second.y[0] = r(-hc * d(cp));
  second.x[1] = r(d(s.d) * d(sp));
  second.y[1] = r(-d(s.d) * d(cp));
  second.x[3] = r(-d(s.d) * d(sp));
  second.y[3] = r(d(s.d) * d(cp));
  second.x[4] = r(-hc * d(sp));
  second.y[4] = r(hc * d(cp));
  middle_height(second, s.z_tip, s.z_second);
}

void axis_dipoles(const DipoleShape& s, DipoleWire& first, DipoleWire& second) {
  const float reach = r(d(s.h) * d(s.cos_tilt));

  // Coordinates left untouched stay +0, whereas rotated_dipoles at rotation 0 yields -0 from
  // products such as -hc * 0.
  first = DipoleWire{};
  first.x[0] = -reach;
  first.x[1] = -s.d;
  first.x[3] = s.d;
  first.x[4] = reach;
  middle_height(first, s.z_tip, s.z_first);

  second = DipoleWire{};
  second.y[0] = -reach;
  second.y[1] = -s.d;
  second.y[3] = s.d;
  second.y[4] = reach;
  middle_height(second, s.z_tip, s.z_second);
}

void report_feed(std::string_view text, const DipoleWire& wire, int units) {
  write_line(CONSOLE_OUT, Line(text)
                              .E(13, 6, wire.x[2])
                              .E(13, 6, wire.y[2])
                              .E(13, 6, wire.z[2])
                              .X(1)
                              .A(2, unit_label(units)));
}

void write_dipoles(const DipoleShape& shape, const DipoleWire& first, const DipoleWire& second,
                   float radius, int units, std::string_view mesh_file, bool mesh_reference) {
  const int nodes = 5;
  const std::string cs = ask_name(" Wire Dipole\n Enter coordinate system name ");
  if (mesh_reference) {
    const std::string ground = ask_name(" Enter ground plane object name ");
    write_tabulated_mesh(ground, cs, mesh_file);
  }

  const std::string x_name = ask_name(" Enter x-axis dipole object name ");
  STRAITW(nodes, first.x, first.y, first.z, radius, units, x_name, cs);
  report_feed(" X-axis Dipole feed: ", first, units);

  // A single dipole stops before the second name is asked, so its answers must not include one.
  if (!shape.crossed) return;
  const std::string y_name = ask_name(" Enter y-axis dipole object name ");
  STRAITW(nodes, second.x, second.y, second.z, radius, units, y_name, cs);
  report_feed(" Y-axis Dipole feed: ", second, units);
}
