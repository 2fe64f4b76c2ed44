/*
 * Runs three question-and-answer dialogues, each of which builds one text object on the output
 * channel. Object and file names, which may have trailing blanks, go through pending_line, while
 * lines with numbers are laid out in fixed widths by Line. A routine writes its header line
 * straight after the first answer and asks for the rest later, so the order of the questions is
 * part of the output format. Numeric answers sit in two structs shared by the whole file, and one
 * call's values are the next call's defaults until reset_analysis_answers clears them.
 */
#include "toranal.h"

#include <string>

#include "channels.h"
#include "dialogue.h"
#include "fields.h"
#include "freeform.h"
#include "pstring.h"
#include "stop.h"

namespace {

// One pending line of pieces, each appended without its trailing blanks, then
// forced out.
void pending_line(int output, std::initializer_list<std::string_view> pieces) {
  // One position runs through all the pieces so that each is placed after the one before. It
  // starts at 0 for every line, because the pending text is forced out at the end of each call.
  int position = 0;
  for (std::string_view piece : pieces) PSTRING(position, piece, output);
  write_pending_line(position, output);
}

// "  <member>: struct(start: ..., end: ... np: ...)" of a cut range.
void write_range(int output, std::string_view member, float start, float stop, int points) {
  // Callers pad the member name to 19 characters, which puts the colon in column 20, in line with
  // the other members of the object.
  write_line(output, Line(member).t(": struct(start: ").E(13, 5, start).t(" , end: ").E(13, 5, stop)
                         .t(" np:").I(5, points).t(")"));
}

// Every numeric answer of a routine keeps one variable for the whole run: a null
// value or a slash in an answer leaves it as the routine's previous call left it.
struct FrequencyAnswers {
  float start = 0.0f;
  float stop = 0.0f;
  int count = 0;
  int band = 0;
};
// SPHERCUT binds these fields by position, not by name, so a change of their order here must be
// made in its binding list as well.
struct CutAnswers {
  float theta_start = 0.0f;
  float theta_stop = 0.0f;
  int theta_points = 0;
  float phi_start = 0.0f;
  float phi_stop = 0.0f;
  int phi_points = 0;
  int polarization = 0;
};
FrequencyAnswers frequency;
CutAnswers cut;

}  // namespace

// After a reset the band and the polarization are 0, a code that neither check accepts, so a null
// answer no longer stands for an earlier choice.
void reset_analysis_answers() {
  frequency = FrequencyAnswers{};
  cut = CutAnswers{};
}

void FREQRAN(int input, int output) {
  std::string name = ask_name_on(input, " Frequency range; Enter object name ");
  pending_line(output, {name, "  frequency_range"});
  auto& [start, stop, count, band] = frequency;
  ask_numbers_on(input, " Enter frequency start, stop, number ", {start, stop, count}, true);
  // The check reads frequency.band itself, which is the same variable as the bound name band. An
  // empty string means the code is accepted, any other text says why it is not.
  ask_numbers_on(input, " Enter band: 1 MHz, 2 GHz ", {band}, true, [] {
    if (frequency.band == 1 || frequency.band == 2) return std::string();
    return "band code " + std::to_string(frequency.band) +
           " is not a band code; accepted are 1 (MHz) and 2 (GHz)";
  });
  // Both labels are exactly four characters with their leading blank, to fill the A(4) fields
  // below. The check has already limited band to 1 or 2, so "not 1" means GHz here.
  std::string_view label = band == 1 ? " MHz" : " GHz";
  write_line(output, Line("(").nl()
                         .t("\tfrequency_range  : struct(start_frequency: ").E(13, 5, start).A(4, label)
                         .t(", end_frequency: ").E(13, 5, stop).A(4, label)
                         .t(", number_of_frequencies: ").I(4, count).t(" )").nl()
                         .t(")").nl());
}

// One variable holds the object, frequency and scatterer names in turn, so each must be written
// out before the next question replaces it. The precision settings are literals and are not asked
// for.
void MOMCOMM(int input, int output) {
  std::string name = ask_name_on(input, " mom; Enter object name ");
  pending_line(output, {name, "  mom"});
  write_line(output, "(");
  name = ask_name_on(input, " Enter frequency object name: ");
  pending_line(output, {"  frequency        : ref(", name, "),"});
  name = ask_name_on(input, " Enter scatterer object name ");
  pending_line(output, {"  scatterer        : ref(", name, "),"});
  write_line(output, Line("  relative_geom_tolerance: 0.1E-03,").nl()
                         .t("  polynomial_precision : 1,").nl()
                         .t("  integration_precision : 2,").nl()
                         .t("  advanced_polynomial : struct(edge: 1, wedge: 0, junction: 0, pec: 0, "
                            "dielectric: 0, wire: 0),"));
  // The result files are named after the scatterer, not after the mom object.
  pending_line(output, {"  file_name        : ", name, ".cur,"});
  // As the last member of the object this line ends without a comma.
  pending_line(output, {"  colour_plot_file : ", name, ".cpf"});
  write_line(output, Line(")").nl());
}

void SPHERCUT(int input, int output) {
  std::string name = ask_name_on(input, " spherical cut; Enter object name ");
  pending_line(output, {name, "  spherical_cut"});
  write_line(output, "(");
  name = ask_name_on(input, " Enter coord sys object name: ");
  pending_line(output, {"  coor_sys         : ref(", name, "),"});
  // These names are references into cut, so the answers stored through them are still there at the
  // next call.
  auto& [theta_start, theta_stop, theta_points, phi_start, phi_stop, phi_points, polarization] = cut;
  ask_numbers_on(input, " Enter Theta: start, stop, # ", {theta_start, theta_stop, theta_points}, true);
  write_range(output, "  theta_range      ", theta_start, theta_stop, theta_points);
  ask_numbers_on(input, " Enter Phi: start, stop, # ", {phi_start, phi_stop, phi_points}, true);
  write_range(output, "  phi_range        ", phi_start, phi_stop, phi_points);
  ask_numbers_on(input, " Enter polarization: 1 linear, 2 circular ", {polarization}, true, [] {
    if (cut.polarization == 1 || cut.polarization == 2) return std::string();
    return "polarization code " + std::to_string(cut.polarization) +
           " is not a polarization code; accepted are 1 (linear) and 2 (circular)";
  });
  // The comma belongs to the label, since the file name and the frequency reference still follow.
  pending_line(output, {"  polarization     :", polarization == 1 ? " linear," : " circular,"});
  // The output file name is never echoed, not even from the answer file.
  name = ask_name_on(input, " Enter output file name (include .cut) ", 40, false);
  pending_line(output, {"  file_name        : ", name, ","});
  name = ask_name_on(input, " Enter frequency object name ");
  pending_line(output, {"  frequency        : ref(", name, "),"});
  write_line(output, Line(")").nl());
}
