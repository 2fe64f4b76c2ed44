/*
 * Runs the question-and-answer routines FREQRAN, MOMCOMM and SPHERCUT and compares both of their
 * outputs: the object written to the TOR channel and the prompts and echoes on the console. The
 * answers come from a file, from a temporary file standing in for the console, or from a Terminal.
 * Where they come from decides the behaviour: answers from a file are echoed and a wrong code
 * stops the run, while at the keyboard the question is asked again. Channels and remembered
 * answers outlive a single call, so a test sets up the channels first and closes them before
 * reading the results.
 */
#include "toranal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels.h"
#include "dialogue.h"
#include "run.h"
#include "stop.h"
#include "terminal.h"

namespace {

using Lines = std::vector<std::string>;

// The number shows up in a message: the end-of-file test expects "unit 50".
const int IN_FILE = 50;
const int OUT = 41;

// The echo of a name answer: the whole 40-character field.
std::string echo(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

// A name of n characters: "abcdefghij" repeated.
std::string name_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 10);
  return s;
}

// Free list form of the echoed numbers.
const std::string ONE = "   1.000000    ";
const std::string TWO = "   2.000000    ";
const std::string ZERO = "   0.000000    ";
// A real number takes 15 columns with seven significant digits, so the decimal point moves while
// the width stays: 2.000000 and 90.00000 are both followed by four blanks.
const std::string NINETY = "   90.00000    ";
// An integer is set to the right in 12 columns, so "11" gets 10 blanks before it. The argument may
// have at most 12 characters, because the subtraction is unsigned and would wrap round.
std::string I12(const std::string& digits) { return std::string(12 - digits.size(), ' ') + digits; }

// Puts temporary files in place of the console and opens the TOR channel on a file in a new
// directory. A test supplies input with answers() or typed(), calls the routine, and then collects
// the results with tor() and console().
class Dialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    console_in_ = std::tmpfile();
    console_out_ = std::tmpfile();
    reset_channels(console_in_, console_out_);
    open_output(OUT, dir_.file("out.tor"));
  }
  void TearDown() override {
    // The channels were set up on the two console streams, so they are closed and reset before
    // fclose; in the other order they would still refer to closed streams.
    close_all_channels(true);
    reset_channels();
    std::fclose(console_in_);
    std::fclose(console_out_);
  }
  void answers(const std::string& text) {
    dir_.write("a.ans", text);
    open_input(IN_FILE, dir_.file("a.ans"));
  }
  void typed(const std::string& text) {
    std::fputs(text.c_str(), console_in_);
    // Rewinding puts the routine at the first answer, and C also requires a positioning call
    // between writing to a stream and reading from it.
    std::rewind(console_in_);
  }
  Lines tor() {
    // Closing the channel completes the file before it is read. Nothing more can go to OUT
    // afterwards, so call this after the last routine of a test.
    close_channel(OUT);
    return lines_of(read_file(dir_.file("out.tor")));
  }
  std::string console() {
    // Closing the channel leaves the stream itself open: it is still rewound and read here, and
    // TearDown closes it.
    close_channel(CONSOLE_OUT);
    std::rewind(console_out_);
    std::string text;
    for (int c; (c = std::fgetc(console_out_)) != EOF;) text += static_cast<char>(c);
    return text;
  }
  // A routine that returns normally gives "no stop", which fails the comparison in the calling
  // test. An exception of another type is not caught here.
  std::string stop_message(void (*routine)(int, int), int input) {
    try {
      routine(input, OUT);
    } catch (const Stop& s) {
      return s.message();
    }
    return "no stop";
  }

  TempDir dir_;
  std::FILE* console_in_ = nullptr;
  std::FILE* console_out_ = nullptr;
};

