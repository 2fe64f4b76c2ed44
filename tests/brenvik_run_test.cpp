// Whole runs of brenvik replaying answer files: the dipole nodes, the console
// transcript, the TOR file with and without its mesh reference, the large plate.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "run.h"
#include "wires.h"

namespace {

std::string answers(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

// A one-dipole or two-dipole run in metres without ground plane.
std::vector<std::string> dipole_answers(const std::string& tilt_rotation, const std::string& count,
                                        const std::string& separation = "") {
  // The order is that of the questions. Ground plane 0 brings no question for a mesh file, so the
  // dipole length follows it directly.
  std::vector<std::string> a = {"5", "d.tor", "0", "1", "0.001", "0.5", tilt_rotation, count};
  // The separation is asked for two dipoles only. An empty string adds no line at all, since a
  // blank line would be one more answer and would shift those after it.
  if (!separation.empty()) a.push_back(separation);
  for (const char* l : {"2 2", "2", "no", "cs", "dx"}) a.push_back(l);
  if (count == "2") a.push_back("dy");
  return a;
}

// Puts the answers in the run's own folder and has the program read them from there, so the output
// names in the answers are relative to that folder too.
RunResult replay(const TempDir& dir, const std::vector<std::string>& lines) {
  dir.write("a.ans", answers(lines));
  return run_in(dir, "brenvik", "1\na.ans\n");
}

// A zero coordinate as the node lines print it, without a sign.
const std::string ZERO = "0.000000E+00";

// Length 1 puts the tips at x = -0.5 and 0.5, and without tilt the five nodes share the height
// 0.5. The unit label is two characters wide, so the radius line ends in a blank after the m.
TEST(BrenvikRun, SingleDipoleWithoutTiltWholeTorFile) {
  TempDir dir;
  RunResult r = replay(dir, dipole_answers("0 0", "1"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // No mesh reference without ground plane: the file starts with the dipole.
  std::vector<std::string> expected = {
      "dx  piecewise_straight_wire",
      "(",
      "  coor_sys         : ref(cs),",
      "  nodes            : sequence",
      "    (",
      wire_node_line("-5.000000E-01", ZERO, "5.000000E-01"),
      wire_node_line("-5.000000E-02", ZERO, "5.000000E-01"),
      wire_node_line(ZERO, ZERO, "5.000000E-01"),
      wire_node_line("5.000000E-02", ZERO, "5.000000E-01"),
      wire_node_line("5.000000E-01", ZERO, "5.000000E-01"),
      "    ),",
      "  radius           :  1.000000E-03 m ",
      ")",
  };
  // The whole file is compared, so an extra or missing line fails as well as a wrong one.
  EXPECT_EQ(lines_of(dir.read("d.tor")), expected);
  EXPECT_FALSE(dir.exists("g.msh"));
}

// One run and the node lines expected from it. The text in what becomes part of the test's name,
// so it has to be unique and made of letters, digits or underscores.
struct NodeCase {
  const char* what;
  std::vector<std::string> answers;
  std::vector<std::string> x_nodes;
  std::vector<std::string> y_nodes;  // empty for one dipole
};

class BrenvikNodes : public ::testing::TestWithParam<NodeCase> {};

TEST_P(BrenvikNodes, DipoleNodes) {
  const NodeCase& c = GetParam();
  TempDir dir;
  RunResult r = replay(dir, c.answers);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string tor = dir.read("d.tor");
  EXPECT_EQ(wire_nodes(tor, 0), c.x_nodes);
  // For one dipole the expected list is empty, so this also shows that no second wire was written.
  EXPECT_EQ(wire_nodes(tor, 1), c.y_nodes);
}

// The small x values of the last case follow from its cosine: 0.5 * 1.2167964E-08 = 6.083982E-09
// at the tips and 0.05 times it, 6.083982E-10, at the middle nodes. The function at the end names
// each test after its what field.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrenvikNodes,
    ::testing::Values(
        // Tilted 30 degrees: the tips droop to h cos 30 = 0.4330127 and H - h sin 30 = 0.25,
        // the middle nodes stay at the feed height.
        NodeCase{"tilt30",
                 dipole_answers("30 0", "1"),
                 {wire_node_line("-4.330127E-01", ZERO, "2.500000E-01"), wire_node_line("-5.000000E-02", ZERO, "5.000000E-01"),
                  wire_node_line(ZERO, ZERO, "5.000000E-01"), wire_node_line("5.000000E-02", ZERO, "5.000000E-01"),
                  wire_node_line("4.330127E-01", ZERO, "2.500000E-01")},
                 {}},
        // Crossed with S = 0.1: feeds at H + 0.05 and H - 0.05, tips both at H; the
        // second dipole runs from -y to +y.
        NodeCase{"crossed",
                 dipole_answers("0 0", "2", "0.1"),
                 {wire_node_line("-5.000000E-01", ZERO, "5.000000E-01"), wire_node_line("-5.000000E-02", ZERO, "5.500000E-01"),
                  wire_node_line(ZERO, ZERO, "5.500000E-01"), wire_node_line("5.000000E-02", ZERO, "5.500000E-01"),
                  wire_node_line("5.000000E-01", ZERO, "5.000000E-01")},
                 {wire_node_line(ZERO, "-5.000000E-01", "5.000000E-01"), wire_node_line(ZERO, "-5.000000E-02", "4.500000E-01"),
                  wire_node_line(ZERO, ZERO, "4.500000E-01"), wire_node_line(ZERO, "5.000000E-02", "4.500000E-01"),
                  wire_node_line(ZERO, "5.000000E-01", "5.000000E-01")}},
        // P = 90: along the y-axis, node 1 at negative y; the 32-bit cosine of
        // 90 * 0.017453292 is 1.2167964E-08, which leaves its trace in x.
        NodeCase{"rotated90",
                 dipole_answers("0 90", "1"),
                 {wire_node_line("-6.083982E-09", "-5.000000E-01", "5.000000E-01"),
                  wire_node_line("-6.083982E-10", "-5.000000E-02", "5.000000E-01"), wire_node_line(ZERO, ZERO, "5.000000E-01"),
                  wire_node_line("6.083982E-10", "5.000000E-02", "5.000000E-01"),
                  wire_node_line("6.083982E-09", "5.000000E-01", "5.000000E-01")},
                 {}}),
    [](const ::testing::TestParamInfo<NodeCase>& test) { return std::string(test.param.what); });

TEST(BrenvikRun, ReplayTranscriptEchoesEveryAnswerAndReportsTheFeed) {
  TempDir dir;
  RunResult r = replay(dir, {"5", "d.tor", "0", "1", "0.001", "0.5", "0 0", "1", "2 2", "2", "no", "cs", "dx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Names are echoed padded with blanks to 40 characters. The text must not be longer than that,
  // because the unsigned subtraction would wrap.
  auto pad40 = [](const std::string& s) { return s + std::string(40 - s.size(), ' '); };
  // The first two answers come from the console and are not echoed, so their prompts share a line
  // with the units prompt. From there on each echo ends its line. An integer takes 12 columns, and
  // the pairs of reals are echoed side by side.
  std::vector<std::string> expected = {
      " GRASP MoM Dipole geometry file",
      " Enter 1 for file inputs  Enter file  Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m            5",
      " Enter TOR file addition output file " + pad40("d.tor"),
      " Ground plane: 0 none, 1 every element, 2 Large            0",
      " Enter Dipole length    1.000000    ",
      " Enter wire radius   1.0000000E-03",
      " Enter Dipole height over ground   0.5000000    ",
      " Enter Pole Tilt Angle toward Ground, Rotation from X-axis    0.000000       0.000000    ",
      " Enter number of Dipoles 1 single 2 Crossed            1",
      " Enter Ground plane Y-axis width, X-axis width along top    2.000000       2.000000    ",
      " Enter X-axis center width    2.000000    ",
      " Include circular cup? no                  ",
      " Wire Dipole",
      " Enter coordinate system name " + pad40("cs"),
      " Enter x-axis dipole object name " + pad40("dx"),
      " X-axis Dipole feed:  0.000000E+00 0.000000E+00 5.000000E-01 m ",
  };
  EXPECT_EQ(lines_of(r.out), expected);
  // The last line has to be ended as well, which is checked on the raw text.
  EXPECT_EQ(r.out.back(), '\n');
}

TEST(BrenvikRun, ConsoleModeFeedReportContinuesThePromptLine) {
  TempDir dir;
  // The leading 2 chooses answers from the console, so the answers follow in the same input and no
  // file is written for them. Two dipoles bring in the separation 0.1 and the name dy.
  RunResult r = run_in(dir, "brenvik",
                       "2\n5\nd.tor\n0\n1\n0.001\n0.5\n0 0\n2\n0.1\n2 2\n2\nno\ncs\ndx\ndy\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = lines_of(r.out);
  // Nothing is echoed: every prompt continues the line, and each feed report
  // continues the prompt that asked for its dipole's name.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], " GRASP MoM Dipole geometry file");
  const std::string tail = " Enter Feed Points Separation  Enter Ground plane Y-axis width, X-axis width along top "
                           " Enter X-axis center width  Include circular cup?  Wire Dipole";
  // Only the end of the long prompt line is compared; this check keeps the subtraction from
  // wrapping when the line is too short.
  ASSERT_GE(lines[1].size(), tail.size());
  EXPECT_EQ(lines[1].substr(lines[1].size() - tail.size()), tail);
  // The separation 0.1 is split about the height 0.5: the x-axis feed is at 0.5 + 0.05 = 0.55 and
  // the y-axis feed at 0.5 - 0.05 = 0.45.
  EXPECT_EQ(lines[2], " Enter coordinate system name  Enter x-axis dipole object name  X-axis Dipole feed: "
                      " 0.000000E+00 0.000000E+00 5.500000E-01 m ");
  EXPECT_EQ(lines[3], " Enter y-axis dipole object name  Y-axis Dipole feed: "
                      " 0.000000E+00 0.000000E+00 4.500000E-01 m ");
}

TEST(BrenvikRun, GroundPlaneUnderTheElementWritesTheMeshReference) {
  TempDir dir;
  // L = 1 tilted 60 degrees: the central square's side is cos 60 * 1 / 2 = 0.25, so
  // its grid step is 0.25 / 6.
  RunResult r = replay(dir, {"5", "d.tor", "1", "g.msh", "1", "0.001", "0.5", "60 0", "1", "2 2", "2", "no",
                             "cs", "gp", "dx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // After "no" the cup's size must not be asked, or the answer "cs" would be read as its numbers.
  EXPECT_EQ(r.out.find(" Enter cup diameter, height "), std::string::npos);
  std::vector<std::string> tor = lines_of(dir.read("d.tor"));
  ASSERT_GE(tor.size(), 6u);
  // Five lines of mesh reference come before the first dipole line. The object name gp is answered
  // between the coordinate system and the dipole name, a question this ground plane option adds.
  std::vector<std::string> head(tor.begin(), tor.begin() + 6);
  std::vector<std::string> expected = {
      "gp  tabulated_mesh",         "(", "  coor_sys         : ref(cs)", "  file_name        : g.msh", ")",
      "dx  piecewise_straight_wire",
  };
  EXPECT_EQ(head, expected);

  // The "no" to the cup gives the plate without cup.
  std::vector<std::string> mesh = lines_of(dir.read("g.msh"));
  // The exact line count pins the size of the mesh and also covers the indexing below.
  ASSERT_EQ(mesh.size(), 284u);
  EXPECT_EQ(mesh[3], " MoM Mesh Rectangular ground plane without Cup");
  // Six header lines and the two lines of node 1 come first, so node 2 starts at index 8. Its x is
  // one grid step: 0.25 / 6 = 0.041666668.
  EXPECT_EQ(mesh[8], "[node] 2");
  EXPECT_EQ(mesh[9], "  4.1666668E-02  0.0000000E+00  0.0000000E+00");
}

TEST(BrenvikRun, CupAnsweredYesAsksItsSize) {
  TempDir dir;
  // The blanks before yes must not hide the answer. The centre width 30 differs from the top width
  // 20, and the title below says Hexangular; the run with 2 for both widths is titled Rectangular.
  RunResult r = replay(dir, {"5", "d.tor", "1", "g.msh", "1", "0.001", "0.5", "0 0", "1", "50 20", "30", "  yes",
                             "10 2", "cs", "gp", "dx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The size is echoed and its line ended, which shows that "10 2" was read by the cup question
  // and not by a later one.
  EXPECT_NE(r.out.find(" Enter cup diameter, height    10.00000       2.000000    \n"), std::string::npos);
  std::vector<std::string> mesh = lines_of(dir.read("g.msh"));
  ASSERT_EQ(mesh.size(), 620u);
  EXPECT_EQ(mesh[3], " MoM Mesh Hexangular ground plane with Cup");
}

// Answers for ground plane option 2 with one dipole. The plate's size is the last question, after
// the dipole name, and no name for a mesh object is asked. The element plane's widths are still
// asked and are answered with zeros.
std::vector<std::string> large_plate(const std::string& units, const std::string& plate) {
  return {units, "d.tor", "2", "g.msh", "1", "0.001", "0.5", "0 0", "1", "0 0", "0", "no", "cs", "dx", plate};
}

// A plate of 2 by 1 metres has its corners at 1 and 0.5 from the centre, listed from the positive
// quadrant through negative x. 2000 by 1000 millimetres has to give the same printed digits.
TEST(BrenvikRun, LargePlateMetresAndMillimetresGiveTheSameMesh) {
  const std::vector<std::string> expected = {
      "[version]",
      "TICRA Mesh File, Version 1.0",
      "[title]",
      " MoM Mesh Ground Plane instead of each Array Element",
      "[region] 0",
      " 1.0  1.0  0.",
      "[node] 1",
      "  1.0000000E+00  5.0000000E-01  0.0000000E+00",
      "[node] 2",
      " -1.0000000E+00  5.0000000E-01  0.0000000E+00",
      "[node] 3",
      " -1.0000000E+00 -5.0000000E-01  0.0000000E+00",
      "[node] 4",
      "  1.0000000E+00 -5.0000000E-01  0.0000000E+00",
      "[patch]   1",
      " 4    0   0  0.0000  0.0000",
      "     1     2     3     4",
  };
  // The first pair spells out its type because the loop cannot deduce one from the bare braces of
  // the second.
  for (const auto& [units, plate] : {std::pair<std::string, std::string>{"5", "2 1"}, {"3", "2000 1000"}}) {
    SCOPED_TRACE(units);
    TempDir dir;
    RunResult r = replay(dir, large_plate(units, plate));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines_of(dir.read("g.msh")), expected);
    // The plate's size is never echoed: its prompt ends the transcript.
    EXPECT_EQ(lines_of(r.out).back(), " Enter large ground plane X-axis, Y-axis ");
    // No mesh reference with the large plate.
    EXPECT_EQ(lines_of(dir.read("d.tor")).front(), "dx  piecewise_straight_wire");
  }
}

// Every units code in a run: the large plate of 100 by 60 is converted to metres
// with that code's 32-bit factor (x = 100 * factor / 2 rounded at each step), and
// the TOR text carries the code's label.
TEST(BrenvikRun, EveryUnitFactorInARun) {
  // The corners are compared as printed, so a changed order of rounding shows up. For inches, y is
  // 60 * 0.0254 / 2 = 0.762 in exact arithmetic, but the 32-bit steps give 0.76199996. The label
  // is two characters wide, hence the blank after m.
  const struct {
    const char* code;
    const char* label;
    const char* corner;
  } cases[] = {
      {"1", "in", "  1.2700000E+00  7.6199996E-01  0.0000000E+00"},
      {"2", "ft", "  1.5240000E+01  9.1440001E+00  0.0000000E+00"},
      {"3", "mm", "  5.0000001E-02  3.0000001E-02  0.0000000E+00"},
      {"4", "cm", "  5.0000000E-01  2.9999998E-01  0.0000000E+00"},
      {"5", "m ", "  5.0000000E+01  3.0000000E+01  0.0000000E+00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    TempDir dir;
    RunResult r = replay(dir, large_plate(c.code, "100 60"));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto mesh = lines_of(dir.read("g.msh"));
    ASSERT_GE(mesh.size(), 8u);
    EXPECT_EQ(mesh[6], "[node] 1");
    EXPECT_EQ(mesh[7], c.corner);
    const auto tor = lines_of(dir.read("d.tor"));
    // The radius stays as typed, 0.001 for each code, and only its label changes; the conversion
    // to metres is seen in the mesh alone.
    EXPECT_NE(std::find(tor.begin(), tor.end(), "  radius           :  1.000000E-03 " + std::string(c.label)), tor.end());
  }
}

// A dipole count other than 1 or 2 builds one dipole, as 1 does, and asks no feed
// separation: the next answer is the ground-plane width.
TEST(BrenvikRun, DipoleCountOtherThanOneOrTwoBuildsOneDipole) {
  // Within this test the lambda hides the function of the same name; replay still uses the
  // function. The widths come right after the count, so a separation question would swallow "0 0"
  // and shift the answers that follow. Tilt 30 and rotation 45 give the nodes three varying
  // coordinates to compare.
  auto answers = [](const std::string& count) {
    return std::vector<std::string>{"5", "d.tor", "0", "0.5", "0.001", "0.25", "30 45", count, "0 0", "0", "no",
                                    "cs", "dx"};
  };
  TempDir one;
  RunResult single = replay(one, answers("1"));
  ASSERT_EQ(single.status, 0) << single.err;
  for (const char* count : {"0", "3", "-2"}) {
    SCOPED_TRACE(count);
    TempDir dir;
    RunResult r = replay(dir, answers(count));
    ASSERT_EQ(r.status, 0) << r.err;
    // The files are compared byte by byte with the run for count 1.
    EXPECT_EQ(dir.read("d.tor"), one.read("d.tor"));
    // The count is echoed in 12 columns, 11 blanks before "3" and 10 before "-2", and the next
    // prompt must be the width question.
    const std::string echo = " Enter number of Dipoles 1 single 2 Crossed " + std::string(12 - std::strlen(count), ' ') +
                             count + "\n Enter Ground plane Y-axis width, X-axis width along top ";
    EXPECT_NE(r.out.find(echo), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Separation"), std::string::npos);
  }
}

// This option asks for a mesh file and opens it, but writes neither kind of plate and no mesh
// reference. The answers hold no mesh object name for the same reason: "dx" follows "cs".
TEST(BrenvikRun, OptionThreeLeavesTheMeshFileEmpty) {
  TempDir dir;
  RunResult r = replay(dir, {"5", "d.tor", "3", "g.msh", "1", "0.001", "0.5", "0 0", "1", "2 2", "2", "no",
                             "cs", "dx"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Existence is asserted apart from the content, so that a file never created is not taken for an
  // empty one.
  ASSERT_TRUE(dir.exists("g.msh"));
  EXPECT_EQ(dir.read("g.msh"), "");
  EXPECT_EQ(lines_of(dir.read("d.tor")).front(), "dx  piecewise_straight_wire");
}

TEST(BrenvikRun, ExamplesReplay) {
  for (const char* name : {"none_single", "cup_single", "cup_crossed", "large_crossed"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string ans = read_file(source_dir() + "/examples/brenvik/" + name + ".ans");
    // An example that could not be read would otherwise show up only as a failed run.
    ASSERT_FALSE(ans.empty());
    dir.write(std::string(name) + ".ans", ans);
    RunResult r = run_in(dir, "brenvik", "1\n" + std::string(name) + ".ans\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Each example has to name its TOR output after itself. Only success and some output are
    // checked here, not the values.
    EXPECT_NE(dir.read(std::string(name) + ".tor"), "");
  }
}

}  // namespace
