// Whole runs of sundrel: the helix points of every section, the trace lines, the
// summary, the TOR objects and the five-column patch node lines of the mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "run.h"

namespace {

// The answers of one run; the defaults are those of
// examples/sundrel/helix_rh_taper_nocup.ans (D = 2, Lp = 1, N0 = 0.5, K0 = 2,
// alpha0 = 45, N = 3, Np = 8, alpha = 45, s = 1, T = 50, Nt = 1), in metres, on a 6
// by 6 rectangular plate without cup.
struct Helix {
  std::string units = "5";
  std::string D = "2", a = "0.01", Lp = "1";
  std::string turns = "3 8";        // N, Np
  std::string alpha0 = "45";
  std::string initial = "0.5 2";    // N0, K0
  std::string pitch = "45 1";       // alpha, s
  std::string taper = "50 1";       // T, Nt
  std::string plate = "6 6";
  std::string centre = "6";
  std::string cup = "no";
  std::string cup_size;             // written only when not empty
  std::string cs = "cs";

  std::string answers() const {
    std::string text = units + "\nh.tor\nh.msh\n" + D + "\n" + a + "\n" + Lp + "\n" + turns + "\n" +
                       alpha0 + "\n" + initial + "\n" + pitch + "\n" + taper + "\n" + plate + "\n" +
                       centre + "\n" + cup + "\n";
    if (!cup_size.empty()) text += cup_size + "\n";
    return text + cs + "\nground\nfeed\nhelix\n";
  }
};

struct Outcome {
  RunResult result;
  std::vector<std::string> out, tor, mesh;
};

Outcome replay(const Helix& h) {
  TempDir dir;
  dir.write("h.ans", h.answers());
  Outcome run;
  run.result = run_in(dir, "sundrel", "1\nh.ans\n");
  run.out = lines_of(run.result.out);
  run.tor = lines_of(dir.read("h.tor"));
  run.mesh = lines_of(dir.read("h.msh"));
  return run;
}

// One point trace line: "  <label>" then x (15 columns), the index (I12), y (15).
struct Trace {
  std::string label;
  std::string line;
  float x = 0, y = 0;
  int index = 0;
};

std::vector<Trace> traces(const std::vector<std::string>& out) {
  static const char* labels[] = {"15 x:", "5 x:", "f t x:", "6 x:", "f e x:"};
  std::vector<Trace> found;
  for (const std::string& line : out) {
    for (const char* label : labels) {
      const std::string head = std::string("  ") + label;
      if (line.compare(0, head.size(), head) != 0) continue;
      EXPECT_EQ(line.size(), head.size() + 42) << line;
      Trace t;
      t.label = label;
      t.line = line;
      t.x = std::stof(line.substr(head.size(), 15));
      t.index = std::stoi(line.substr(head.size() + 15, 12));
      t.y = std::stof(line.substr(head.size() + 27, 15));
      found.push_back(t);
    }
  }
  return found;
}

int count_label(const std::vector<Trace>& ts, const std::string& label) {
  int n = 0;
  for (const Trace& t : ts) n += t.label == label;
  return n;
}

int count_lines(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& l : lines) n += l == text;
  return n;
}

// The node lines of the helix curved_wire (all node lines after its header).
std::vector<std::string> helix_nodes(const std::vector<std::string>& tor) {
  std::vector<std::string> nodes;
  bool in_helix = false;
  for (const std::string& l : tor) {
    if (l == "helix  curved_wire") in_helix = true;
    if (in_helix && l.rfind("     struct(x:", 0) == 0) nodes.push_back(l);
  }
  return nodes;
}

