// Whole runs of quenlot from answer files: the TOR objects of every part of the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"

namespace {

const std::string REPLAY = "1\nrun.ans\n";

// Index of the first line equal to text, or -1.
long find_line(const std::vector<std::string>& lines, const std::string& text) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<long>(i);
  return -1;
}

// The count lines starting at the line equal to first (empty when it is missing).
std::vector<std::string> block(const std::vector<std::string>& lines, const std::string& first,
                               std::size_t count) {
  long at = find_line(lines, first);
  if (at < 0) return {};
  auto begin = lines.begin() + at;
  auto end = static_cast<std::size_t>(at) + count <= lines.size() ? begin + static_cast<long>(count) : lines.end();
  return {begin, end};
}

// One element coordinate system as its nine lines.
std::vector<std::string> coor_sys(const std::string& name, const std::string& origin, const std::string& theta,
                                  const std::string& phi, const std::string& psi) {
  return {name + "  coor_sys_grasp_angles",
          "(",
          "  origin         :struct(" + origin + "),",
          "  theta          :" + theta + ",",
          "  phi            :" + phi + ",",
          "  psi            :" + psi + ",",
          "  base           : ref(array_coor_sys)",
          ")",
          ""};
}

const std::string ZERO_ORIGIN = "x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ";
const std::string ZERO = "  0.000000E+00";