TEST_F(Dialogue, FrequencyRange) {
  // One line answers one question: the name, then the three numbers, then the band code. Commas or
  // blanks may separate the numbers.
  answers("f1\n1.0, 2.0, 11\n2\n");
  FREQRAN(IN_FILE, OUT);
  // The empty string at the end is a real empty line that follows the object, so a frequency range
  // takes five lines of the file.
  EXPECT_EQ(tor(), (Lines{
                       "f1  frequency_range",
                       "(",
                       "\tfrequency_range  : struct(start_frequency:   1.00000E+00 GHz, "
                       "end_frequency:   2.00000E+00 GHz, number_of_frequencies:   11 )",
                       ")",
                       "",
                   }));
  EXPECT_EQ(console(), " Frequency range; Enter object name " + echo("f1") + "\n" +
                           " Enter frequency start, stop, number " + ONE + TWO + I12("11") + "\n" +
                           " Enter band: 1 MHz, 2 GHz " + I12("2") + "\n");
}

TEST_F(Dialogue, MegahertzBand) {
  // The band code picks the unit text and does not scale the numbers: 100 is written as
  // 1.00000E+02 MHz.
  answers("f\n100 150 3\n1\n");
  FREQRAN(IN_FILE, OUT);
  EXPECT_EQ(tor().at(2), "\tfrequency_range  : struct(start_frequency:   1.00000E+02 MHz, "
                         "end_frequency:   1.50000E+02 MHz, number_of_frequencies:    3 )");
}

TEST_F(Dialogue, ConsoleAnswersAreNotEchoed) {
  // The input channel passed decides about the echo, not the program's current one.
  set_input_channel(ANSWER_CHANNEL);
  typed("f1\n1 2 11\n2\n");
  FREQRAN(CONSOLE_IN, OUT);
  set_input_channel(CONSOLE_IN);
  EXPECT_EQ(tor().at(0), "f1  frequency_range");
  // Without echoes no line ends between the questions. The two blanks where prompts meet are the
  // last character of one and the first of the next.
  EXPECT_EQ(console(), " Frequency range; Enter object name  Enter frequency start, stop, number "
                       " Enter band: 1 MHz, 2 GHz \n");
}

TEST_F(Dialogue, MomObjectNamesItsFilesAfterTheScatterer) {
  // Three answers are enough: both file names are built from the scatterer, plate giving plate.cur
  // and plate.cpf, and the tolerance and polynomial members are fixed text.
  answers("m1\nf1\nplate\n");
  MOMCOMM(IN_FILE, OUT);
  EXPECT_EQ(tor(), (Lines{
                       "m1  mom",
                       "(",
                       "  frequency        : ref(f1),",
                       "  scatterer        : ref(plate),",
                       "  relative_geom_tolerance: 0.1E-03,",
                       "  polynomial_precision : 1,",
                       "  integration_precision : 2,",
                       "  advanced_polynomial : struct(edge: 1, wedge: 0, junction: 0, pec: 0, "
                       "dielectric: 0, wire: 0),",
                       "  file_name        :plate.cur,",
                       "  colour_plot_file :plate.cpf",
                       ")",
                       "",
                   }));
  EXPECT_EQ(console(), " mom; Enter object name " + echo("m1") + "\n" +
                           " Enter frequency object name: " + echo("f1") + "\n" +
                           " Enter scatterer object name " + echo("plate") + "\n");
}

TEST_F(Dialogue, LongNamesBreakTheMomLines) {
  // A 36-character frequency name takes its ref line past 60 characters; a
  // 40-character scatterer name as well, and its file lines (60 characters up to
  // the name) are written as soon as the suffix is added, leaving empty lines.
  std::string f = name_of(36);
  std::string s = name_of(40);
  answers("m\n" + f + "\n" + s + "\n");
  MOMCOMM(IN_FILE, OUT);
  Lines lines = tor();
  // The object with short names has 12 lines. Two broken ref lines and two empty lines after the
  // file names make 16.
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(Lines(lines.begin() + 2, lines.begin() + 6),
            (Lines{"  frequency        : ref(" + f, "),", "  scatterer        : ref(" + s, "),"}));
  EXPECT_EQ(Lines(lines.begin() + 10, lines.end()),
            (Lines{"  file_name        :" + s + ".cur,", "", "  colour_plot_file :" + s + ".cpf", "",
                   ")", ""}));
}

