// Whole runs of altrosk: the dipoles along the reflector's axes, the mesh reference
// that always opens the TOR file, the console transcript, and the stops.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"
#include "wires.h"

namespace {

// Joins the first `count` answers, one per line. A count of 0 gives an empty file, and a count
// beyond the list gives the whole list.
std::string answers(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count && k < lines.size(); ++k) text += lines[k] + "\n";
  return text;
}

// The console input only selects the answer file; everything else comes from a.ans. The folder
// belongs to the caller, who reads the output files from it after the run.
RunResult replay(const TempDir& dir, const std::vector<std::string>& lines) {
  dir.write("a.ans", answers(lines, lines.size()));
  return run_in(dir, "altrosk", "1\na.ans\n");
}

const std::string ZERO = "0.000000E+00";

// One dipole, L = 0.5, H = 0.25, before a plain 90-degree corner of 1 m plates.
const std::vector<std::string> SINGLE = {"5", "c.tor", "c.msh", "0.5", "0.001", "0.25", "0", "1",
                                         "1 1", "90", "0", "cs", "refl", "dx"};

// Compares the TOR file and the console transcript line for line, so any added, lost or reordered
// line fails. The wire tips lie at half the length, 0.25 to each side of the feed.
TEST(AltroskRun, SingleDipoleAndItsTranscript) {
  TempDir dir;
  RunResult r = replay(dir, SINGLE);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> expected_tor = {
      "refl  tabulated_mesh",
      "(",
      "  coor_sys         : ref(cs)",
      "  file_name        : c.msh",
      ")",
      "dx  piecewise_straight_wire",
      "(",
      "  coor_sys         : ref(cs),",
      "  nodes            : sequence",
      "    (",
      wire_node_line("-2.500000E-01", ZERO, "2.500000E-01"),
      wire_node_line("-2.500000E-02", ZERO, "2.500000E-01"),
      wire_node_line(ZERO, ZERO, "2.500000E-01"),
      wire_node_line("2.500000E-02", ZERO, "2.500000E-01"),
      wire_node_line("2.500000E-01", ZERO, "2.500000E-01"),
      "    ),",
      "  radius           :  1.000000E-03 m ",
      ")",
  };
  EXPECT_EQ(lines_of(dir.read("c.tor")), expected_tor);

  // Echoed names fill a field of 40 characters. The subtraction is unsigned, so a name passed in
  // may have at most 40.
  auto pad40 = [](const std::string& s) { return s + std::string(40 - s.size(), ' '); };
  std::vector<std::string> expected_out = {
      " GRASP MoM Corner Reflector geometry file",
      " Enter 1 for file inputs  Enter file  Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m            5",
      " Enter TOR file addition output file " + pad40("c.tor"),
      " Enter output mesh (*.msh) file for Corner Reflector " + pad40("c.msh"),
      " Enter Dipole length   0.5000000    ",
      " Enter wire radius   1.0000000E-03",
      " Enter Dipole height over vertex   0.2500000    ",
      " Enter Pole Tilt Angle toward Ground    0.000000    ",
      " Enter number of Dipoles 1 single 2 Crossed            1",
      " Enter Corner Reflector X-axis Height, Side plate Length    1.000000       1.000000    ",
      " Enter angle between plates    90.00000    ",
      " Enter center plate width    0.000000    ",
      " Wire Dipole",
      " Enter coordinate system name " + pad40("cs"),
      " Enter ground plane object name " + pad40("refl"),
      " Enter x-axis dipole object name " + pad40("dx"),
      " X-axis Dipole feed:  0.000000E+00 0.000000E+00 2.500000E-01 m ",
  };
  EXPECT_EQ(lines_of(r.out), expected_out);

  // The reflector: two side plates meeting on the x-axis, free edges at
  // y = +-sin 45 and z = cos 45.
  std::vector<std::string> mesh = lines_of(dir.read("c.msh"));
  // The last term is three lines for each patch: two side plates give 6 here, and the centre plate
  // of the crossed test makes it 9.
  ASSERT_EQ(mesh.size(), 6u + 16u + 6u);
  EXPECT_EQ(mesh[3], " MoM Mesh Corner Reflector");
  EXPECT_EQ(mesh[14], "[node] 5");
  // Half the 1 m height along x, then sin 45 and cos 45. The last digit is 7 and not 8 because the
  // value is the nearest 32-bit number, about 0.70710677.
  EXPECT_EQ(mesh[15], " -5.0000000E-01  7.0710677E-01  7.0710677E-01");
}