TEST(QuenlotOutput, ClustersCoordinateSystemsAndCopiesInTheOrderOfTheRun) {
  TempDir dir;
  dir.write("run.isp",
            "test array\n"
            "+++ three plus signs do not end the header\n"
            "++++ the rest of this line is ignored\n"
            "m\n"
            "1 0.0 0.0 0.0 0.0 0.0 0.0\n"
            "0, 0.5, 0.0\n"
            "   0.0 0.0 0.0 0.0\n"
            "3 1.0 2.0 3.0 90 45 0    remark after the record\n"
            "12 0 0 0 0 0 0\n"
            "5 never read: not a record\n");
  dir.write("scat.tor", "1\ndipole\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "4", "arr", "1", "dipole", "scat.tor", "-1"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;

  std::vector<std::string> want = {
      "arr                   scatterer_cluster", "(", "  scatterers      :",
      "sequence(ref(elem1),ref(elem2),ref(elem3),ref(elem4))", ")", ""};
  for (const char* i : {"1", "2", "3", "4"}) {
    for (const std::string& l : std::vector<std::string>{std::string("elem") + i + "  scatterer_cluster", "(",
                                                         "  scatterers      :",
                                                         std::string("sequence(ref(dipole") + i + "))", ")", ""})
      want.push_back(l);
  }
  for (const char* l : {"array_coor_sys   coor_sys", "(",
                        "  origin          : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),", ")", ""})
    want.push_back(l);
  // Names carry the record's number; the record spread over two lines is one record.
  for (const auto& l : coor_sys("coor_sys_elem1", ZERO_ORIGIN, ZERO, ZERO, ZERO)) want.push_back(l);
  for (const auto& l : coor_sys("coor_sys_elem0", "x:  5.000000E-01 m , y:  0.000000E+00 m , z:  0.000000E+00 m ",
                                ZERO, ZERO, ZERO))
    want.push_back(l);
  for (const char* l : {"coor_sys_elem3  coor_sys_grasp_angles", "(",
                        "  origin         :struct(x:  1.000000E+00 m , y:  2.000000E+00 m , z:  3.000000E+00 m ),",
                        "  theta          :  9.000000E+01,", "  phi            :  4.500000E+01,",
                        "  psi            :  0.000000E+00,", "  base           : ref(array_coor_sys)", ")", ""})
    want.push_back(l);
  for (const auto& l : coor_sys("coor_sys_elem*", ZERO_ORIGIN, ZERO, ZERO, ZERO)) want.push_back(l);
  // A one-line record: only the name line, with the element index after its word.
  for (const char* l : {"dipole1", "dipole2", "dipole3", "dipole4"}) want.push_back(l);

  EXPECT_EQ(lines_of(dir.read("run.tor")), want);
  EXPECT_NE(r.out.find(" Enter number of array elements            4\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Enter array scatterer_cluster name arr                 \n"), std::string::npos);
}

TEST(QuenlotOutput, UnitLabelFollowsEveryCoordinate) {
  struct Case {
    const char* unit_line;
    const char* origin;
  };
  const Case cases[] = {
      {"mm", "  origin         :struct(x:  5.000000E-01 mm, y:  0.000000E+00 mm, z:  0.000000E+00 mm),"},
      {"m", "  origin         :struct(x:  5.000000E-01 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),"},
      {"cm and the rest", "  origin         :struct(x:  5.000000E-01 cm, y:  0.000000E+00 cm, z:  0.000000E+00 cm),"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("run.isp", std::string("h\n++++\n") + c.unit_line + "\n1 0.5 0 0 0 0 0\n");
    dir.write("scat.tor", "");
    dir.write("run.ans", joined({"run.tor", "run.isp", "1", "arr", "0", "scat.tor", "0"}));
    RunResult r = run_in(dir, "quenlot", REPLAY);
    ASSERT_EQ(r.status, 0) << r.err;
    auto lines = lines_of(dir.read("run.tor"));
    auto cs = block(lines, "coor_sys_elem1  coor_sys_grasp_angles", 3);
    ASSERT_EQ(cs.size(), 3u) << c.unit_line;
    EXPECT_EQ(cs[2], c.origin);
    // No scatterers: the element cluster has an empty sequence.
    EXPECT_EQ(block(lines, "elem1  scatterer_cluster", 6),
              (std::vector<std::string>{"elem1  scatterer_cluster", "(", "  scatterers      :", "sequence()", ")", ""}));
  }
}

TEST(QuenlotOutput, NoElementsFromTheConsole) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n");
  dir.write("scat.tor", "");
  RunResult r = run_in(dir, "quenlot", joined({"0", "run.tor", "run.isp", "0", "arr", "0", "scat.tor", "0"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("run.tor"),
            joined({"arr                   scatterer_cluster", "(", "  scatterers      :", "sequence()", ")", "",
                    "array_coor_sys   coor_sys", "(", "  origin          : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),",
                    ")", ""}));
  // Nothing is echoed: the prompts follow one another on one console line.
  EXPECT_EQ(r.out,
            " TOR file for GRASP MoM array with wire feeds\n"
            " Enter input 0 keyboard, 1 file  Enter file of .tor output "
            " Enter TICRA element position input (.isp)  Enter number of array elements "
            " Enter array scatterer_cluster name  Enter number of scattering elements in each element "
            " Enter scatterer tor data file  Enter # > 0 to Add voltage generators on array \n");
}

TEST(QuenlotOutput, HundredElementsBreakSequencesAndNameCopies) {
  TempDir dir;
  std::string isp = "hundred\n++++\nm\n";
  for (int i = 1; i <= 100; ++i) isp += std::to_string(i) + " 0 0 0 0 0 0\n";
  dir.write("run.isp", isp);
  const std::string long_line = "w " + std::string(116, 'x');  // 118 characters
  // A copied line of 121 characters: the first 120 are copied.
  const std::string line_four = "  line four " + std::string(107, '4') + "+-";
  dir.write("scat.tor",
            "6  dipole record\n"
            "dipole  curved_wire\n"
            "(\n"
            "  coor_sys : ref(anything),\n" +
                line_four +
                "\n"
            "  line five   \n"
            "\n"
            "1\n" +
                long_line +
                "\n"
                "not a count: the third record is never read\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "100", "arr", "2", "dipole", "w   ", "scat.tor", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));

  // The pending line is written once it passes 60 characters.
  auto seq = block(lines, "  scatterers      :", 3);
  ASSERT_EQ(seq.size(), 3u);
  EXPECT_EQ(seq[1], "sequence(ref(elem1),ref(elem2),ref(elem3),ref(elem4),ref(elem5)");
  EXPECT_EQ(seq[2], ",ref(elem6),ref(elem7),ref(elem8),ref(elem9),ref(elem10),ref(elem11)");
  // From elem12 on six pieces fill a line; the one that takes the last line past 60
  // characters is elem100, so the closing parenthesis is forced out alone.
  long close = find_line(lines, ")");
  ASSERT_GT(close, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(close) - 1], ",ref(elem96),ref(elem97),ref(elem98),ref(elem99),ref(elem100)");
  EXPECT_EQ(lines[static_cast<std::size_t>(close) + 1], ")");
  EXPECT_EQ(lines[static_cast<std::size_t>(close) - 2], ",ref(elem90),ref(elem91),ref(elem92),ref(elem93),ref(elem94),ref(elem95)");

  EXPECT_EQ(block(lines, "elem10  scatterer_cluster", 4).back(), "sequence(ref(dipole10),ref(w10))");
  EXPECT_EQ(block(lines, "elem100  scatterer_cluster", 4).back(), "sequence(ref(dipole100),ref(w100))");
  EXPECT_GE(find_line(lines, "coor_sys_elem100  coor_sys_grasp_angles"), 0);

  EXPECT_EQ(block(lines, "dipole12  curved_wire", 7),
            (std::vector<std::string>{"dipole12  curved_wire", "(", "  coor_sys         : ref(coor_sys_elem12),",
                                      line_four.substr(0, 120), "  line five", " ", "w12 " + std::string(116, 'x')}));
  // 121 characters: 120 on one line, the last on the next.
  auto last = block(lines, "w100 " + std::string(115, 'x'), 2);
  ASSERT_EQ(last.size(), 2u);
  EXPECT_EQ(last[1], "x");
  EXPECT_EQ(lines.back(), "x");
}

TEST(QuenlotOutput, ScattererRecordEdges) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 0 0 0 0 0 0\n");
  dir.write("scat.tor",
            "1\n"
            "dipole\n"
            "2\n"
            " lead  wire\n"
            "second line is replaced\n"
            "3\n"
            "\n"
            "kept\n"
            "third line\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "1", "arr", "3", "dipole", " lead", "  ", "scat.tor", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  // A base name keeps its leading blanks; an all-blank one gives the index alone.
  EXPECT_EQ(block(lines, "elem1  scatterer_cluster", 4).back(), "sequence(ref(dipole1),ref( lead1),ref(1))");
  std::vector<std::string> tail(lines.end() - 6, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"dipole1", "1 lead  wire", " ", "1", "kept",
                                            "  coor_sys         : ref(coor_sys_elem1),"}));
}

// Base names of 14, 20 and 16 characters: an element cluster's sequence passes 60
// characters with its third reference, on a line of 82 written as 80 and 2, so
// from element 10 on the index is split over the two lines.
TEST(QuenlotOutput, ElementIndexAcrossTheBreakOfASequence) {
  TempDir dir;
  std::string isp = "h\n++++\nm\n";
  for (int i = 1; i <= 11; ++i) isp += std::to_string(i) + " 0 0 0 0 0 0\n";
  dir.write("run.isp", isp);
  const std::string a(14, 'a'), b(20, 'b'), c(16, 'c');
  dir.write("scat.tor", "1\n" + a + "\n1\n" + b + "\n1\n" + c + "\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "11", "arr", "3", a, b, c, "scat.tor", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  for (const char* i : {"9", "10", "11"}) {
    const std::string n = i;
    std::vector<std::string> want = {"elem" + n + "  scatterer_cluster", "(", "  scatterers      :"};
    const std::string sequence = "sequence(ref(" + a + n + "),ref(" + b + n + "),ref(" + c + n + ")";
    if (n.size() == 1) {
      want.push_back(sequence);  // 79 characters
    } else {
      want.push_back(sequence.substr(0, 80));
      want.push_back(sequence.substr(80));
    }
    for (const char* l : {")", ")", ""}) want.push_back(l);
    EXPECT_EQ(block(lines, want[0], want.size()), want) << "element " << n;
  }
}

// A name of 119 characters (the rest of the line lies beyond the 120 read): from
// element 10 on the index is split over the two lines of the copy's name, its
// first digit ending the first line.
TEST(QuenlotOutput, ElementIndexAcrossTheBreakOfALongName) {
  TempDir dir;
  std::string isp = "h\n++++\nm\n";
  for (int i = 1; i <= 12; ++i) isp += std::to_string(i) + " 0 0 0 0 0 0\n";
  dir.write("run.isp", isp);
  const std::string name(119, 'n');
  dir.write("scat.tor", "1\n" + name + "  wire\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "12", "arr", "1", "n", "scat.tor", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 8, lines.end()),
            (std::vector<std::string>{name + "8", name + "9", name + "1", "0", name + "1", "1", name + "1", "2"}));
}

// One element, one generator cycle: the feed entries of the voltage generator.
struct FeedCase {
  const char* what;
  const char* element;     // element record
  const char* excitation;  // excitation record
  std::vector<std::string> feed_answers;
  std::vector<std::string> entries;
};

TEST(QuenlotOutput, FeedEntries) {
  const std::string at_origin = "    struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ,";
  const FeedCase cases[] = {
      {"one feed takes the element excitation", "1 0 0 0 0 0 0", "1 6.0 30.0", {"1", "x.exi", "0 0 0"},
       {at_origin, "    amplitude:  1.99526E+00 V, phase:   30.000),"}},
      {"two feeds in quadrature", "1 0 0 0 0 0 0", "1 0 0", {"2", "x.exi", "0 0 0.1", "0 0", "0 0 -0.1", "0 90"},
       {"    struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  1.000000E-01 m ,",
        "    amplitude:  7.07107E-01 V, phase:    0.000),",
        "    struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z: -1.000000E-01 m ,",
        "    amplitude:  7.07107E-01 V, phase:   90.000),"}},
      {"0 dB and -3 dB", "1 0 0 0 0 0 0", "1 0 0", {"2", "x.exi", "0 0 0", "0 0", "0 0 0", "-3 0"},
       {at_origin, "    amplitude:  8.16174E-01 V, phase:    0.000),", at_origin,
        "    amplitude:  5.77807E-01 V, phase:    0.000),"}},
      {"phases fold into -180 to 180", "1 0 0 0 0 0 0", "1 0 170", {"2", "x.exi", "0 0 0", "0 0", "0 0 0", "0 20"},
       {at_origin, "    amplitude:  7.07107E-01 V, phase:  170.000),", at_origin,
        "    amplitude:  7.07107E-01 V, phase: -170.000),"}},
  };
  for (const FeedCase& c : cases) {
    TempDir dir;
    dir.write("run.isp", std::string("h\n++++\nm\n") + c.element + "\n");
    dir.write("scat.tor", "");
    dir.write("x.exi", std::string("excitation\n++++\n") + c.excitation + "\n");
    std::vector<std::string> answers = {"run.tor", "run.isp", "1", "arr", "0", "scat.tor"};
    answers.insert(answers.end(), c.feed_answers.begin(), c.feed_answers.end());
    for (const char* a : {"vg1", "sp.s2p", "0"}) answers.push_back(a);
    dir.write("run.ans", joined(answers));
    RunResult r = run_in(dir, "quenlot", REPLAY);
    ASSERT_EQ(r.status, 0) << c.what << ": " << r.err;

    std::vector<std::string> want = {"vg1                   voltage_generator", "(", "  generators      :sequence",
                                     "("};
    want.insert(want.end(), c.entries.begin(), c.entries.end());
    for (const char* l : {"   ),", "  parameter_selection : s_parameters,", "  parameter_file   : sp.s2p,",
                          "  coor_sys         : ref(array_coor_sys)", ")", ""})
      want.push_back(l);
    auto lines = lines_of(dir.read("run.tor"));
    EXPECT_EQ(block(lines, want[0], want.size()), want) << c.what;
    // The entries go to the console as well.
    EXPECT_NE(r.out.find(joined(c.entries)), std::string::npos) << c.what;
    EXPECT_NE(r.out.find("\n Enter S-parameter file sp.s2p\n"), std::string::npos) << c.what;
  }
}

TEST(QuenlotOutput, RotatedElementPlacesItsFeed) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 1.0 0 0 90 0 0\n");
  dir.write("scat.tor", "");
  dir.write("x.exi", "e\n++++\n1 0 0\n");
  dir.write("run.ans",
            joined({"run.tor", "run.isp", "1", "arr", "0", "scat.tor", "1", "x.exi", "0 0 0.1", "vg", "sp", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  long at = find_line(lines, "  generators      :sequence");
  ASSERT_GE(at, 0);
  // z is 0.1 times the cosine of the 32-bit pi/2.
  EXPECT_EQ(lines[static_cast<std::size_t>(at) + 2],
            "    struct(x:  1.100000E+00 m , y:  0.000000E+00 m , z: -4.371139E-09 m ,");
}

// Two elements turned by three non-zero angles, two feeds each: every placed
// feed point to the last digit (computed separately in double precision with the
// 32-bit rounding after every step, tests/support/reference.py), and the later
// prompts and echoes of the run: the scatterer base name in its 20-character
// field, the feed positions and the amplitude and phase of each feed.
TEST(QuenlotOutput, FeedsOfElementsTurnedByThreeAngles) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 0 0 0 114.38 -11.28 -8.93\n2 1.5 -2.25 0.125 37.5 -121.25 63.125\n");
  dir.write("scat.tor", "4\ndipole  piecewise_straight_wire\n(\n  coor_sys         : ref(element),\n)\n");
  dir.write("x.exi", "e\n++++\n1 0 0\n2 0 0\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "2", "arr", "1", "dipole", "scat.tor", "2", "x.exi",
                               "-0.6450 -0.8436 -0.7023", "-2.5 33.75", "0.0123 -0.0456 0.0789", "0 0", "vg",
                               "sp.s2p", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> points = {
      "    struct(x: -5.504819E-01 m , y: -7.766643E-01 m , z:  8.453835E-01 m ,",
      "    struct(x:  5.593082E-02 m , y: -5.710060E-02 m , z: -4.546565E-02 m ,",
      "    struct(x:  2.244756E+00 m , y: -2.738931E+00 m , z: -7.845033E-01 m ,",
      "    struct(x:  1.519630E+00 m , y: -2.303485E+00 m , z:  1.971791E-01 m ,",
  };
  auto lines = lines_of(dir.read("run.tor"));
  long at = find_line(lines, "  generators      :sequence");
  ASSERT_GE(at, 0);
  for (std::size_t k = 0; k < points.size(); ++k)
    EXPECT_EQ(lines[static_cast<std::size_t>(at) + 2 + 2 * k], points[k]) << "feed entry " << k + 1;

  // The unit label in its two columns, then one blank.
  const std::string position = " Enter unrotated and element centered generator position m  ";
  const std::string amplitude = " Enter multiple feed amplitude dB, phase ";
  const std::string transcript =
      " Enter scatterer base name dipole              \n"
      " Enter scatterer tor data file scat.tor" + std::string(32, ' ') + "\n" +
      " Enter # > 0 to Add voltage generators on array            2\n"
      " Enter excitation file (*.exi) x.exi" + std::string(35, ' ') + "\n" +
      position + " -0.6450000     -0.8436000     -0.7023000    \n" +
      amplitude + "  -2.500000       33.75000    \n" +
      position + "  1.2300000E-02 -4.5600001E-02  7.8900002E-02\n" +
      amplitude + "   0.000000       0.000000    \n"
      " Enter voltage_generator object name vg                  \n";
  EXPECT_NE(r.out.find(transcript), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(points[3] + "\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Enter S-parameter file sp.s2p\n Enter # > 0 to Add voltage generators on array            0\n"),
            std::string::npos);
}

TEST(QuenlotOutput, CyclesKeepFeedPositionsAndAllowManyFeeds) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\ncm\n1 0 0 0 0 0 0\n2 0 0 0 0 0 0\n");
  dir.write("scat.tor", "");
  dir.write("x.exi", "e\n++++\n1 0 0\n2 0 0\n");
  const std::string long_name(80, 's');
  std::vector<std::string> answers = {"run.tor", "run.isp", "2", "arr", "0", "scat.tor",
                                      "1", "x.exi", "0.5 0 0.25", "first", "a.s2p",
                                      // Null values keep what the feed-table entry held.
                                      "1", "x.exi", ",,0.75", "second", long_name,
                                      "17", "x.exi"};
  for (int g = 0; g < 17; ++g) {
    answers.push_back("0 0 0");
    answers.push_back("0 0");
  }
  for (const char* a : {"third", "c.s2p", "0"}) answers.push_back(a);
  dir.write("run.ans", joined(answers));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));

  const std::string kept = "    struct(x:  5.000000E-01 cm, y:  0.000000E+00 cm, z:  7.500000E-01 cm,";
  auto second = block(lines, "second                voltage_generator", 11);
  ASSERT_EQ(second.size(), 11u);
  EXPECT_EQ(second[4], kept);
  EXPECT_EQ(second[6], kept);
  // An 80-character S-parameter name keeps its comma on its line.
  EXPECT_EQ(second[10], "  parameter_file   : " + long_name + ",");

  // 17 feeds of equal weight on each of the two elements: 1/sqrt(17).
  long third = find_line(lines, "third                 voltage_generator");
  ASSERT_GE(third, 0);
  long entries = 0;
  for (std::size_t i = static_cast<std::size_t>(third); i < lines.size(); ++i)
    if (lines[i] == "    amplitude:  2.42536E-01 V, phase:    0.000),") ++entries;
  EXPECT_EQ(entries, 34);
}