TEST(SundrelRun, WorkedExampleConsole) {
  Outcome run = replay(Helix{});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.err, "");
  const std::vector<std::string>& out = run.out;
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], " GRASP MoM Helix geometry file");
  EXPECT_EQ(out[1],
            " Enter 1 for file inputs  Enter file  Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m "
            "           5");
  EXPECT_EQ(count_lines(out, " Enter number of turns, Model pts. per turn    3.000000               8"), 1);
  EXPECT_EQ(count_lines(out, " Enter final turn taper (%), number of turns    50.00000       1.000000    "), 1);
  EXPECT_EQ(count_lines(out, " Include circular cup? no                  "), 1);
  EXPECT_EQ(count_lines(out, " Wire Helix"), 1);
  EXPECT_EQ(count_lines(out, " Enter coordinate system name cs" + std::string(38, ' ')), 1);

  const std::vector<Trace> ts = traces(out);
  ASSERT_EQ(ts.size(), 30u);
  EXPECT_EQ(count_label(ts, "15 x:"), 2);
  EXPECT_EQ(count_label(ts, "5 x:"), 12);
  EXPECT_EQ(count_label(ts, "6 x:"), 16);
  for (std::size_t i = 0; i < ts.size(); ++i) EXPECT_EQ(ts[i].index, static_cast<int>(i) + 2);
  // Point 3 at (-1, 0), point 15 at (1, 0), point 31 at (0.5, 0).
  // y is the sine of the 32-bit pi, not 0.
  EXPECT_EQ(ts[1].line, "  15 x:  -1.000000               3 -8.7422777E-08");
  EXPECT_EQ(ts[13].line.substr(0, 6 + 15 + 12), "  5 x:   1.000000              15");
  EXPECT_EQ(ts[29].line.substr(0, 6 + 15 + 12), "  6 x:  0.5000000              31");

  EXPECT_EQ(count_lines(out, "  tfac:  0.5000000    "), 1);
  // The tfac line comes after the last main point and before the first taper point.
  // 19 dialogue lines, 30 trace lines, the tfac line, the summary and the last prompt.
  ASSERT_EQ(out.size(), 19u + 30u + 1u + 2u);
  EXPECT_EQ(out[19 + 14], "  tfac:  0.5000000    ");
  EXPECT_EQ(out[out.size() - 2], " Helix length:    18.181 Lines in Curve Object:  39");
  EXPECT_EQ(out.back(), " Enter object name for helix curved wire helix" + std::string(35, ' '));
}

TEST(SundrelRun, WorkedExampleTorFile) {
  Outcome run = replay(Helix{});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<std::string> head = {
      "ground  tabulated_mesh",
      "(",
      "  coor_sys         : ref(cs)",
      "  file_name        : h.msh",
      ")",
      "feed  piecewise_straight_wire",
      "(",
      "  coor_sys         : ref(cs),",
      "  nodes            : sequence",
      "    (",
      "     struct(x:  1.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),",
      "     struct(x:  1.000000E+00 m , y:  0.000000E+00 m , z:  1.000000E+00 m ),",
      "    ),",
      "  radius           :  1.000000E-02 m ",
      ")",
      "helix  curved_wire",
      "(",
      "  coor_sys         : ref(cs),",
      "  nodes            : sequence",
      "    (",
  };
  ASSERT_EQ(run.tor.size(), head.size() + 31 + 4);
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(run.tor[i], head[i]) << i;
  const std::vector<std::string> tail(run.tor.end() - 4, run.tor.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"    )", ")", " ", ""}));

  const std::vector<std::string> nodes = helix_nodes(run.tor);
  ASSERT_EQ(nodes.size(), 31u);
  EXPECT_EQ(nodes[0],
            "     struct(x:  1.000000E+00 m , y:  0.000000E+00 m , z:  1.000000E+00 m , radius:  "
            "1.000000E-02 m ),");
  // Near (-1, 0, 1 + pi), (1, 0, 1 + 4 pi) and, after the taper whose 16 diameters
  // 2 (1 - 0.5 k / 16) sum to 23.5, each step pi Dk / 16 high, (0.5, 0, 1 + 4 pi +
  // pi 23.5 / 16).  The digits come from a separate calculation in double precision
  // that rounds to 32 bits where the rules round (tests/support/reference.py helix).
  EXPECT_EQ(nodes[2],
            "     struct(x: -1.000000E+00 m , y: -8.742278E-08 m , z:  4.141593E+00 m , radius:  1.000000E-02 m ),");
  EXPECT_EQ(nodes[14],
            "     struct(x:  1.000000E+00 m , y:  3.496911E-07 m , z:  1.356637E+01 m , radius:  1.000000E-02 m ),");
  EXPECT_EQ(nodes[30],
            "     struct(x:  5.000000E-01 m , y:  2.384976E-08 m , z:  1.818059E+01 m , radius:  1.000000E-02 m ),");
  for (const std::string& n : nodes) EXPECT_NE(n.find("radius:  1.000000E-02 m ),"), std::string::npos);
}