// A dipole count other than 1 or 2 builds one dipole, as 1 does, and asks no feed
// separation: the next answer is the reflector's size.
TEST(AltroskRun, DipoleCountOtherThanOneOrTwoBuildsOneDipole) {
  // The reference run keeps its own folder for the whole test, since each pass of the loop
  // compares its files with those in it.
  TempDir one;
  RunResult single = replay(one, SINGLE);
  ASSERT_EQ(single.status, 0) << single.err;
  for (const std::string count : {"0", "3", "-2"}) {
    SCOPED_TRACE(count);
    std::vector<std::string> lines = SINGLE;
    // Answer 7 of SINGLE is the dipole count; all other answers stay the same, so equal files show
    // that only the count's meaning is at work.
    lines[7] = count;
    TempDir dir;
    RunResult r = replay(dir, lines);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("c.tor"), one.read("c.tor"));
    EXPECT_EQ(dir.read("c.msh"), one.read("c.msh"));
    // The count is echoed right-aligned in 12 columns, so "3" has 11 blanks before it and "-2" has
    // 10. The reflector prompt follows directly on the next line, which leaves no room for a
    // separation question.
    const std::string echo = " Enter number of Dipoles 1 single 2 Crossed " + std::string(12 - count.size(), ' ') + count +
                             "\n Enter Corner Reflector X-axis Height, Side plate Length ";
    EXPECT_NE(r.out.find(echo), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Separation"), std::string::npos);
  }
}

// A count of 2 adds two answers to the list of SINGLE: the feed separation right after the count,
// and the y-axis dipole's name at the end.
TEST(AltroskRun, CrossedTiltedDipoles) {
  // S = 0.02: feeds at H + 0.01 and H - 0.01; T = 30 puts every tip at
  // h cos 30 = 0.2165063 from the feed and at H - h sin 30 = 0.125.
  std::vector<std::string> a = {"5", "c.tor", "c.msh", "0.5", "0.001", "0.25", "30", "2", "0.02",
                                "1 1", "90", "0.4", "cs", "refl", "dx", "dy"};
  TempDir dir;
  RunResult r = replay(dir, a);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string tor = dir.read("c.tor");
  // The feed nodes sit at 0.26 for the x dipole and 0.24 for the y dipole, but the tips of both
  // are at 0.125: the drop is taken from H = 0.25, not from each feed.
  std::vector<std::string> x = {wire_node_line("-2.165063E-01", ZERO, "1.250000E-01"), wire_node_line("-2.500000E-02", ZERO, "2.600000E-01"),
                                wire_node_line(ZERO, ZERO, "2.600000E-01"), wire_node_line("2.500000E-02", ZERO, "2.600000E-01"),
                                wire_node_line("2.165063E-01", ZERO, "1.250000E-01")};
  std::vector<std::string> y = {wire_node_line(ZERO, "-2.165063E-01", "1.250000E-01"), wire_node_line(ZERO, "-2.500000E-02", "2.400000E-01"),
                                wire_node_line(ZERO, ZERO, "2.400000E-01"), wire_node_line(ZERO, "2.500000E-02", "2.400000E-01"),
                                wire_node_line(ZERO, "2.165063E-01", "1.250000E-01")};
  // The x-axis dipole is the first wire in the TOR file, the y-axis dipole the second.
  EXPECT_EQ(wire_nodes(tor, 0), x);
  EXPECT_EQ(wire_nodes(tor, 1), y);
  EXPECT_NE(r.out.find("\n Y-axis Dipole feed:  0.000000E+00 0.000000E+00 2.400000E-01 m \n"), std::string::npos);
  // A centre plate: three patches.
  EXPECT_EQ(lines_of(dir.read("c.msh")).size(), 6u + 16u + 9u);
}

// The mesh file is in metres whatever the unit, so 1000 mm must give the same text as 1 m. Only
// the reflector answers are scaled; the dipole keeps its numbers, which do not enter the mesh.
TEST(AltroskRun, ReflectorInMillimetresGivesTheSameMesh) {
  TempDir metres, millimetres;
  std::vector<std::string> m = SINGLE, mm = SINGLE;
  m[8] = "1 1";
  m[10] = "0.4";
  mm[0] = "3";
  mm[8] = "1000 1000";
  mm[10] = "400";
  // Both runs must succeed first, as two missing or empty meshes would also compare equal.
  ASSERT_EQ(replay(metres, m).status, 0);
  ASSERT_EQ(replay(millimetres, mm).status, 0);
  EXPECT_EQ(metres.read("c.msh"), millimetres.read("c.msh"));
  // Unlike the mesh, the TOR file keeps the unit of the answers.
  EXPECT_NE(millimetres.read("c.tor").find(" mm),"), std::string::npos);
}

