// tmomjob: the analysis objects of a model.  The TOR file (channel 41) gets, in the
// order the engineer asks for them, frequency_range, mom and spherical_cut objects,
// each built by its own routine with that routine's dialogue.  The object question
// comes again after every object until it is answered with 0 or less.

#include <string>

#include "channels.h"
#include "dialogue.h"
#include "program.h"
#include "stop.h"
#include "toranal.h"
#include "torwire.h"

namespace {

// The answers to the object question.
constexpr int END = 0;
constexpr int FREQUENCY_RANGE = 1;
constexpr int MOM = 2;
constexpr int SPHERICAL_CUT = 3;

// The questions after the replay choice and the answer-file name, in the order
// asked, each with what its answer holds: the list the usage text shows.
struct Question {
  const char* text;
  const char* answer;
};
[[maybe_unused]] constexpr Question QUESTIONS[] = {
    {"Enter TOR file for the analysis objects", "name of the TOR file written (replaced if it exists)"},
    {"Enter 1 frequency range, 2 mom, 3 spherical cut, 0 end",
     "object code: 1, 2 or 3 asks that object's questions below and then this question again; "
     "0 or less ends the run; an empty answer repeats the last code"},
    {"Frequency range; Enter object name", "(code 1) name of the frequency_range object"},
    {"Enter frequency start, stop, number", "(code 1) start and end frequency in the band's unit, count"},
    {"Enter band: 1 MHz, 2 GHz", "(code 1) band code: 1 MHz or 2 GHz"},
    {"mom; Enter object name", "(code 2) name of the mom object"},
    {"Enter frequency object name:", "(code 2) name of the frequency_range object it uses"},
    {"Enter scatterer object name",
     "(code 2) name of the scatterer analysed; also names the result files <name>.cur and <name>.cpf"},
    {"spherical cut; Enter object name", "(code 3) name of the spherical_cut object"},
    {"Enter coord sys object name:", "(code 3) name of the coordinate system of the cut"},
    {"Enter Theta: start, stop, #", "(code 3) theta start and end in degrees, number of points"},
    {"Enter Phi: start, stop, #", "(code 3) phi start and end in degrees, number of cuts"},
    {"Enter polarization: 1 linear, 2 circular", "(code 3) polarisation code: 1 linear or 2 circular"},
    {"Enter output file name (include .cut)", "(code 3) name of the cut file, with its extension; never echoed"},
    {"Enter frequency object name", "(code 3) name of the frequency_range object it uses"},
};

void TMOMJOB() {
  reset_analysis_answers();
  choose_replay(" GRASP MoM analysis objects");
  const std::string tor_file = ask_name(" Enter TOR file for the analysis objects ");
  open_output(TOR_UNIT, tor_file);

  const int input = input_unit();
  // One variable for the whole run: an empty answer asks for the last kind again.
  int code = END;
  for (;;) {
    ask_numbers(" Enter 1 frequency range, 2 mom, 3 spherical cut, 0 end ", {code});
    if (code <= END) break;
    switch (code) {
      case FREQUENCY_RANGE:
        FREQRAN(input, TOR_UNIT);
        break;
      case MOM:
        MOMCOMM(input, TOR_UNIT);
        break;
      case SPHERICAL_CUT:
        SPHERCUT(input, TOR_UNIT);
        break;
      default:
        Stop::refuse("object code " + std::to_string(code) + " is not accepted: enter 0 to 3");
    }
  }
  close_unit(TOR_UNIT);
}

}  // namespace

int main(int argc, char** argv) {
  return run_program({"tmomjob", "GRASP MoM analysis objects: frequency ranges, mom analyses and spherical cuts"},
                     argc, argv, TMOMJOB);
}