// Counts the patch records of a mesh and checks that each node line (16 nodes of
// five columns) is 80 characters long.
int patches_with_80_column_nodes(const std::vector<std::string>& mesh) {
  int patches = 0;
  for (std::size_t i = 0; i + 2 < mesh.size(); ++i) {
    if (mesh[i].rfind("[patch]", 0) != 0) continue;
    ++patches;
    EXPECT_EQ(mesh[i + 2].size(), 80u) << mesh[i];
  }
  return patches;
}

TEST(SundrelRun, MeshHasFiveColumnNodeFields) {
  Outcome run = replay(Helix{});
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.mesh.size(), 284u);
  EXPECT_EQ(run.mesh[3], " MoM Mesh Rectangular ground plane without Cup");
  EXPECT_EQ(patches_with_80_column_nodes(run.mesh), 12);
  EXPECT_EQ(count_lines(run.mesh, "    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15   16"), 1);
}

TEST(SundrelRun, CupMeshHasFiveColumnNodeFields) {
  Helix h;
  h.cup = "yes";
  h.cup_size = "4 1";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.mesh.size(), 620u);
  EXPECT_EQ(run.mesh[3], " MoM Mesh Rectangular ground plane with Cup");
  EXPECT_EQ(patches_with_80_column_nodes(run.mesh), 28);
  EXPECT_EQ(run.mesh.back(), "  115  257  258  259  118  260  261  262  121  263  264  265   52  194  195  196");
  EXPECT_EQ(count_lines(run.out, " Enter cup diameter, height    4.000000       1.000000    "), 1);
}

TEST(SundrelRun, UndecidedCupAnswerSkipsCupQuestion) {
  Helix h;
  h.cup = "ok";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.mesh.size(), 284u);
  EXPECT_EQ(helix_nodes(run.tor).size(), 31u);
}

// The left-hand helix is the mirror image in the x-z plane: same x and z, opposite y.
std::string negate_field(const std::string& field) {
  if (field.find_first_not_of(" 0.E+-") == std::string::npos) return field;  // zero
  if (field[1] == '-') return " " + std::string(" ") + field.substr(2);
  return " -" + field.substr(2);
}

TEST(SundrelRun, LeftHandIsMirrorImage) {
  Helix right;
  Helix left;
  left.pitch = "45 2";
  Outcome r = replay(right);
  Outcome l = replay(left);
  ASSERT_EQ(r.result.status, 0) << r.result.err;
  ASSERT_EQ(l.result.status, 0) << l.result.err;
  const std::vector<std::string> rn = helix_nodes(r.tor);
  const std::vector<std::string> ln = helix_nodes(l.tor);
  ASSERT_EQ(rn.size(), 31u);
  ASSERT_EQ(ln.size(), rn.size());
  const std::size_t y_at = std::string("     struct(x:  1.000000E+00 m , y:").size();
  for (std::size_t i = 0; i < rn.size(); ++i) {
    std::string mirrored = rn[i];
    mirrored.replace(y_at, 14, negate_field(rn[i].substr(y_at, 14)));
    EXPECT_EQ(ln[i], mirrored) << i;
  }
  const std::vector<Trace> rt = traces(r.out);
  const std::vector<Trace> lt = traces(l.out);
  ASSERT_EQ(lt.size(), rt.size());
  for (std::size_t i = 0; i < rt.size(); ++i) {
    EXPECT_EQ(lt[i].line.substr(0, lt[i].line.size() - 15), rt[i].line.substr(0, rt[i].line.size() - 15));
    EXPECT_EQ(lt[i].y, -rt[i].y);
  }
  // Probe, mesh and everything before the helix are the same.
  EXPECT_EQ(std::vector<std::string>(l.tor.begin(), l.tor.begin() + 20),
            std::vector<std::string>(r.tor.begin(), r.tor.begin() + 20));
  EXPECT_EQ(l.mesh, r.mesh);
}