// A slash keeps what the record variable held before: one element record for the
// first pass and every cycle, one count line for all scatterer records, one
// excitation record for all cycles.
TEST(QuenlotOutput, RecordValuesCarryOverPassesAndCycles) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 /\n2 3 0 0 0 0 0\n");
  dir.write("scat.tor", "2\nd  w\n\n/\nf  w\n\n");
  dir.write("x.exi", "e\n++++\n1 6 0\n2 6 0\n");
  dir.write("y.exi", "e\n++++\n1 /\n2 0 0\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "2", "arr", "2", "d", "f", "scat.tor", "1", "x.exi", "0 0 0",
                               "vg1", "sp", "1", "y.exi", "/", "vg2", "sp", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  EXPECT_EQ(block(lines, "coor_sys_elem1  coor_sys_grasp_angles", 3).back(),
            "  origin         :struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),");
  // The second record's count is the first one's: two lines.
  EXPECT_EQ(block(lines, "d2  w", 4), (std::vector<std::string>{"d2  w", " ", "f2  w", " "}));
  // In the cycles the first element keeps the last element's position, and in the
  // second cycle also the last excitation of the first (6 dB).
  const std::string at3 = "    struct(x:  3.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ,";
  const std::string six_db = "    amplitude:  1.99526E+00 V, phase:    0.000),";
  EXPECT_EQ(block(lines, "vg1                   voltage_generator", 8),
            (std::vector<std::string>{"vg1                   voltage_generator", "(", "  generators      :sequence", "(",
                                      at3, six_db, at3, six_db}));
  EXPECT_EQ(block(lines, "vg2                   voltage_generator", 8),
            (std::vector<std::string>{"vg2                   voltage_generator", "(", "  generators      :sequence", "(",
                                      at3, six_db, at3, "    amplitude:  1.00000E+00 V, phase:    0.000),"}));
}

