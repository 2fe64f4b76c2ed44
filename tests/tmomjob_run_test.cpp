// Whole runs of tmomjob: the object question asked again and again, each object's
// dialogue and text, the answers each routine keeps from one object to the next,
// the end of the run and its stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

using Lines = std::vector<std::string>;

const std::string OBJECT = " Enter 1 frequency range, 2 mom, 3 spherical cut, 0 end ";
const std::string OBJECT_REFUSED = "object code ";

// Echoes: a name in its 40-character field, an integer in I12, reals in the
// 15 columns of the free list form.
std::string A40(const std::string& name) { return name + std::string(40 - name.size(), ' '); }
std::string I12(const std::string& digits) { return std::string(12 - digits.size(), ' ') + digits; }
const std::string R_ZERO = "   0.000000    ";
const std::string R_ONE = "   1.000000    ";
const std::string R_TWO = "   2.000000    ";
const std::string R_NINETY = "   90.00000    ";
const std::string R_MINUS_NINETY = "  -90.00000    ";

struct Question {
  std::string prompt;
  std::string answer;
};

// One run with every object: the frequency range f1 from 1 to 2 GHz in 11 steps,
// the mom object m1 of the scatterer plate at f1, the cut c1 of theta -90 to 90 in
// 181 points at phi 0 and 90, then a second cut c2 asked with a null object code,
// which keeps c1's theta range and polarisation, at phi 90 alone.
const std::vector<Question> FULL_RUN = {
    {" Enter TOR file for the analysis objects ", "job.tor"},
    {OBJECT, "1"},
    {" Frequency range; Enter object name ", "f1"},
    {" Enter frequency start, stop, number ", "1.0, 2.0, 11"},
    {" Enter band: 1 MHz, 2 GHz ", "2"},
    {OBJECT, "2"},
    {" mom; Enter object name ", "m1"},
    {" Enter frequency object name: ", "f1"},
    {" Enter scatterer object name ", "plate"},
    {OBJECT, "3"},
    {" spherical cut; Enter object name ", "c1"},
    {" Enter coord sys object name: ", "cs1"},
    {" Enter Theta: start, stop, # ", "-90 90 181"},
    {" Enter Phi: start, stop, # ", "0, 90, 2"},
    {" Enter polarization: 1 linear, 2 circular ", "1"},
    {" Enter output file name (include .cut) ", "cut1.cut"},
    {" Enter frequency object name ", "f1"},
    {OBJECT, "/"},
    {" spherical cut; Enter object name ", "c2"},
    {" Enter coord sys object name: ", "cs1"},
    {" Enter Theta: start, stop, # ", "/"},
    {" Enter Phi: start, stop, # ", "90 90 1"},
    {" Enter polarization: 1 linear, 2 circular ", ","},
    {" Enter output file name (include .cut) ", "cut2.cut"},
    {" Enter frequency object name ", "f1"},
    {OBJECT, "0"},
};

std::string answers_of(const std::vector<Question>& run, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count && k < run.size(); ++k) text += run[k].answer + "\n";
  return text;
}

const Lines FREQUENCY_F1 = {
    "f1  frequency_range",
    "(",
    "\tfrequency_range  : struct(start_frequency:   1.00000E+00 GHz, end_frequency:   2.00000E+00 GHz, "
    "number_of_frequencies:   11 )",
    ")",
    "",
};
const Lines MOM_M1 = {
    "m1  mom",
    "(",
    "  frequency        : ref(f1),",
    "  scatterer        : ref(plate),",
    "  relative_geom_tolerance: 0.1E-03,",
    "  polynomial_precision : 1,",
    "  integration_precision : 2,",
    "  advanced_polynomial : struct(edge: 1, wedge: 0, junction: 0, pec: 0, dielectric: 0, wire: 0),",
    "  file_name        :plate.cur,",
    "  colour_plot_file :plate.cpf",
    ")",
    "",
};
const std::string THETA_C1 = "  theta_range      : struct(start:  -9.00000E+01 , end:   9.00000E+01 np:  181)";
const Lines CUT_C1 = {
    "c1  spherical_cut",
    "(",
    "  coor_sys         : ref(cs1),",
    THETA_C1,
    "  phi_range        : struct(start:   0.00000E+00 , end:   9.00000E+01 np:    2)",
    "  polarization     : linear,",
    "  file_name        :cut1.cut,",
    "  frequency        : ref(f1),",
    ")",
    "",
};
const Lines CUT_C2 = {
    "c2  spherical_cut",
    "(",
    "  coor_sys         : ref(cs1),",
    THETA_C1,
    "  phi_range        : struct(start:   9.00000E+01 , end:   9.00000E+01 np:    1)",
    "  polarization     : linear,",
    "  file_name        :cut2.cut,",
    "  frequency        : ref(f1),",
    ")",
    "",
};