// Point counts per section for answers on the edges of each section.
struct Sections {
  const char* what;
  std::string turns, initial, taper;
  int initial_pts, main_pts, main_left, taper_pts, taper_left;
};

void PrintTo(const Sections& s, std::ostream* os) { *os << s.what; }

class SundrelSections : public ::testing::TestWithParam<Sections> {};

TEST_P(SundrelSections, PointsOfEachSection) {
  const Sections& c = GetParam();
  Helix h;
  h.turns = c.turns;
  h.initial = c.initial;
  h.taper = c.taper;
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<Trace> ts = traces(run.out);
  EXPECT_EQ(count_label(ts, "15 x:"), c.initial_pts);
  EXPECT_EQ(count_label(ts, "5 x:"), c.main_pts);
  EXPECT_EQ(count_label(ts, "f t x:"), c.main_left);
  EXPECT_EQ(count_label(ts, "6 x:"), c.taper_pts);
  EXPECT_EQ(count_label(ts, "f e x:"), c.taper_left);
  const int np = 1 + c.initial_pts + c.main_pts + c.main_left + c.taper_pts + c.taper_left;
  ASSERT_EQ(ts.size(), static_cast<std::size_t>(np - 1));
  // The sections follow one another, indices 2 to NP in order.
  static const std::map<std::string, int> section = {
      {"15 x:", 0}, {"5 x:", 1}, {"f t x:", 2}, {"6 x:", 3}, {"f e x:", 4}};
  for (std::size_t i = 0; i < ts.size(); ++i) {
    EXPECT_EQ(ts[i].index, static_cast<int>(i) + 2);
    if (i > 0) {
      EXPECT_LE(section.at(ts[i - 1].label), section.at(ts[i].label));
      // A right-hand helix never turns back (clockwise) from point to point: each
      // section goes on from where the one before ended (initial points of no
      // turns climb at one place).
      const double x0 = static_cast<double>(ts[i - 1].x), y0 = static_cast<double>(ts[i - 1].y);
      const double x1 = static_cast<double>(ts[i].x), y1 = static_cast<double>(ts[i].y);
      const double cross = x0 * y1 - y0 * x1;
      EXPECT_GE(cross, 0.0) << "from point " << ts[i - 1].index << " (" << ts[i - 1].line << ") to point "
                            << ts[i].index << " (" << ts[i].line << ")";
    }
  }
  const bool taper = c.taper_pts + c.taper_left > 0;
  EXPECT_EQ(count_lines(run.out, "  tfac:  0.5000000    "), taper ? 1 : 0);
  EXPECT_EQ(helix_nodes(run.tor).size(), static_cast<std::size_t>(np));
  ASSERT_GE(run.out.size(), 2u);
  const std::string lines = " Lines in Curve Object:";
  const std::string& summary = run.out[run.out.size() - 2];
  ASSERT_EQ(summary.size(), 15u + 9 + lines.size() + 4);
  EXPECT_EQ(std::stoi(summary.substr(summary.size() - 4)), np + 8);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, SundrelSections,
    ::testing::Values(
        Sections{"worked_example", "3 8", "0.5 2", "50 1", 2, 12, 0, 16, 0},
        Sections{"no_initial_turns", "3 8", "0 3", "50 1", 3, 16, 0, 16, 0},
        Sections{"no_taper", "3 8", "0.5 2", "50 0", 2, 20, 0, 0, 0},
        // N = N0 + Nt: trunc(0.0099999998 Np) points.
        Sections{"zero_turn_main_np8", "1.5 8", "0.5 2", "50 1", 2, 0, 0, 16, 0},
        Sections{"zero_turn_main_np100", "1.5 100", "0.5 2", "50 1", 2, 0, 0, 200, 0},
        Sections{"zero_turn_main_np150", "1.5 150", "0.5 2", "50 1", 2, 1, 0, 300, 0},
        Sections{"m22_no_leftover", "3.25 8", "0.5 2", "50 0", 2, 22, 0, 0, 0},
        Sections{"m22_leftover", "3.3 8", "0.5 2", "50 0", 2, 22, 1, 0, 0},
        Sections{"taper_leftover", "2.8 8", "0.5 2", "50 0.3", 2, 16, 0, 4, 1},
        // trunc((0.1 + 0.01) * 16) = 1 taper point, then 0.0375 of a turn.
        Sections{"one_taper_point_leftover", "2.6 8", "0.5 2", "50 0.1", 2, 16, 0, 1, 1},
        // Np answered 2 is raised to 4: 12 main turns of 4 points.
        Sections{"np_raised_to_4", "12.5 2", "0.5 2", "50 0", 2, 48, 0, 0, 0},
        // 1 + 2 + 498 = 501 points: the fullest helix the point list holds.
        Sections{"full_point_list", "62.75 8", "0.5 2", "50 0", 2, 498, 0, 0, 0}),
    [](const ::testing::TestParamInfo<Sections>& test) { return std::string(test.param.what); });

