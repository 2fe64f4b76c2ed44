/*
 * Checks the mesh that GMGROUD writes for a flat ground plane, with and without a cup wall
 * standing on it. Each test fills a Plate, and ground runs the generator and parses its output
 * into lines, nodes, patches and the order in which records were written. Some tests compare
 * printed coordinates to the last digit, others derive node lists, areas or write order from the
 * numbering scheme. That scheme is a central square of nodes 1 to 49, then rings of 24 stations
 * with three nodes each; the cup adds two more such rings.
 */
#include "gmgroud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "mesh_read.h"

namespace {

// The tests fill this by position, so the field order matters: swapping two floats would still
// compile.
struct Plate {
  float antenna, y_width, x_top, x_centre;
  int cup;
  float diameter, height;
  int units;
};

MeshFile ground(const Plate& p) {
  return read_mesh(write_mesh([&] {
    GMGROUD(p.antenna, p.y_width, p.x_top, p.x_centre, p.cup, p.diameter, p.height, p.units);
  }));
}

// All three are in metres with an antenna width of 6, which makes the node step s = 6 / 6 = 1 and
// puts the edge of the central square at 3.
const Plate RECTANGLE{6, 50, 30, 30, 0, 0, 0, 5};
const Plate HEXAGON{6, 50, 20, 30, 0, 0, 0, 5};
const Plate CUP{6, 50, 20, 30, 1, 10, 2, 5};

// For nodes in the plane of the plate: appends the z field exactly as it is printed, so xy must
// hold both 15-character fields with their leading blanks.
std::string zero_z(const char* xy) { return std::string(xy) + "  0.0000000E+00"; }

// Runs of records: nodes from..to in steps, or one patch.
struct Records {
  // 'N' for a node or 'P' for a patch, the same letters that MeshFile::order uses.
  char kind;
  int from, to, step;
};

// Both ends of a run are included: {'N', 194, 200, 3} gives N194, N197, N200. The step must be
// positive or the loop would not end.
std::vector<std::string> expand(const std::vector<Records>& runs) {
  std::vector<std::string> out;
  for (const Records& r : runs)
    for (int n = r.from; n <= r.to; n += r.step) out.push_back(std::string(1, r.kind) + std::to_string(n));
  return out;
}

// Each patch follows the nodes it still lacked. The first needs all 16, the next two share an edge
// of 4 and add 12 each, and the last shares two edges and adds 9, which makes 49.
const std::vector<Records> SQUARE_ORDER = {{'N', 1, 16, 1},  {'P', 1, 1, 1}, {'N', 17, 28, 1},
                                       {'P', 2, 2, 1},   {'N', 29, 40, 1}, {'P', 3, 3, 1},
                                       {'N', 41, 49, 1}, {'P', 4, 4, 1}};

TEST(Gmgroud, TitleFollowsCupFlagAndWidths) {
  struct Case {
    float top, centre;
    int cup;
    const char* title;
  };
  const Case cases[] = {
      {30, 30, 1, " MoM Mesh Rectangular ground plane with Cup"},
      {20, 30, 1, " MoM Mesh Hexangular ground plane with Cup"},
      {30, 30, 0, " MoM Mesh Rectangular ground plane without Cup"},
      {20, 30, 0, " MoM Mesh Hexangular ground plane without Cup"},
      {30, 30, -1, " MoM Mesh Rectangular ground plane without Cup"},
      // A top wider than the centre is a hexagon as well.
      {40, 30, 0, " MoM Mesh Hexangular ground plane without Cup"},
      {40, 30, 1, " MoM Mesh Hexangular ground plane with Cup"},
  };
  for (const Case& c : cases) {
    // The cup's diameter and height are given in every case, so only the flag and the two widths
    // can change the title.
    const MeshFile m = ground({6, 50, c.top, c.centre, c.cup, 10, 2, 5});
    ASSERT_GE(m.lines.size(), 6u);
    EXPECT_EQ(m.lines[0], "[version]");
    EXPECT_EQ(m.lines[1], "TICRA Mesh File, Version 1.0");
    EXPECT_EQ(m.lines[2], "[title]");
    EXPECT_EQ(m.lines[3], c.title) << c.top << " " << c.centre << " " << c.cup;
    EXPECT_EQ(m.lines[4], "[region] 0");
    EXPECT_EQ(m.lines[5], " 1.0  1.0  0.");
  }
}

TEST(Gmgroud, RectangularPlateWithoutCup) {
  const MeshFile m = ground(RECTANGLE);
  // 6 header lines + 121 nodes * 2 + 12 patches * 3 = 284.
  EXPECT_EQ(m.lines.size(), 284u);
  EXPECT_EQ(m.nodes.size(), 121u);
  EXPECT_EQ(m.patches.size(), 12u);
  EXPECT_EQ(m.node(2).coordinates, zero_z("  1.0000000E+00  0.0000000E+00"));
  EXPECT_EQ(m.node(16).coordinates, zero_z("  3.0000000E+00  3.0000000E+00"));
  // One third of the way from the square's corner (3, 3) to the plate's corner (15, 25): 3 + 12 /
  // 3 = 7 and 3 + 22 / 3 = 10.333.
  EXPECT_EQ(m.node(53).coordinates, zero_z("  7.0000000E+00  1.0333334E+01"));
  EXPECT_EQ(m.node(61).coordinates, zero_z("  1.5000000E+01  2.5000000E+01"));
  EXPECT_EQ(m.node(94).coordinates, zero_z("  1.5000000E+01  0.0000000E+00"));
  EXPECT_EQ(m.node(97).coordinates, zero_z("  1.5000000E+01  8.3333340E+00"));
  EXPECT_EQ(m.node(103).coordinates, zero_z(" -1.5000000E+01  0.0000000E+00"));
  // Station 18, the negative y axis: its x is a plain zero.
  EXPECT_EQ(m.node(71).coordinates, zero_z("  0.0000000E+00 -1.0333334E+01"));
  // The central square at multiples of s = 1, negatives mirrored.
  EXPECT_EQ(m.node(40).coordinates, zero_z(" -3.0000000E+00 -3.0000000E+00"));
  EXPECT_EQ(m.node(30).coordinates, zero_z(" -1.0000000E+00 -1.0000000E+00"));
}

TEST(Gmgroud, WithoutCupTheNodesComeInNumberOrderAndEachPatchRightAfterItsLastNode) {
  const MeshFile m = ground(RECTANGLE);
  std::vector<std::string> want;
  std::size_t patch = 0;
  for (int n = 1; n <= 121; ++n) {
    want.push_back("N" + std::to_string(n));
    // Every patch whose highest node this is.
    for (; patch < m.patches.size(); ++patch) {
      const std::vector<int>& nodes = m.patches[patch].nodes;
      // The empty check comes first because max_element would return end(), which must not be
      // dereferenced. A patch written out of turn stops the walk here for good, so the count of 12
      // below fails.
      if (nodes.empty() || *std::max_element(nodes.begin(), nodes.end()) != n) break;
      want.push_back("P" + std::to_string(patch + 1));
    }
  }
  EXPECT_EQ(patch, 12u);
  EXPECT_EQ(m.order, want);
}

// The corners of a 16-node patch, in order around it, and the area they enclose.
double corner_area(const MeshFile& m, const MeshPatch& p) {
  // Indices 0, 3, 15 and 12 are the corners of the 4 by 4 grid taken around its edge; 0, 3, 12, 15
  // would cross over and give a wrong area.
  const MeshNode* c[4] = {&m.node(p.nodes[0]), &m.node(p.nodes[3]), &m.node(p.nodes[15]), &m.node(p.nodes[12])};
  double twice = 0;
  // Shoelace formula. The sign is kept: a patch running counter-clockwise seen from +z counts as
  // positive, a flipped one as negative.
  for (int k = 0; k < 4; ++k) twice += c[k]->x * c[(k + 1) % 4]->y - c[(k + 1) % 4]->x * c[k]->y;
  return twice / 2;
}

// Four nodes of a row or column of a patch, equally spaced (up to the rounding of
// the coordinates as written).
bool evenly_spaced(const MeshNode& a, const MeshNode& b, const MeshNode& c, const MeshNode& d) {
  // Coordinates near 25 are printed in steps of 1e-6, so differences between them can be off by
  // about that much.
  const double eps = 1e-5;
  auto same = [eps](double u, double v) { return std::fabs(u - v) <= eps; };
  return same(b.x - a.x, c.x - b.x) && same(c.x - b.x, d.x - c.x) && same(b.y - a.y, c.y - b.y) &&
         same(c.y - b.y, d.y - c.y);
}

TEST(Gmgroud, WithoutCupThePatchesAreEvenGridsThatCoverThePlateOnce) {
  struct Case {
    Plate plate;
    double area;  // of the outline: 2 H (C + T)
  };
  // Outline areas of 1500, 1250 and 1750; the last plate is wider at the top than at the centre.
  const Case cases[] = {{RECTANGLE, 2 * 25.0 * (15 + 15)},
                        {HEXAGON, 2 * 25.0 * (15 + 10)},
                        {{6, 50, 40, 30, 0, 0, 0, 5}, 2 * 25.0 * (15 + 20)}};
  for (const Case& c : cases) {
    const MeshFile m = ground(c.plate);
    ASSERT_EQ(m.patches.size(), 12u);
    double area = 0;
    for (const MeshPatch& p : m.patches) {
      ASSERT_EQ(p.nodes.size(), 16u);
      for (int k = 0; k < 4; ++k) {
        const auto at = [&](int i) -> const MeshNode& { return m.node(p.nodes[static_cast<std::size_t>(i)]); };
        // Nodes are stored row by row, so neighbours in a row are 1 apart and neighbours in a
        // column are 4 apart.
        EXPECT_TRUE(evenly_spaced(at(4 * k), at(4 * k + 1), at(4 * k + 2), at(4 * k + 3)))
            << "patch " << p.number << " row " << k;
        EXPECT_TRUE(evenly_spaced(at(k), at(k + 4), at(k + 8), at(k + 12))) << "patch " << p.number << " column " << k;
      }
      area += corner_area(m, p);
    }
    // Facing +z and together as large as the outline: no gap, no overlap.
    EXPECT_NEAR(area, c.area, 1e-3) << c.plate.x_top;
  }
}

TEST(Gmgroud, HexagonMovesTheTopCornersOnly) {
  const MeshFile m = ground(HEXAGON);
  EXPECT_EQ(m.lines[3], " MoM Mesh Hexangular ground plane without Cup");
  // Half of x_top = 20 gives 10 at the corner, while node 94 on the x axis keeps half of x_centre,
  // 15.
  EXPECT_EQ(m.node(61).coordinates, zero_z("  1.0000000E+01  2.5000000E+01"));
  EXPECT_EQ(m.node(94).coordinates, zero_z("  1.5000000E+01  0.0000000E+00"));
}

TEST(Gmgroud, CupExample) {
  const MeshFile m = ground(CUP);
  EXPECT_EQ(m.lines[3], " MoM Mesh Hexangular ground plane with Cup");
  // 6 header lines + 265 nodes * 2 + 28 patches * 3 = 620. The nodes are 49 in the square plus
  // three rings of 72.
  EXPECT_EQ(m.lines.size(), 620u);
  EXPECT_EQ(m.nodes.size(), 265u);
  EXPECT_EQ(m.patches.size(), 28u);
  // R = 10 * 1.002862 / 2 = 5.0143099.
  EXPECT_EQ(m.node(52).coordinates, zero_z("  5.0143099E+00  0.0000000E+00"));
  EXPECT_EQ(m.node(51).coordinates, zero_z("  4.3428736E+00  0.0000000E+00"));
  // Nodes 50 to 52 divide the gap from the square's edge at 3 to the circle into thirds: 3 +
  // 2.0143 / 3 = 3.6714.
  EXPECT_EQ(m.node(50).coordinates, zero_z("  3.6714368E+00  0.0000000E+00"));
  EXPECT_EQ(m.node(124).coordinates, zero_z("  1.5000000E+01  0.0000000E+00"));
  EXPECT_EQ(m.node(133).coordinates, zero_z("  1.0000000E+01  2.5000000E+01"));
  // The wall keeps the x and y of the circle and climbs in thirds of the height: 2 / 3 here, 2 at
  // node 196.
  EXPECT_EQ(m.node(194).coordinates, "  5.0143099E+00  0.0000000E+00  6.6666669E-01");
  EXPECT_EQ(m.node(196).coordinates, "  5.0143099E+00  0.0000000E+00  2.0000000E+00");
  // Station 12 mirrors station 0 in x.
  EXPECT_EQ(m.node(86).coordinates, zero_z(" -3.6714368E+00  0.0000000E+00"));
  // Station 18: the negated zero x is written without a sign.
  EXPECT_EQ(m.node(104).coordinates, zero_z("  0.0000000E+00 -3.6714368E+00"));
  EXPECT_EQ(m.node(250).coordinates, "  0.0000000E+00 -5.0143099E+00  2.0000000E+00");
}

TEST(Gmgroud, CupPatchNodeLists) {
  const MeshFile m = ground(CUP);
  ASSERT_EQ(m.patches.size(), 28u);
  // Patch 5 spans stations 0 to 3. Each row starts on a node of the square's edge (4, 8, 12, 16)
  // and runs out to the circle.
  EXPECT_EQ(m.patches[4].nodes,
            (std::vector<int>{4, 50, 51, 52, 8, 53, 54, 55, 12, 56, 57, 58, 16, 59, 60, 61}));
  // The last patch of the inner ring runs from station 21 back to station 0, so its final row
  // reuses 4, 50, 51, 52 instead of new nodes.
  EXPECT_EQ(m.patches[11].nodes, (std::vector<int>{49, 113, 114, 115, 46, 116, 117, 118, 43, 119,
                                                   120, 121, 4, 50, 51, 52}));
  // The wall closes the same way: its last row is station 0 again, from circle node 52 up to 196.
  EXPECT_EQ(m.patches[27].nodes, (std::vector<int>{115, 257, 258, 259, 118, 260, 261, 262, 121,
                                                   263, 264, 265, 52, 194, 195, 196}));
}

// The outer ring of the cup, patches 13 to 20: patch 13 + q spans stations 3q to
// 3q + 3 (station 24 is station 0), one row per station running outward from the
// circle point 52 + 3t through 122 + 3t and 123 + 3t to the outline point 124 + 3t.
// Every record as written: its number, the attribute line and the 16 node fields.
TEST(Gmgroud, EveryPatchRecordOfTheOuterRing) {
  const MeshFile m = ground(CUP);
  for (int q = 0; q < 8; ++q) {
    const int number = 13 + q;
    std::string nodes;
    for (int k = 0; k < 4; ++k) {
      // For q = 7 and k = 3 this is 24 % 24 = 0, so patch 20 ends on 52, 122, 123, 124, the row
      // that patch 13 starts with.
      const int t = (3 * q + k) % 24;
      for (int node : {52 + 3 * t, 122 + 3 * t, 123 + 3 * t, 124 + 3 * t}) {
        char field[8];
        std::snprintf(field, sizeof field, "%6d", node);
        nodes += field;
      }
    }
    const std::vector<std::string> want = {"[patch] " + std::string(number < 10 ? "  " : " ") + std::to_string(number),
                                           " 16    0   0  0.0000  0.0000", nodes};
    std::size_t at = 0;
    while (at < m.lines.size() && m.lines[at] != want[0]) ++at;
    // Makes sure that the heading was found and that two more lines follow it before the three are
    // copied.
    ASSERT_LT(at + 2, m.lines.size()) << "patch " << number;
    EXPECT_EQ(std::vector<std::string>(m.lines.begin() + static_cast<long>(at), m.lines.begin() + static_cast<long>(at) + 3),
              want)
        << "patch " << number;
  }
}

TEST(Gmgroud, WriteOrderWithCup) {
  std::vector<Records> runs = SQUARE_ORDER;
  // The inner and outer rings are written in the same pattern, 72 nodes and 8 patches apart.
  for (int base : {50, 122}) {
    const int patch = base == 50 ? 5 : 13;
    const int off = base - 50;
    // 21 nodes, stations 0 to 6: all that the ring's first two patches need besides what is
    // already written.
    runs.push_back({'N', base, base + 20, 1});
    runs.push_back({'P', patch, patch + 1, 1});
    // Stations 12 down to 7: the stations run backwards here, but the three nodes within each
    // still go outward.
    for (int first : {86, 83, 80, 77, 74, 71}) runs.push_back({'N', first + off, first + off + 2, 1});
    runs.push_back({'P', patch + 2, patch + 3, 1});
    runs.push_back({'N', 89 + off, 106 + off, 1});
    runs.push_back({'P', patch + 4, patch + 5, 1});
    // Stations 23 down to 19; station 0 is already written, so the ring can close.
    for (int first : {119, 116, 113, 110, 107}) runs.push_back({'N', first + off, first + off + 2, 1});
    runs.push_back({'P', patch + 6, patch + 7, 1});
  }
  // The wall is written level by level, not station by station: the lowest node of all 24
  // stations, then the middle ones, then the top, and only then its 8 patches.
  runs.push_back({'N', 194, 263, 3});
  runs.push_back({'N', 195, 264, 3});
  runs.push_back({'N', 196, 265, 3});
  runs.push_back({'P', 21, 28, 1});
  EXPECT_EQ(ground(CUP).order, expand(runs));
}

TEST(Gmgroud, OnlyCupFlagOneAddsTheCup) {
  for (int flag : {0, -1, 2}) {
    // Diameter and height are set as for a real cup, so the flag alone must suppress it.
    const MeshFile m = ground({6, 50, 20, 30, flag, 10, 2, 5});
    EXPECT_EQ(m.lines.size(), 284u) << flag;
    EXPECT_EQ(m.lines[3], " MoM Mesh Hexangular ground plane without Cup");
  }
}

TEST(Gmgroud, LengthsScaledToMetresFirst) {
  // 300 mm: s = 0.05 m, the 32-bit value 0.0500000007...
  const MeshFile m = ground({300, 50000, 30000, 30000, 0, 0, 0, 3});
  EXPECT_EQ(m.node(2).coordinates, zero_z("  5.0000001E-02  0.0000000E+00"));
  // 30000 * 0.001 rounds to 30.000002 once, before it is halved.
  EXPECT_EQ(m.node(94).coordinates, zero_z("  1.5000001E+01  0.0000000E+00"));
}

TEST(Gmgroud, HalfSideIsThreeSteps) {
  // With w = 0.1 m, 3 * (w / 6) rounds to 0.050000004, not to w / 2 = 0.05.
  const MeshFile m = ground({0.1f, 50, 30, 30, 0, 0, 0, 5});
  // The steps are 0.016666668 each, and the excess shows only in the last printed digit. Computing
  // the edge as w / 2 would look equivalent but change the file.
  EXPECT_EQ(m.node(4).coordinates, zero_z("  5.0000004E-02  0.0000000E+00"));
  EXPECT_EQ(m.node(16).coordinates, zero_z("  5.0000004E-02  5.0000004E-02"));
  EXPECT_EQ(m.node(3).coordinates, zero_z("  3.3333335E-02  0.0000000E+00"));
}

}  // namespace
