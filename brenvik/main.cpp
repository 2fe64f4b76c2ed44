// brenvik: one wire dipole, or two crossed dipoles, over a ground plane.  The TOR
// addition file (channel 41) gets an optional reference to the ground-plane mesh and
// one piecewise straight wire per dipole; the mesh file (channel 40) holds either the
// shaped ground plane with its optional cup (option 1) or one large flat plate
// (option 2).  Lengths stay in the engineer's unit in the TOR text; the mesh is in
// metres.

#include <string>

#include "channels.h"
#include "dialogue.h"
#include "dipole.h"
#include "f32.h"
#include "gmgroud.h"
#include "meshrec.h"
#include "nyesf.h"
#include "program.h"
#include "torwire.h"
#include "units.h"

namespace {

using f32::d;
using f32::r;

// The ground-plane options as the question names them: 0 none, 1 "every element"
// (the shaped ground plane of GMGROUD under the dipoles, referred to from the TOR
// file), 2 "Large" (one large flat plate).
constexpr int GROUND_EVERY_ELEMENT = 1;
constexpr int GROUND_LARGE = 2;

// The dipole TOR writer: the naming questions, the mesh reference for option 1 and
// the dipoles turned by the rotation P.
void GWCDIP(float length, float radius, float height, float tilt, float rotation, int count,
            float separation, int units, const std::string& mesh_file, int option) {
  const DipoleShape shape = dipole_shape(length, height, tilt, count, separation);
  DipoleWire first, second;
  rotated_dipoles(shape, rotation, first, second);
  write_dipoles(shape, first, second, radius, units, mesh_file, option == GROUND_EVERY_ELEMENT);
}

// The large plate: one 4-node patch centred on the origin, its size asked after the
// opening lines are written and never echoed.
void large_plate(int units) {
  mesh_opening(" MoM Mesh Ground Plane instead of each Array Element");
  float x_length = 0.0f, y_length = 0.0f;
  ask_numbers_silent(" Enter large ground plane X-axis, Y-axis ", {x_length, y_length});
  const float f = unit_factor(units);
  const float a = r(d(r(d(x_length) * d(f))) / 2.0);
  const float b = r(d(r(d(y_length) * d(f))) / 2.0);
  WRNODE(1, a, b, 0.0f);
  WRNODE(2, -a, b, 0.0f);
  WRNODE(3, -a, -b, 0.0f);
  WRNODE(4, a, -b, 0.0f);
  PATCH4(1, {1, 2, 3, 4}, 0, 0, NO_ATTRIBUTE);
  close_channel(MESH_CHANNEL);
}

void BRENVIK() {
  choose_replay(" GRASP MoM Dipole geometry file");
  const int units = ask_units();

  const std::string tor_file = ask_name(" Enter TOR file addition output file ");
  open_output(TOR_CHANNEL, tor_file);

  int option = 0;
  ask_numbers(" Ground plane: 0 none, 1 every element, 2 Large ", {option});
  std::string mesh_file(40, ' ');
  if (option > 0) {
    mesh_file = ask_name(" Enter output mesh (*.msh) file for ground plane ");
    open_output(MESH_CHANNEL, mesh_file);
  }

  float length = 0.0f, radius = 0.0f, height = 0.0f, tilt = 0.0f, rotation = 0.0f;
  int count = 0;
  float separation = 0.0f;
  ask_numbers(" Enter Dipole length ", {length});
  ask_numbers(" Enter wire radius ", {radius});
  ask_numbers(" Enter Dipole height over ground ", {height});
  ask_numbers(" Enter Pole Tilt Angle toward Ground, Rotation from X-axis ", {tilt, rotation});
  ask_numbers(" Enter number of Dipoles 1 single 2 Crossed ", {count});
  if (count == 2) ask_numbers(" Enter Feed Points Separation ", {separation});

  // The ground-plane questions come whatever the option; only option 1 uses them.
  float y_width = 0.0f, x_top = 0.0f, x_centre = 0.0f;
  ask_numbers(" Enter Ground plane Y-axis width, X-axis width along top ", {y_width, x_top});
  ask_numbers(" Enter X-axis center width ", {x_centre});
  int cup = 0;
  prompt(" Include circular cup? ");
  NYES(cup);
  float cup_diameter = 0.0f, cup_height = 0.0f;
  if (cup == 1) ask_numbers(" Enter cup diameter, height ", {cup_diameter, cup_height});

  // The horizontal reach of one tilted arm is the side of the central square.
  const float projected = r(d(f32::cos(d(tilt) * d(f32::DEG))) * d(length) / 2.0);

  if (option == GROUND_EVERY_ELEMENT) {
    GMGROUD(projected, y_width, x_top, x_centre, cup, cup_diameter, cup_height, units);
    close_channel(MESH_CHANNEL);
  }

  GWCDIP(length, radius, height, tilt, rotation, count, separation, units, mesh_file, option);

  if (option == GROUND_LARGE) large_plate(units);
  // An option of 3 or more leaves its mesh file empty; it closes at the end.
  close_channel(TOR_CHANNEL);
}

// What --help lists, one line per question in the order asked.
constexpr const char* QUESTIONS = R"LIST(  "Enter 1 for file inputs": 1 reads the answers below from an answer file, another number from the console
    "Enter file": the answer file's name (after 1)
  "Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m": units code 1 to 5, the unit of every length below
  "Enter TOR file addition output file": the TOR file's name
  "Ground plane: 0 none, 1 every element, 2 Large": 0 none, 1 a plate under the dipoles (cup optional), 2 one large plate
    "Enter output mesh (*.msh) file for ground plane": the mesh file's name (option 1 or 2)
  "Enter Dipole length": length
  "Enter wire radius": length
  "Enter Dipole height over ground": length, of the feed above the ground plane
  "Enter Pole Tilt Angle toward Ground, Rotation from X-axis": tilt, rotation (2 numbers, degrees)
  "Enter number of Dipoles 1 single 2 Crossed": 2 two crossed dipoles, another number one dipole
    "Enter Feed Points Separation": length, between the two feeds (2 dipoles)
  "Enter Ground plane Y-axis width, X-axis width along top": 2 lengths (used by option 1)
  "Enter X-axis center width": length (used by option 1)
  "Include circular cup?": yes or no (used by option 1)
    "Enter cup diameter, height": 2 lengths (after yes)
  "Enter coordinate system name": name
    "Enter ground plane object name": name of the mesh reference object (option 1)
  "Enter x-axis dipole object name": name
    "Enter y-axis dipole object name": name (2 dipoles)
    "Enter large ground plane X-axis, Y-axis": 2 lengths, the plate's size (option 2; not echoed)
)LIST";

}  // namespace

int main(int argc, char** argv) {
  ProgramInfo info{"brenvik", "Build a GRASP MoM model of one or two crossed wire dipoles over a ground plane"};
  info.description =
      "brenvik writes a TOR addition file with one wire per dipole (and the ground plane's mesh "
      "reference) and, for a ground plane, a TICRA mesh file in metres.";
  info.questions = QUESTIONS;
  return run_program(info, argc, argv, BRENVIK);
}
