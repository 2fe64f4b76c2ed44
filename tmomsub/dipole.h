// Five-node wire dipoles of the dipole and corner-reflector programs: their
// geometry, and the writer that asks the object names, writes the optional mesh
// reference and each dipole as a piecewise straight wire to the TOR channel 41, and
// reports each feed point on the console.
//
// A dipole runs tip, inner node, feed, inner node, tip.  Only the tips droop by the
// tilt; the three middle nodes lie on one horizontal line at the feed height.  All
// lengths stay in the engineer's unit.
#pragma once

#include <string_view>

struct DipoleWire {
  float x[5] = {};
  float y[5] = {};
  float z[5] = {};
};

// The values both dipoles of one run are built from.
struct DipoleShape {
  float h = 0.0f;         // half length L / 2
  float d = 0.0f;         // offset 0.05 L of the inner nodes from the feed
  float cos_tilt = 0.0f;  // cosine and sine of the tilt T
  float sin_tilt = 0.0f;
  float z_tip = 0.0f;     // H - h sin T, the height of every tip
  float z_first = 0.0f;   // feed height of the first dipole: H, or H + S/2 for two
  float z_second = 0.0f;  // feed height of the second dipole: H - S/2
  bool crossed = false;   // dipole count 2: a second dipole across the first
};

// L, height H of the centre, tilt T in degrees, dipole count (2 for two crossed
// dipoles, anything else one) and feed separation S (used only with two).
DipoleShape dipole_shape(float length, float height, float tilt, int count, float separation);

// The dipoles turned by the rotation P (degrees) about the z-axis: the first along
// the x-axis when P is 0, the second the first turned by +90 degrees.
void rotated_dipoles(const DipoleShape& shape, float rotation, DipoleWire& first, DipoleWire& second);

// The dipoles along the axes, without any rotation: the first along x, the second
// along y; the coordinates off the dipole's axis are plain zeros.
void axis_dipoles(const DipoleShape& shape, DipoleWire& first, DipoleWire& second);

// The naming questions and the TOR text of the dipoles, on the current input
// channel: " Wire Dipole" and the coordinate-system name; with mesh_reference the
// ground plane object name and its tabulated_mesh object naming mesh_file; then the
// x-axis dipole name, its wire and its feed report; for crossed dipoles the same for
// the y-axis dipole.
void write_dipoles(const DipoleShape& shape, const DipoleWire& first, const DipoleWire& second,
                   float radius, int units, std::string_view mesh_file, bool mesh_reference);

// The console report of one feed point (node 3): the leading text (" X-axis Dipole
// feed: "), the three coordinates in E13.6, one blank and the units label.
void report_feed(std::string_view text, const DipoleWire& wire, int units);
