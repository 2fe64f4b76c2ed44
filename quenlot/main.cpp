// quenlot: one coordinate system per array element, the element and array
// scatterer clusters, per-element copies of the scatterer objects, and voltage
// generators that feed every element from an excitation file.
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "program.h"
#include "quenlot.h"
#include "stop.h"

static void QUENLOT() {
  ArrayRun run;
  choose_replay(" TOR file for GRASP MoM array with wire feeds", " Enter input 0 keyboard, 1 file ");

  std::string tor_name = ask_name(" Enter file of .tor output ");
  open_output(TOR_UNIT, tor_name);
  std::string positions_name = ask_name(" Enter TICRA element position input (.isp) ");
  open_input(POSITIONS_UNIT, positions_name);

  ask_numbers(" Enter number of array elements ", {run.elements});
  if (run.elements > MAX_ELEMENTS) {
    Stop::refuse("number of array elements " + std::to_string(run.elements) +
                 " is too large: element names have at most four digits, so at most " +
                 std::to_string(MAX_ELEMENTS) + " elements are accepted");
  }

  write_clusters(run);
  write_coordinate_systems(run);
  copy_scatterers(run);
  write_generators(run);
}

int main(int argc, char** argv) {
  return run_program({"quenlot", "Builds the GRASP MoM TOR description of an antenna array with wire feeds."},
                     argc, argv, QUENLOT);
}
