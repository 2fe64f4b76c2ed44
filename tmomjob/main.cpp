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

// The questions in the order asked, each with what its answer holds: the list the
// usage text shows.
constexpr const char* QUESTIONS = R"LIST(  "Enter 1 for file inputs": 1 reads the answers below from an answer file, another number from the console
    "Enter file": the answer file's name (after 1)
  "Enter TOR file for the analysis objects": the TOR file's name
  "Enter 1 frequency range, 2 mom, 3 spherical cut, 0 end": object code: 1, 2 or 3 asks that object's questions below, then this question again; 0 or less ends the run; an empty answer repeats the last code
    "Frequency range; Enter object name": name of the frequency_range object (code 1)
    "Enter frequency start, stop, number": start and end frequency in the band's unit, count (code 1)
    "Enter band: 1 MHz, 2 GHz": band code: 1 MHz or 2 GHz (code 1)
    "mom; Enter object name": name of the mom object (code 2)
    "Enter frequency object name:": name of the frequency_range object it uses (code 2)
    "Enter scatterer object name": name of the scatterer analysed; also names the result files <name>.cur and <name>.cpf (code 2)
    "spherical cut; Enter object name": name of the spherical_cut object (code 3)
    "Enter coord sys object name:": name of the coordinate system of the cut (code 3)
    "Enter Theta: start, stop, #": theta start and end in degrees, number of points (code 3)
    "Enter Phi: start, stop, #": phi start and end in degrees, number of cuts (code 3)
    "Enter polarization: 1 linear, 2 circular": polarisation code: 1 linear or 2 circular (code 3)
    "Enter output file name (include .cut)": name of the cut file, with its extension; never echoed (code 3)
    "Enter frequency object name": name of the frequency_range object it uses (code 3)
)LIST";

void TMOMJOB() {
  reset_analysis_answers();
  choose_replay(" GRASP MoM analysis objects");
  const std::string tor_file = ask_name(" Enter TOR file for the analysis objects ");
  open_output(TOR_CHANNEL, tor_file);

  const int input = input_channel();
  // One variable for the whole run: an empty answer asks for the last kind again.
  int code = END;
  for (;;) {
    ask_numbers_checked(" Enter 1 frequency range, 2 mom, 3 spherical cut, 0 end ", {code}, [&code] {
      if (code <= SPHERICAL_CUT) return std::string();
      return "object code " + std::to_string(code) + " is not accepted: enter 0 to 3";
    });
    if (code <= END) break;
    switch (code) {
      case FREQUENCY_RANGE:
        FREQRAN(input, TOR_CHANNEL);
        break;
      case MOM:
        MOMCOMM(input, TOR_CHANNEL);
        break;
      case SPHERICAL_CUT:
        SPHERCUT(input, TOR_CHANNEL);
        break;
    }
  }
  close_channel(TOR_CHANNEL);
}

}  // namespace

int main(int argc, char** argv) {
  ProgramInfo info{"tmomjob", "GRASP MoM analysis objects: frequency ranges, mom analyses and spherical cuts"};
  info.description =
      "tmomjob writes a TOR addition file with the frequency_range, mom and spherical_cut objects "
      "of an analysis, as many of each as the engineer asks for, in the order asked.";
  info.questions = QUESTIONS;
  return run_program(info, argc, argv, TMOMJOB);
}