// Fewer than 4 points per turn (also 0 or a negative count) are raised to 4 right
// after the echo: files, traces and summary are those of 4, the echo shows the
// answer.
TEST(SundrelRun, FewerThanFourPointsPerTurnAreRaisedToFour) {
  Helix four;
  four.turns = "3 4";
  const Outcome reference = replay(four);
  ASSERT_EQ(reference.result.status, 0) << reference.result.err;
  for (const std::string np : {"3", "2", "1", "0", "-5"}) {
    SCOPED_TRACE(np);
    Helix h;
    h.turns = "3 " + np;
    const Outcome run = replay(h);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    EXPECT_EQ(run.tor, reference.tor);
    EXPECT_EQ(run.mesh, reference.mesh);
    const std::string echo = " Enter number of turns, Model pts. per turn    3.000000    " +
                             std::string(12 - np.size(), ' ') + np;
    EXPECT_EQ(count_lines(run.out, echo), 1);
    ASSERT_EQ(run.out.size(), reference.out.size());
    for (std::size_t i = 0; i < run.out.size(); ++i) {
      if (run.out[i].rfind(" Enter number of turns", 0) != 0) {
        EXPECT_EQ(run.out[i], reference.out[i]) << i;
      }
    }
  }
}

TEST(SundrelRun, InitialSectionWithoutTurnsStaysAtProbeTop) {
  Helix h;
  h.initial = "0 3";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<Trace> ts = traces(run.out);
  ASSERT_GE(ts.size(), 3u);
  EXPECT_EQ(ts[0].line, "  15 x:   1.000000               2   0.000000    ");
  EXPECT_EQ(ts[1].line, "  15 x:   1.000000               3   0.000000    ");
  EXPECT_EQ(ts[2].line, "  15 x:   1.000000               4   0.000000    ");
  const std::vector<std::string> nodes = helix_nodes(run.tor);
  ASSERT_EQ(nodes.size(), 36u);
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(nodes[i], nodes[0]);
}

TEST(SundrelRun, NoTaperEndsWithMainSection) {
  Helix h;
  h.taper = "50 0";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<std::string> nodes = helix_nodes(run.tor);
  ASSERT_EQ(nodes.size(), 23u);
  // 20 main points of a quarter turn each after point 3 at angle pi: six half turns.
  EXPECT_EQ(nodes.back(), "     struct(x:  1.000000E+00 m , y:  4.769952E-08 m , z:  1.984956E+01 m , radius:  1.000000E-02 m ),");
  ASSERT_GE(run.out.size(), 2u);
  EXPECT_EQ(run.out[run.out.size() - 2], " Helix length:    19.850 Lines in Curve Object:  31");
}

TEST(SundrelRun, ZeroTurnMainSectionWithNp150HasOnePoint) {
  Helix h;
  h.turns = "1.5 150";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<std::string> nodes = helix_nodes(run.tor);
  ASSERT_EQ(nodes.size(), 304u);
  // One step of 2 pi / 150 after point 3 (angle pi), dz = pi D / 150.
  EXPECT_EQ(nodes[3], "     struct(x: -9.991228E-01 m , y: -4.187584E-02 m , z:  4.183481E+00 m , radius:  1.000000E-02 m ),");
}

