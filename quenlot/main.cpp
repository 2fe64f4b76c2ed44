// quenlot: one coordinate system per array element, the element and array
// scatterer clusters, per-element copies of the scatterer objects, and voltage
// generators that feed every element from an excitation file.
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "program.h"
#include "quenlot.h"

// The four writers share one ArrayRun, so what one part reads a later part can use. Output and
// positions channels are opened once here and addressed by number from then on. All answers come
// through the source picked by choose_replay, which is why that call stands before the first
// question.
static void QUENLOT() {
  ArrayRun run;
  choose_replay(" TOR file for GRASP MoM array with wire feeds", " Enter input 0 keyboard, 1 file ");

  std::string tor_name = ask_name(" Enter file of .tor output ");
  open_output(ARRAY_TOR_CHANNEL, tor_name);
  std::string positions_name = ask_name(" Enter TICRA element position input (.isp) ");
  open_input(POSITIONS_CHANNEL, positions_name);

  // The check runs on the value just stored in run.elements and answers with an empty string to
  // accept it or with a message to refuse it: 9999 passes, 10000 does not. Zero and negative
  // counts pass too; the element loops start at 1 and then do nothing.
  ask_numbers_checked(" Enter number of array elements ", {run.elements}, [&run] {
    if (run.elements <= MAX_ELEMENTS) return std::string();
    return "number of array elements " + std::to_string(run.elements) +
           " is too large: element names have at most four digits, so at most " +
           std::to_string(MAX_ELEMENTS) + " elements are accepted";
  });

  // This order is also the order of the parts in the TOR file. write_coordinate_systems must come
  // before write_generators, because it fills run.records, from which next_element takes each
  // element's position and angles again in every generator cycle.
  write_clusters(run);
  write_coordinate_systems(run);
  copy_scatterers(run);
  write_generators(run);
}

// What --help lists, one line per question in the order asked.
static constexpr const char* QUESTIONS = R"LIST(  "Enter input 0 keyboard, 1 file": 1 reads the answers below from an answer file, another number from the console
    "Enter file": the answer file's name (after 1)
  "Enter file of .tor output": the TOR file's name
  "Enter TICRA element position input (.isp)": the element position file's name; its unit line gives the unit
  "Enter number of array elements": count N of element records used, at most 9999
  "Enter array scatterer_cluster name": name (up to 20 characters)
  "Enter number of scattering elements in each element": count S of scatterer objects per element
    "Enter scatterer base name": name (up to 20 characters), asked S times
  "Enter scatterer tor data file": the scatterer TOR data file's name (S objects, each after its line count)
  "Enter # > 0 to Add voltage generators on array": count F of feeds per element; 0 or less ends the run
    "Enter excitation file (*.exi)": the excitation file's name (F above 0)
    "Enter unrotated and element centered generator position <unit>": x, y, z in the element's system (3 numbers), asked F times
      "Enter multiple feed amplitude dB, phase": dB, degrees (2 numbers, after each position when F is 2 or more)
    "Enter voltage_generator object name": name (up to 20 characters)
    "Enter S-parameter file": the S-parameter file's name (up to 80 characters); then the feed count again
)LIST";

int main(int argc, char** argv) {
  ProgramInfo info{"quenlot", "Build the GRASP MoM TOR description of an antenna array with wire feeds"};
  info.description =
      "quenlot writes one TOR file: a coordinate system per element of an element position file (.isp), "
      "per element a copy of the objects of a scatterer TOR data file, the scatterer clusters, and voltage "
      "generators that feed every element as an excitation file (.exi) says.";
  // The question list is plain text kept by hand, so a prompt that is added, dropped or moved
  // needs the same change there.
  info.questions = QUESTIONS;
  return run_program(info, argc, argv, QUENLOT);
}
