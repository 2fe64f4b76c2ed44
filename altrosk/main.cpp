// altrosk: one wire dipole, or two crossed dipoles, in front of a corner reflector
// of flat plates.  The mesh file (channel 40) holds the reflector; the TOR addition
// file (channel 41) a reference to that mesh and one piecewise straight wire per
// dipole.  The reflector's fold lines run along the x-axis and its plates open
// toward +z; the first dipole lies along the fold lines, the second across them.

#include <string>

#include "channels.h"
#include "dialogue.h"
#include "dipole.h"
#include "gmcorner.h"
#include "meshrec.h"
#include "program.h"
#include "torwire.h"

namespace {

// The dipole TOR writer of the reflector: no rotation (the dipoles lie along the
// axes), and the mesh reference written when the flag is 1.
void GWCDIP(const float& length, const float& radius, const float& height, const float& tilt,
            const int& count, const float& separation, const int& units, const std::string& mesh_file,
            const int& mesh_reference) {
  const DipoleShape shape = dipole_shape(length, height, tilt, count, separation);
  DipoleWire first, second;
  axis_dipoles(shape, first, second);
  write_dipoles(shape, first, second, radius, units, mesh_file, mesh_reference == 1);
}

void ALTROSK() {
  choose_replay(" GRASP MoM Corner Reflector geometry file");
  const int units = ask_units();

  const std::string tor_file = ask_name(" Enter TOR file addition output file ");
  open_output(TOR_UNIT, tor_file);
  const std::string mesh_file = ask_name(" Enter output mesh (*.msh) file for Corner Reflector ");
  open_output(MESH_UNIT, mesh_file);

  float length = 0.0f, radius = 0.0f, height = 0.0f, tilt = 0.0f;
  int count = 0;
  float separation = 0.0f;
  ask_numbers(" Enter Dipole length ", {length});
  ask_numbers(" Enter wire radius ", {radius});
  ask_numbers(" Enter Dipole height over vertex ", {height});
  ask_numbers(" Enter Pole Tilt Angle toward Ground ", {tilt});
  ask_numbers(" Enter number of Dipoles 1 single 2 Crossed ", {count});
  if (count == 2) ask_numbers(" Enter Feed Points Separation ", {separation});

  float x_height = 0.0f, side_length = 0.0f, angle = 0.0f, centre_width = 0.0f;
  ask_numbers(" Enter Corner Reflector X-axis Height, Side plate Length ", {x_height, side_length});
  ask_numbers(" Enter angle between plates ", {angle});
  ask_numbers(" Enter center plate width ", {centre_width});

  GMCORNER(x_height, side_length, angle, centre_width, units);
  close_unit(MESH_UNIT);

  const int mesh_reference = 1;
  GWCDIP(length, radius, height, tilt, count, separation, units, mesh_file, mesh_reference);
  close_unit(TOR_UNIT);
}

}  // namespace

int main(int argc, char** argv) {
  return run_program({"altrosk", "GRASP MoM model of one wire dipole or two crossed dipoles before a corner reflector"},
                     argc, argv, ALTROSK);
}