// Each example has to name its mesh file after itself, since the test looks for the output under
// the example's name.
TEST(AltroskRun, ExamplesReplay) {
  for (const char* name : {"single", "crossed"}) {
    SCOPED_TRACE(name);
    TempDir dir;
    std::string ans = read_file(source_dir() + "/examples/altrosk/" + name + ".ans");
    ASSERT_FALSE(ans.empty());
    dir.write(std::string(name) + ".ans", ans);
    RunResult r = run_in(dir, "altrosk", "1\n" + std::string(name) + ".ans\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(dir.read(std::string(name) + ".msh"), "");
  }
}

// In the order asked for two crossed dipoles, matching the answer list of the next test entry by
// entry. Each prompt has exactly one blank at either end, which that test relies on when it cuts
// out the question.
const std::vector<std::string> PROMPTS = {
    " Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ",
    " Enter TOR file addition output file ",
    " Enter output mesh (*.msh) file for Corner Reflector ",
    " Enter Dipole length ",
    " Enter wire radius ",
    " Enter Dipole height over vertex ",
    " Enter Pole Tilt Angle toward Ground ",
    " Enter number of Dipoles 1 single 2 Crossed ",
    " Enter Feed Points Separation ",
    " Enter Corner Reflector X-axis Height, Side plate Length ",
    " Enter angle between plates ",
    " Enter center plate width ",
    " Enter coordinate system name ",
    " Enter ground plane object name ",
    " Enter x-axis dipole object name ",
    " Enter y-axis dipole object name ",
};

// Cuts the answer file off after k answers, so that question k is the first without one, and
// checks how far the run got by then.
TEST(AltroskFailure, AnswerFileRunningOutAtEachQuestion) {
  // The dipole count must be 2 here, or the separation and the y-axis name would never be asked.
  const std::vector<std::string> all = {"5", "c.tor", "c.msh", "0.5", "0.001", "0.25", "0", "2", "0.02",
                                        "1 1", "90", "0", "cs", "refl", "dx", "dy"};
  ASSERT_EQ(all.size(), PROMPTS.size());
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(PROMPTS[k]);
    TempDir dir;
    dir.write("a.ans", answers(all, k));
    RunResult r = run_in(dir, "altrosk", "1\na.ans\n");
    EXPECT_EQ(r.status, 1);
    // The file holds k lines; the question is the prompt without its blanks.
    const std::string question = PROMPTS[k].substr(1, PROMPTS[k].size() - 2);
    EXPECT_EQ(r.err, "altrosk: error: end-of-file during read, unit 50, file a.ans, line " + std::to_string(k + 1) +
                         " (answer to \"" + question + "\")\n");
    // The unanswered prompt is the last thing on the console. Only the end of the line is
    // compared, because the units prompt shares its line with the earlier ones.
    std::string last = lines_of(r.out).back();
    ASSERT_GE(last.size(), PROMPTS[k].size());
    EXPECT_EQ(last.substr(last.size() - PROMPTS[k].size()), PROMPTS[k]);
    // The TOR file is opened as soon as its name, the second answer, has been read.
    EXPECT_EQ(dir.exists("c.tor"), k >= 2);
    // The mesh is complete before the first naming question.
    if (k >= 12) {
      EXPECT_EQ(lines_of(dir.read("c.msh")).size(), 6u + 16u + 6u);
    }
    // The mesh reference needs both the coordinate system name and the ground plane name, answers
    // 12 and 13. Searching backwards from position 0 tests that the file begins with this line.
    if (k >= 14) {
      EXPECT_EQ(dir.read("c.tor").rfind("refl  tabulated_mesh\n", 0), 0u);
    }
  }
}

TEST(AltroskFailure, BadUnitsMalformedAnswerAndMissingFolder) {
  {
    std::vector<std::string> a = SINGLE;
    // Unit codes run from 1 to 5. The refusal comes before the TOR file name is asked, so no file
    // may exist.
    a[0] = "7";
    TempDir dir;
    RunResult r = replay(dir, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("altrosk: error: ", 0), 0u);
    EXPECT_EQ(lines_of(r.err).size(), 1u);
    EXPECT_FALSE(dir.exists("c.tor"));
  }
  {
    std::vector<std::string> a = SINGLE;
    a[9] = "ninety";
    TempDir dir;
    RunResult r = replay(dir, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "altrosk: error: list-directed I/O syntax error, unit 50, file a.ans, line 10 (answer to \"Enter "
              "angle between plates\")\n");
    // The reflector still lacks answers at this point, so nothing may have been written to the
    // mesh.
    EXPECT_EQ(dir.read("c.msh"), "");
  }
  {
    std::vector<std::string> a = SINGLE;
    // The folder does not exist, so opening the mesh file fails. The TOR file was opened one
    // question earlier and therefore remains.
    a[2] = "nowhere/c.msh";
    TempDir dir;
    RunResult r = replay(dir, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "altrosk: error: open failure, unit 40, file nowhere/c.msh\n");
    EXPECT_TRUE(dir.exists("c.tor"));
  }
}

}  // namespace