// Each cycle reads the element records again, with the values a record leaves out
// kept from the record before: in the cycles the first record's z is the last
// record's, not the zero it had in the first pass.  Null values, a repeat count, a
// slash and a record over two lines.
TEST(QuenlotOutput, CyclesReadTheRecordsAsTheFirstPassDid) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 2*1.5 ,, 0 0 0\n2,,4.0\n 0.5 /\n3 7.0 0 2.0 0 0 0\n");
  dir.write("scat.tor", "");
  dir.write("x.exi", "e\n++++\n1 0 0\n2 0 0\n3 0 0\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "3", "arr", "0", "scat.tor", "1", "x.exi", "0 0 0", "vg1",
                               "sp", "1", "x.exi", "0 0 0", "vg2", "sp", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  EXPECT_EQ(block(lines, "coor_sys_elem1  coor_sys_grasp_angles", 3).back(),
            "  origin         :struct(x:  1.500000E+00 m , y:  1.500000E+00 m , z:  0.000000E+00 m ),");
  EXPECT_EQ(block(lines, "coor_sys_elem2  coor_sys_grasp_angles", 3).back(),
            "  origin         :struct(x:  1.500000E+00 m , y:  4.000000E+00 m , z:  5.000000E-01 m ),");
  const std::string amplitude = "    amplitude:  1.00000E+00 V, phase:    0.000),";
  for (const char* name : {"vg1                   voltage_generator", "vg2                   voltage_generator"}) {
    EXPECT_EQ(block(lines, name, 10),
              (std::vector<std::string>{name, "(", "  generators      :sequence", "(",
                                        "    struct(x:  1.500000E+00 m , y:  1.500000E+00 m , z:  2.000000E+00 m ,",
                                        amplitude,
                                        "    struct(x:  1.500000E+00 m , y:  4.000000E+00 m , z:  5.000000E-01 m ,",
                                        amplitude,
                                        "    struct(x:  7.000000E+00 m , y:  0.000000E+00 m , z:  2.000000E+00 m ,",
                                        amplitude}))
        << name;
  }
}