TEST(SundrelRun, MainLeftoverPointWindsTheRemainingTurn) {
  Helix h;
  h.turns = "3.3 8";
  h.taper = "50 0";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<std::string> nodes = helix_nodes(run.tor);
  ASSERT_EQ(nodes.size(), 26u);
  // Point 25 at angle pi + 22 pi / 4 = 6.5 pi; 0.05 turn more is 6.6 pi.
  EXPECT_EQ(nodes[24], "     struct(x: -6.874574E-07 m , y:  1.000000E+00 m , z:  2.142035E+01 m , radius:  1.000000E-02 m ),");
  EXPECT_EQ(nodes[25], "     struct(x: -3.090178E-01 m , y:  9.510562E-01 m , z:  2.173451E+01 m , radius:  1.000000E-02 m ),");
}

TEST(SundrelRun, TaperLeftoverPointAtFinalDiameter) {
  Helix h;
  h.turns = "2.8 8";
  h.taper = "50 0.3";
  Outcome run = replay(h);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  const std::vector<std::string> nodes = helix_nodes(run.tor);
  ASSERT_EQ(nodes.size(), 24u);
  // Main ends at angle 5 pi, height 1 + 5 pi; four taper steps of 1/16 turn with
  // diameters 2 (1 - k / 9.6) (sum 2 (4 - 10 / 9.6)), then 0.05 turn at diameter 1.
  EXPECT_EQ(nodes[22], "     struct(x:  7.672527E-07 m , y: -5.833334E-01 m , z:  1.786970E+01 m , radius:  1.000000E-02 m ),");
  EXPECT_EQ(nodes[23], "     struct(x:  1.545092E-01 m , y: -4.755280E-01 m , z:  1.802678E+01 m , radius:  1.000000E-02 m ),");
}

TEST(SundrelRun, ConsoleModeEchoesNothingAndTracesFollowThePrompt) {
  TempDir dir;
  std::string console = "2\n" + Helix{}.answers();
  RunResult r = run_in(dir, "sundrel", console);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> out = lines_of(r.out);
  EXPECT_EQ(out.front(), " GRASP MoM Helix geometry file");
  // Every prompt continues the line of the one before; the first trace line too.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out[1].rfind(" Enter 1 for file inputs  Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m  Enter TOR", 0), 0u);
  EXPECT_NE(out[1].find(" Enter Helix diameter  Enter wire radius  Enter vertical"), std::string::npos);
  EXPECT_EQ(out[1].substr(out[1].size() - 34), " Include circular cup?  Wire Helix");
  EXPECT_EQ(out[2].rfind(" Enter coordinate system name  Enter ground plane object name  Enter feed probe "
                         "object name   15 x:", 0),
            0u);
  EXPECT_EQ(traces(out).size(), 29u);  // the first one shares the prompt line
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], " Helix length:    18.181 Lines in Curve Object:  39");
  EXPECT_EQ(out.back(), " Enter object name for helix curved wire ");
  EXPECT_EQ(r.out.back(), '\n');
  EXPECT_EQ(helix_nodes(lines_of(dir.read("h.tor"))).size(), 31u);
}

TEST(SundrelRun, ExamplesReplay) {
  struct Example {
    const char* name;
    std::size_t mesh_lines;
    const char* summary;
  };
  // Points: 1 + 6 + 96 + 48; 1 + 4 + 124 + 1; 1 + 5 + 60 + 1 + 6 + 1; 1 + 2 + 12 + 16.
  const Example examples[] = {
      {"helix_rh_taper_cup", 620, " Lines in Curve Object: 159"},
      {"helix_lh_plain", 284, " Lines in Curve Object: 138"},
      {"helix_lh_taper_cup", 620, " Lines in Curve Object:  82"},
      {"helix_rh_taper_nocup", 284, " Lines in Curve Object:  39"},
  };
  for (const Example& e : examples) {
    TempDir dir;
    const std::string name = e.name;
    dir.write(name + ".ans", read_file(source_dir() + "/examples/sundrel/" + name + ".ans"));
    RunResult r = run_in(dir, "sundrel", "1\n" + name + ".ans\n");
    ASSERT_EQ(r.status, 0) << name << r.err;
    EXPECT_EQ(lines_of(dir.read(name + ".msh")).size(), e.mesh_lines) << name;
    EXPECT_NE(r.out.find(e.summary), std::string::npos) << name;
    EXPECT_NE(dir.read(name + ".tor").find("helix  curved_wire"), std::string::npos) << name;
  }
}

}  // namespace
