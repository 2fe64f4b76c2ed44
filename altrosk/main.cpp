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

// altrosk's variant of brenvik's dipole TOR writer GWCDIP: no rotation (the dipoles
// lie along the axes), and the mesh reference written when the flag is 1.
void GWCDIP_AXES(float length, float radius, float height, float tilt, int count, float separation,
                 int units, const std::string& mesh_file, int mesh_reference) {
  const DipoleShape shape = dipole_shape(length, height, tilt, count, separation);
  DipoleWire first, second;
  axis_dipoles(shape, first, second);
  write_dipoles(shape, first, second, radius, units, mesh_file, mesh_reference == 1);
}

void ALTROSK() {
  choose_replay(" GRASP MoM Corner Reflector geometry file");
  const int units = ask_units();

  const std::string tor_file = ask_name(" Enter TOR file addition output file ");
  open_output(TOR_CHANNEL, tor_file);
  const std::string mesh_file = ask_name(" Enter output mesh (*.msh) file for Corner Reflector ");
  open_output(MESH_CHANNEL, mesh_file);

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
  close_channel(MESH_CHANNEL);

  const int mesh_reference = 1;
  GWCDIP_AXES(length, radius, height, tilt, count, separation, units, mesh_file, mesh_reference);
  close_channel(TOR_CHANNEL);
}

// What --help lists, one line per question in the order asked.
constexpr const char* QUESTIONS = R"LIST(  "Enter 1 for file inputs": 1 reads the answers below from an answer file, another number from the console
    "Enter file": the answer file's name (after 1)
  "Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m": units code 1 to 5, the unit of every length below
  "Enter TOR file addition output file": the TOR file's name
  "Enter output mesh (*.msh) file for Corner Reflector": the mesh file's name
  "Enter Dipole length": length
  "Enter wire radius": length
  "Enter Dipole height over vertex": length, of the feed above the reflector's vertex
  "Enter Pole Tilt Angle toward Ground": degrees
  "Enter number of Dipoles 1 single 2 Crossed": 2 two crossed dipoles, another number one dipole
    "Enter Feed Points Separation": length, between the two feeds (2 dipoles)
  "Enter Corner Reflector X-axis Height, Side plate Length": 2 lengths
  "Enter angle between plates": degrees
  "Enter center plate width": length
  "Enter coordinate system name": name
  "Enter ground plane object name": name of the reflector's mesh reference object
  "Enter x-axis dipole object name": name
    "Enter y-axis dipole object name": name (2 dipoles)
)LIST";

}  // namespace

int main(int argc, char** argv) {
  ProgramInfo info{"altrosk",
                   "Build a GRASP MoM model of one or two crossed dipoles before a corner reflector"};
  info.description =
      "altrosk writes the corner reflector as a TICRA mesh file in metres and a TOR addition file with "
      "its mesh reference and one wire per dipole.";
  info.questions = QUESTIONS;
  return run_program(info, argc, argv, ALTROSK);
}