// An element position file that is a pipe cannot be read from its start again once
// more than the input block has gone by: a cycle reads what the pipe gives next.
// Here that is another header and other records, which the pipe is given only
// once the cycle has begun (when the run opens the excitation file, a pipe too).
TEST(QuenlotOutput, CyclesReadAPipeOnFromWhereItStands) {
  TempDir dir;
  const int n = 3000;  // about 130 KB of records in the first pass
  std::string first = "first\n++++\nm\n", again = "again\n++++\ncm\n", exi = "e\n++++\n";
  for (int i = 1; i <= n; ++i) {
    first += std::to_string(i) + " 1.0 0 0 0 0 0  a record of the first pass\n";
    again += std::to_string(i) + " 2.0 0 0 0 0 0\n";
    exi += std::to_string(i) + " 0 0\n";
  }
  ASSERT_EQ(::mkfifo(dir.file("run.isp").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(dir.file("x.exi").c_str(), 0600), 0);
  dir.write("scat.tor", "");
  dir.write("run.ans", joined({"run.tor", "run.isp", std::to_string(n), "arr", "0", "scat.tor", "1", "x.exi",
                               "0 0 0", "vg1", "sp", "0"}));
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::alarm(60);  // never left waiting for a reader that does not come
    auto put = [](int fd, const std::string& data) {
      std::size_t done = 0;
      while (fd >= 0 && done < data.size()) {
        const ssize_t k = ::write(fd, data.data() + done, data.size() - done);
        if (k <= 0) return false;
        done += static_cast<std::size_t>(k);
      }
      return fd >= 0;
    };
    const int positions = ::open(dir.file("run.isp").c_str(), O_WRONLY);
    bool ok = put(positions, first);
    // Both rest in the pipes' buffers until they are read.
    const int excitation = ::open(dir.file("x.exi").c_str(), O_WRONLY);
    ok = put(positions, again) && ok;
    ok = put(excitation, exi) && ok;
    ::_exit(ok ? 0 : 1);
  }
  RunResult r = run_in(dir, "quenlot", REPLAY);
  int written = -1;
  ::waitpid(writer, &written, 0);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(WIFEXITED(written) && WEXITSTATUS(written) == 0);
  auto lines = lines_of(dir.read("run.tor"));
  EXPECT_EQ(block(lines, "coor_sys_elem1  coor_sys_grasp_angles", 3).back(),
            "  origin         :struct(x:  1.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),");
  const std::string second = "    struct(x:  2.000000E+00 cm, y:  0.000000E+00 cm, z:  0.000000E+00 cm,";
  long entries = 0;
  for (const auto& l : lines)
    if (l == second) ++entries;
  EXPECT_EQ(entries, n);
}