Lines concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

RunResult replay(const TempDir& dir, const std::string& answers) {
  dir.write("a.ans", answers);
  return run_in(dir, "tmomjob", "1\na.ans\n");
}

// The replay opening: the title, the replay prompts and the TOR file question.
std::string opening(const std::string& tor) {
  return " GRASP MoM analysis objects\n Enter 1 for file inputs  Enter file "
         " Enter TOR file for the analysis objects " + A40(tor) + "\n";
}

std::string object_line(const std::string& code) { return OBJECT + I12(code) + "\n"; }

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  std::size_t e = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

TEST(TmomjobRun, EveryObjectOfTheFullRun) {
  TempDir dir;
  RunResult r = replay(dir, answers_of(FULL_RUN, FULL_RUN.size()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines_of(dir.read("job.tor")), concat({FREQUENCY_F1, MOM_M1, CUT_C1, CUT_C2}));
  const std::string cut_dialogue_tail = " Enter output file name (include .cut) "
                                        " Enter frequency object name " + A40("f1") + "\n";
  EXPECT_EQ(r.out,
            opening("job.tor") + object_line("1") +
                " Frequency range; Enter object name " + A40("f1") + "\n" +
                " Enter frequency start, stop, number " + R_ONE + R_TWO + I12("11") + "\n" +
                " Enter band: 1 MHz, 2 GHz " + I12("2") + "\n" +
                object_line("2") +
                " mom; Enter object name " + A40("m1") + "\n" +
                " Enter frequency object name: " + A40("f1") + "\n" +
                " Enter scatterer object name " + A40("plate") + "\n" +
                object_line("3") +
                " spherical cut; Enter object name " + A40("c1") + "\n" +
                " Enter coord sys object name: " + A40("cs1") + "\n" +
                " Enter Theta: start, stop, # " + R_MINUS_NINETY + R_NINETY + I12("181") + "\n" +
                " Enter Phi: start, stop, # " + R_ZERO + R_NINETY + I12("2") + "\n" +
                " Enter polarization: 1 linear, 2 circular " + I12("1") + "\n" + cut_dialogue_tail +
                // The null object code repeats the cut; the kept values are echoed.
                object_line("3") +
                " spherical cut; Enter object name " + A40("c2") + "\n" +
                " Enter coord sys object name: " + A40("cs1") + "\n" +
                " Enter Theta: start, stop, # " + R_MINUS_NINETY + R_NINETY + I12("181") + "\n" +
                " Enter Phi: start, stop, # " + R_NINETY + R_NINETY + I12("1") + "\n" +
                " Enter polarization: 1 linear, 2 circular " + I12("1") + "\n" + cut_dialogue_tail +
                object_line("0"));
}

TEST(TmomjobRun, ConsoleModeEchoesNothing) {
  TempDir dir;
  RunResult r = run_in(dir, "tmomjob", "2\n" + answers_of(FULL_RUN, FULL_RUN.size()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(dir.read("job.tor")), concat({FREQUENCY_F1, MOM_M1, CUT_C1, CUT_C2}));
  std::string prompts = " GRASP MoM analysis objects\n Enter 1 for file inputs ";
  for (const Question& q : FULL_RUN) prompts += q.prompt;
  EXPECT_EQ(r.out, prompts + "\n");
}

TEST(TmomjobRun, AnswerFileWithoutLastLineEndOrWithCarriageReturns) {
  TempDir full_dir;
  const std::string full = answers_of(FULL_RUN, FULL_RUN.size());
  RunResult expected = replay(full_dir, full);
  ASSERT_EQ(expected.status, 0);
  std::string crlf;
  for (char c : full) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {full.substr(0, full.size() - 1), crlf}) {
    TempDir dir;
    RunResult r = replay(dir, text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, expected.out);
    EXPECT_EQ(dir.read("job.tor"), full_dir.read("job.tor"));
  }
}

// A second cut after a first of theta -90 to 90 in 181 points, circular: the
// second cut's theta answer varies, its polarisation answer is null.
TEST(TmomjobRun, SecondCutKeepsTheFirstCutsValuesWhereItsAnswersAreNull) {
  struct Case {
    const char* theta;
    const char* line;
  };
  const Case cases[] = {
      {"/", THETA_C1.c_str()},
      {",,,", THETA_C1.c_str()},
      {"3*", THETA_C1.c_str()},
      {"-45, /", "  theta_range      : struct(start:  -4.50000E+01 , end:   9.00000E+01 np:  181)"},
      {", 45", "  theta_range      : struct(start:  -9.00000E+01 , end:   4.50000E+01 np:    7)"},
      {",,91", "  theta_range      : struct(start:  -9.00000E+01 , end:   9.00000E+01 np:   91)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theta);
    TempDir dir;
    // ", 45" takes its third value from the next line.
    const std::string more = std::string(c.theta) == ", 45" ? "7\n" : "";
    RunResult r = replay(dir, "t.tor\n3\nc1\ncs\n-90 90 181\n0 0 1\n2\no1.cut\nf\n"
                              "3\nc2\ncs\n" + std::string(c.theta) + "\n" + more + "90 90 1\n/\no2.cut\nf\n0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Lines tor = lines_of(dir.read("t.tor"));
    ASSERT_EQ(tor.size(), 20u);
    EXPECT_EQ(tor[13], c.line);
    EXPECT_EQ(tor[14], "  phi_range        : struct(start:   9.00000E+01 , end:   9.00000E+01 np:    1)");
    EXPECT_EQ(tor[15], "  polarization     : circular,");
  }
}

// The numeric answers of a routine start at zero and belong to that routine: a
// cut's theta range is not the frequency range's start, stop and count.
TEST(TmomjobRun, EachRoutineKeepsItsOwnAnswersFromZero) {
  TempDir dir;
  RunResult r = replay(dir, "t.tor\n3\nc\ncs\n-90 90 181\n/\n1\no.cut\nf\n1\nf\n/\n1\n1\nf2\n, 3.5, /\n/\n0\n");
  ASSERT_EQ(r.status, 0) << r.err;
  Lines tor = lines_of(dir.read("t.tor"));
  ASSERT_EQ(tor.size(), 20u);
  EXPECT_EQ(tor[4], "  phi_range        : struct(start:   0.00000E+00 , end:   0.00000E+00 np:    0)");
  EXPECT_EQ(tor[12], "\tfrequency_range  : struct(start_frequency:   0.00000E+00 MHz, end_frequency:   "
                     "0.00000E+00 MHz, number_of_frequencies:    0 )");
  // The second frequency range keeps the first one's band and changes only its stop.
  EXPECT_EQ(tor[17], "\tfrequency_range  : struct(start_frequency:   0.00000E+00 MHz, end_frequency:   "
                     "3.50000E+00 MHz, number_of_frequencies:    0 )");
  EXPECT_TRUE(ends_with(r.out, " Enter frequency start, stop, number " + R_ZERO + "   3.500000    " +
                                   I12("0") + "\n Enter band: 1 MHz, 2 GHz " + I12("1") + "\n" +
                                   object_line("0")));
}

TEST(TmomjobRun, NullObjectCodeRepeatsTheLastKind) {
  for (const char* null : {"/", ",", "1*", " , remark"}) {
    SCOPED_TRACE(null);
    TempDir dir;
    RunResult r = replay(dir, "t.tor\n2\nm1\nf1\nplate\n" + std::string(null) + "\nm2\nf2\nwire\n0\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Lines tor = lines_of(dir.read("t.tor"));
    ASSERT_EQ(tor.size(), 24u);
    EXPECT_EQ(Lines(tor.begin(), tor.begin() + 12), MOM_M1);
    EXPECT_EQ(tor[12], "m2  mom");
    EXPECT_EQ(tor[15], "  scatterer        : ref(wire),");
    EXPECT_NE(r.out.find(object_line("2") + " mom; Enter object name " + A40("m2")), std::string::npos);
  }
}

// 0 or less ends the run at once: the rest of the answer file is not read, and a
// warning says so.  A null code as the first answer is the starting value 0.
TEST(TmomjobRun, ZeroOrLessEndsTheRun) {
  struct Case {
    const char* code;
    const char* echo;
  };
  const Case cases[] = {{"0", "0"}, {"-1", "-1"}, {"-2147483648", "-2147483648"}, {"/", "0"}, {"+0", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    RunResult r = replay(dir, "t.tor\n" + std::string(c.code) + "\nnot a number\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "tmomjob: warning: 1 line of the answer file was not read, unit 50, file a.ans, line 3\n");
    EXPECT_EQ(r.out, opening("t.tor") + object_line(c.echo));
    EXPECT_TRUE(dir.exists("t.tor"));
    EXPECT_EQ(dir.read("t.tor"), "");
  }
  // After objects, the negative code ends the run with them written.
  TempDir dir;
  RunResult r = replay(dir, "t.tor\n2\nm1\nf1\nplate\n-3\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_of(dir.read("t.tor")), MOM_M1);
  EXPECT_TRUE(ends_with(r.out, object_line("-3")));
}

// Codes without an object, and the band and polarisation codes without a text,
// stop the run right after their echo; the objects written before stay.
TEST(TmomjobRun, RefusedCodesStopAfterTheirEcho) {
  struct Case {
    std::string answers;
    std::string echoed;  // the last console line
    std::string diagnostic;
    Lines tor;
  };
  const std::string mom = "2\nm1\nf1\nplate\n";
  const Case cases[] = {
      {mom + "7\n1\nf\n1 2 3\n1\n", object_line("7"), OBJECT_REFUSED + "7 is not accepted: enter 0 to 3", MOM_M1},
      {"4\n", object_line("4"), OBJECT_REFUSED + "4 is not accepted: enter 0 to 3", {}},
      {mom + "2147483647\n", object_line("2147483647"),
       OBJECT_REFUSED + "2147483647 is not accepted: enter 0 to 3", MOM_M1},
      {mom + "1\nf\n1 2 3\n3\n", " Enter band: 1 MHz, 2 GHz " + I12("3") + "\n",
       "band code 3 is not a band code; accepted are 1 (MHz) and 2 (GHz)", concat({MOM_M1, {"f  frequency_range"}})},
      {"3\nc\ncs\n0 90 2\n0 0 1\n0\no.cut\nf\n", " Enter polarization: 1 linear, 2 circular " + I12("0") + "\n",
       "polarization code 0 is not a polarization code; accepted are 1 (linear) and 2 (circular)",
       {"c  spherical_cut", "(", "  coor_sys         : ref(cs),",
        "  theta_range      : struct(start:   0.00000E+00 , end:   9.00000E+01 np:    2)",
        "  phi_range        : struct(start:   0.00000E+00 , end:   0.00000E+00 np:    1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diagnostic);
    TempDir dir;
    RunResult r = replay(dir, "t.tor\n" + c.answers);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tmomjob: error: " + c.diagnostic + "\n");
    EXPECT_TRUE(ends_with(r.out, c.echoed)) << r.out;
    EXPECT_EQ(lines_of(dir.read("t.tor")), c.tor);
  }
}

// The answer file cut after each of its lines: the run stops at the next question
// with the end of the answer file; the console and the TOR file hold the beginning
// of what the full run writes.
TEST(TmomjobRun, EveryCutOfTheAnswerFileLeavesABeginningOfTheFullRun) {
  TempDir full_dir;
  RunResult full = replay(full_dir, answers_of(FULL_RUN, FULL_RUN.size()));
  ASSERT_EQ(full.status, 0);
  const std::string full_tor = full_dir.read("job.tor");
  std::size_t last_written = 0;
  for (std::size_t k = 0; k < FULL_RUN.size(); ++k) {
    SCOPED_TRACE("cut after " + std::to_string(k) + " lines, at" + FULL_RUN[k].prompt);
    TempDir dir;
    RunResult r = replay(dir, answers_of(FULL_RUN, k));
    EXPECT_EQ(r.status, 1);
    // The diagnostic names the channel, the file, the line after the last one and
    // the question.
    const std::string head = "tmomjob: error: end-of-file during read, unit 50, file a.ans";
    const std::string where =
        ", line " + std::to_string(k + 1) + " (answer to \"" + trimmed(FULL_RUN[k].prompt) + "\")";
    EXPECT_EQ(r.err, head + where + "\n");
    // The console stops at the open prompt of the question, and its line is ended.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    const std::string shown = r.out.substr(0, r.out.size() - 1);
    EXPECT_TRUE(ends_with(shown, FULL_RUN[k].prompt)) << shown;
    EXPECT_EQ(full.out.compare(0, shown.size(), shown), 0) << shown;
    // The TOR file exists once it is named and holds a beginning of the full file.
    EXPECT_EQ(dir.exists("job.tor"), k >= 1);
    const std::string tor = dir.read("job.tor");
    EXPECT_EQ(full_tor.compare(0, tor.size(), tor), 0) << tor;
    EXPECT_GE(tor.size(), last_written);
    last_written = tor.size();
  }
  // The cut before the closing 0 has every object written.
  EXPECT_EQ(last_written, full_tor.size());
}

TEST(TmomjobRun, TorFileNamedLikeTheAnswerFileIsRefused) {
  TempDir dir;
  const std::string answers = "a.ans\n1\n";
  RunResult r = replay(dir, answers);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tmomjob: error: open failure, unit 41, file a.ans\n");
  EXPECT_EQ(dir.read("a.ans"), answers);
}

TEST(TmomjobRun, ExampleAnswerFilesRun) {
  struct Example {
    const char* answers;
    const char* tor;
    std::size_t objects;
  };
  Lines two_cuts;
  for (const Example& e : {Example{"all_objects.ans", "all_objects.tor", 3}, Example{"two_cuts.ans", "two_cuts.tor", 2}}) {
    SCOPED_TRACE(e.answers);
    TempDir dir;
    dir.write(e.answers, read_file(source_dir() + "/examples/tmomjob/" + e.answers));
    RunResult r = run_in(dir, "tmomjob", "1\n" + std::string(e.answers) + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    Lines tor = lines_of(dir.read(e.tor));
    std::size_t objects = 0;
    for (const std::string& line : tor) objects += line == "(";
    EXPECT_EQ(objects, e.objects);
    if (e.objects == 2) two_cuts = tor;
  }
  // The pair of cuts at phi 0 and 90, the second keeping the first's theta range.
  ASSERT_EQ(two_cuts.size(), 20u);
  const std::string theta = "  theta_range      : struct(start:  -1.80000E+02 , end:   1.80000E+02 np:  361)";
  EXPECT_EQ(two_cuts[3], theta);
  EXPECT_EQ(two_cuts[4], "  phi_range        : struct(start:   0.00000E+00 , end:   0.00000E+00 np:    1)");
  EXPECT_EQ(two_cuts[13], theta);
  EXPECT_EQ(two_cuts[14], "  phi_range        : struct(start:   9.00000E+01 , end:   9.00000E+01 np:    1)");
}

}  // namespace