TEST_F(Dialogue, SphericalCut) {
  // The frequency name is the last answer, after the output file name, which is also its place in
  // the object.
  answers("c1\ncs1\n-90 90 181\n0, 90, 2\n1\ncut1.cut\nf1\n");
  SPHERCUT(IN_FILE, OUT);
  EXPECT_EQ(tor(), (Lines{
                       "c1  spherical_cut",
                       "(",
                       "  coor_sys         : ref(cs1),",
                       "  theta_range      : struct(start:  -9.00000E+01 , end:   9.00000E+01 np:  181)",
                       "  phi_range        : struct(start:   0.00000E+00 , end:   9.00000E+01 np:    2)",
                       "  polarization     : linear,",
                       "  file_name        :cut1.cut,",
                       "  frequency        : ref(f1),",
                       ")",
                       "",
                   }));
  // The output file name is not echoed: the next prompt continues its line.
  EXPECT_EQ(console(), " spherical cut; Enter object name " + echo("c1") + "\n" +
                           " Enter coord sys object name: " + echo("cs1") + "\n" +
                           " Enter Theta: start, stop, # " + "  -90.00000    " + NINETY + I12("181") + "\n" +
                           " Enter Phi: start, stop, # " + ZERO + NINETY + I12("2") + "\n" +
                           " Enter polarization: 1 linear, 2 circular " + I12("1") + "\n" +
                           " Enter output file name (include .cut) " +
                           " Enter frequency object name " + echo("f1") + "\n");
}

TEST_F(Dialogue, CircularPolarization) {
  answers("c\n" + name_of(38) + "\n0 180 37\n0 0 1\n2\n" + name_of(40) + "\nf\n");
  SPHERCUT(IN_FILE, OUT);
  Lines lines = tor();
  // Ten lines for the usual object, one more for the broken coor_sys line (25 + 38 = 63
  // characters) and one for the empty line after the file name.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "  coor_sys         : ref(" + name_of(38));
  EXPECT_EQ(lines[3], "),");
  EXPECT_EQ(lines[6], "  polarization     : circular,");
  // 20 + 40 characters fit; the comma takes the line past 60.
  EXPECT_EQ(lines[7], "  file_name        :" + name_of(40) + ",");
  EXPECT_EQ(lines[8], "");
}

// Codes without a text stop the run right after their echo; what was written
// before stays in the TOR file.
TEST_F(Dialogue, BandCodeOutsideOneAndTwoStops) {
  // The fourth line would be the next input if the routine asked again; with answers from a file
  // it stops at the 3 instead.
  answers("f1\n1 2 11\n3\nnever read\n");
  EXPECT_EQ(stop_message(FREQRAN, IN_FILE),
            "band code 3 is not a band code; accepted are 1 (MHz) and 2 (GHz)");
  // The opening parenthesis is missing because FREQRAN writes it after the band code is accepted.
  // MOMCOMM writes it before its second question, as the end-of-file test shows.
  EXPECT_EQ(tor(), (Lines{"f1  frequency_range"}));
  std::string out = console();
  // Comparing the end of the console text shows that the refused code was still echoed and that
  // nothing was printed there after it.
  std::string tail = " Enter band: 1 MHz, 2 GHz " + I12("3") + "\n";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

TEST_F(Dialogue, ZeroBandStops) {
  answers("f1\n1 2 11\n0\n");
  EXPECT_NE(stop_message(FREQRAN, IN_FILE).find("band code 0"), std::string::npos);
}

TEST_F(Dialogue, PolarizationCodeOutsideOneAndTwoStops) {
  answers("c1\ncs\n0 90 2\n0 90 2\n3\nout.cut\nf1\n");
  EXPECT_EQ(stop_message(SPHERCUT, IN_FILE),
            "polarization code 3 is not a polarization code; accepted are 1 (linear) and 2 (circular)");
  Lines lines = tor();
  // The name line, the parenthesis, coor_sys and the two ranges are written by then; the
  // polarization line is not.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[4].substr(0, 13), "  phi_range  ");
  std::string out = console();
  std::string tail = " Enter polarization: 1 linear, 2 circular " + I12("3") + "\n";
  EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
}

// A null answer keeps the value of the routine's previous call, until the answers
// are reset as at the start of a run.
TEST_F(Dialogue, NullAnswersKeepThePreviousCallsValuesUntilReset) {
  // A slash ends the list and leaves the remaining values alone, so f2 takes all three numbers and
  // the band from f1. For f3 the two commas skip start and stop, and 3 is the number.
  answers("f1\n1.5 2.5 7\n2\nf2\n/\n/\nf3\n, , 3\n2\n");
  FREQRAN(IN_FILE, OUT);
  FREQRAN(IN_FILE, OUT);
  reset_analysis_answers();
  FREQRAN(IN_FILE, OUT);
  Lines lines = tor();
  // Three objects of five lines each, so index 7 is the range line of f2 and index 12 that of f3.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[7], "\tfrequency_range  : struct(start_frequency:   1.50000E+00 GHz, "
                      "end_frequency:   2.50000E+00 GHz, number_of_frequencies:    7 )");
  // After the reset the skipped values are zero, not the 1.5 and 2.5 of the earlier calls.
  EXPECT_EQ(lines[12], "\tfrequency_range  : struct(start_frequency:   0.00000E+00 GHz, "
                       "end_frequency:   0.00000E+00 GHz, number_of_frequencies:    3 )");
}