// Every element reads the scatterer file from its start again; a slash count
// takes the count the pass before ended with, so the second pass reads the file
// otherwise than the first, and the third as the second.
TEST(QuenlotOutput, EachElementReadsTheScattererFileAnew) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 0 0 0 0 0 0\n2 0 0 0 0 0 0\n3 0 0 0 0 0 0\n");
  dir.write("scat.tor", "/\n2\nd  w\n\n2\ne  w\n\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "3", "arr", "2", "d", "e", "scat.tor", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  ASSERT_GE(lines.size(), 10u);
  std::vector<std::string> copies(lines.end() - 10, lines.end());
  EXPECT_EQ(copies, (std::vector<std::string>{"d1  w", " ", "22", " ", "e2  w", " ", "23", " ", "e3  w", " "}));
}

// A scatterer record longer than the input block is copied whole for every element.
TEST(QuenlotOutput, ScattererFileLargerThanTheInputBlock) {
  TempDir dir;
  dir.write("run.isp", "h\n++++\nm\n1 0 0 0 0 0 0\n2 0 0 0 0 0 0\n");
  std::vector<std::string> record;
  for (int k = 2; k <= 800; ++k) {
    std::string l = "line " + std::to_string(k);
    record.push_back(l + std::string(100 - l.size(), 'x'));
  }
  dir.write("scat.tor", "800\nbig  wire\n" + joined(record));
  dir.write("run.ans", joined({"run.tor", "run.isp", "2", "arr", "1", "big", "scat.tor", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  for (const char* i : {"1", "2"}) {
    std::vector<std::string> want = {std::string("big") + i + "  wire", record[0],
                                     std::string("  coor_sys         : ref(coor_sys_elem") + i + "),"};
    want.insert(want.end(), record.begin() + 2, record.end() - 1);
    want.push_back(" ");
    EXPECT_EQ(block(lines, want[0], 800), want) << "element " << i;
  }
}

TEST(QuenlotOutput, LargestArrayOfFourDigitNames) {
  TempDir dir;
  std::string isp = "largest\n++++\nmm\n", exi = "e\n++++\n";
  for (int i = 1; i <= 9999; ++i) {
    isp += std::to_string(i) + " " + std::to_string(i) + " 0 0 0 0 0\n";
    exi += std::to_string(i) + " 0 0\n";
  }
  dir.write("run.isp", isp);
  dir.write("x.exi", exi);
  dir.write("scat.tor", "3\nd  curved_wire\n(\nc\n");
  dir.write("run.ans", joined({"run.tor", "run.isp", "9999", "arr", "1", "d", "scat.tor", "1", "x.exi", "0 0 0",
                               "vg", "sp", "0"}));
  RunResult r = run_in(dir, "quenlot", REPLAY);
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("run.tor"));
  // Each digit count has a layout of its own: the indexes on both sides of each change.
  // Each element stands at x = its number (mm).
  const std::pair<const char*, const char*> cases[] = {
      {"1", "  1.000000E+00"},   {"9", "  9.000000E+00"},    {"10", "  1.000000E+01"},
      {"99", "  9.900000E+01"},  {"100", "  1.000000E+02"},  {"999", "  9.990000E+02"},
      {"1000", "  1.000000E+03"}, {"9998", "  9.998000E+03"}, {"9999", "  9.999000E+03"}};
  for (const auto& [i, x] : cases) {
    const std::string n = i;
    SCOPED_TRACE("element " + n);
    EXPECT_EQ(block(lines, "elem" + n + "  scatterer_cluster", 4).back(), "sequence(ref(d" + n + "))");
    EXPECT_EQ(block(lines, "coor_sys_elem" + n + "  coor_sys_grasp_angles", 9),
              coor_sys("coor_sys_elem" + n, "x:" + std::string(x) + " mm, y:" + ZERO + " mm, z:" + ZERO + " mm", ZERO,
                       ZERO, ZERO));
    EXPECT_EQ(block(lines, "d" + n + "  curved_wire", 3).back(), "  coor_sys         : ref(coor_sys_elem" + n + "),");
  }
  long entries = 0;
  for (const auto& l : lines)
    if (l == "    amplitude:  1.00000E+00 V, phase:    0.000),") ++entries;
  EXPECT_EQ(entries, 9999);
}

TEST(QuenlotOutput, ExampleAnswerFileReplays) {
  TempDir dir;
  for (const auto& f : std::filesystem::directory_iterator(source_dir() + "/examples/quenlot"))
    std::filesystem::copy(f.path(), dir.path() + "/" + f.path().filename().string());
  RunResult r = run_in(dir, "quenlot", "1\narray.ans\n");
  ASSERT_EQ(r.status, 0) << r.err;
  auto lines = lines_of(dir.read("array.tor"));
  EXPECT_GE(find_line(lines, "coor_sys_elem4  coor_sys_grasp_angles"), 0);
  EXPECT_GE(find_line(lines, "feed4  piecewise_straight_wire"), 0);
  EXPECT_GE(find_line(lines, "vg_double             voltage_generator"), 0);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "  coor_sys         : ref(array_coor_sys)");
  EXPECT_EQ(lines[lines.size() - 2], ")");
  EXPECT_EQ(lines.back(), "");
}

}  // namespace