TEST_F(Dialogue, AnswersRunningOutKeepWhatWasWritten) {
  answers("m1\n");
  EXPECT_EQ(stop_message(MOMCOMM, IN_FILE),
            "end-of-file during read, unit 50, file " + dir_.file("a.ans") +
                ", line 2 (answer to \"Enter frequency object name:\")");
  EXPECT_EQ(tor(), (Lines{"m1  mom", "("}));
}

// At the keyboard a code without a text is told and asked again; the objects come
// out as with the accepted code.
TEST(DialogueAtTheKeyboard, RefusedCodesAreAskedAgain) {
  Terminal keyboard;
  TempDir dir;
  std::FILE* out = std::fopen(dir.file("console").c_str(), "w+");
  reset_channels(keyboard.in(), out);
  set_input_channel(CONSOLE_IN);
  set_program_name("tmom");
  open_output(OUT, dir.file("out.tor"));
  // Answers for both routines are typed ahead. The band question uses up 3, GHz and 2, and the
  // polarization question 0 and 1, so each refusal must consume exactly one line or the later
  // answers would shift.
  keyboard.type("f1\n1 2 11\n3\nGHz\n2\nc1\ncs1\n-90 90 181\n0, 90, 2\n0\n1\ncut1.cut\nf1\n");
  // The refusals go to standard error with the program name set above, apart from the prompts,
  // which go to the console file.
  testing::internal::CaptureStderr();
  FREQRAN(CONSOLE_IN, OUT);
  SPHERCUT(CONSOLE_IN, OUT);
  const std::string told = testing::internal::GetCapturedStderr();
  close_all_channels(false);
  reset_channels();
  std::fclose(out);
  EXPECT_EQ(told,
            "tmom: band code 3 is not a band code; accepted are 1 (MHz) and 2 (GHz)\n"
            "tmom: 'GHz' is not a number; enter an integer\n"
            "tmom: polarization code 0 is not a polarization code; accepted are 1 (linear) and 2 (circular)\n");
  Lines tor = lines_of(read_file(dir.file("out.tor")));
  // Five lines of frequency range and ten of spherical cut, so index 10 is the sixth line of the
  // cut, its polarization.
  ASSERT_EQ(tor.size(), 15u);
  EXPECT_EQ(tor[2], "\tfrequency_range  : struct(start_frequency:   1.00000E+00 GHz, "
                    "end_frequency:   2.00000E+00 GHz, number_of_frequencies:   11 )");
  EXPECT_EQ(tor[10], "  polarization     : linear,");
  const std::string console = read_file(dir.file("console"));
  // Two refusals and one accepted answer give the band prompt three times. The first prompt of
  // SPHERCUT follows directly, as keyboard answers are not echoed.
  EXPECT_NE(console.find(" Enter band: 1 MHz, 2 GHz  Enter band: 1 MHz, 2 GHz  Enter band: 1 MHz, 2 GHz  spherical"),
            std::string::npos)
      << console;
}

}  // namespace
