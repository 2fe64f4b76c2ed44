#include "clgroud.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "mesh_read.h"

namespace {

struct Element {
  int q, r;
  float y_width, x_top, x_centre;
  float theta, phi, psi;
  float position[3];
  int units;
};

void plate(const Element& e) {
  CLGROUD(e.q, e.r, e.y_width, e.x_top, e.x_centre, e.theta, e.phi, e.psi, e.position, e.units);
}

MeshFile plates(const std::vector<Element>& elements) {
  return read_mesh(write_mesh([&] {
    for (const Element& e : elements) plate(e);
  }));
}

const Element SQUARE{1, 1, 6, 6, 6, 0, 0, 0, {0, 0, 0}, 5};

TEST(Clgroud, SquarePlateOnTheWholeNumberGrid) {
  const MeshFile m = plates({SQUARE});
  EXPECT_EQ(m.lines.size(), 49u * 2 + 4 * 3);
  EXPECT_EQ(m.node(1).coordinates, "  0.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 1).coordinates, "  1.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 28).coordinates, "  3.0000000E+00  3.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 40).coordinates, " -3.0000000E+00 -3.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 25).coordinates, "  3.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 8).coordinates, "  1.0000000E+00 -1.0000000E+00  0.0000000E+00");
}

TEST(Clgroud, HexagonRowsBetweenCentreAndTopWidths) {
  Element e = SQUARE;
  e.x_top = 2;
  const MeshFile m = plates({e});
  EXPECT_EQ(m.node(1 + 28).coordinates, "  1.0000000E+00  3.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 25).coordinates, "  3.0000000E+00  0.0000000E+00  0.0000000E+00");
  // 7/3 = 2·hc/3 + ht/3 = 2 + 0.33333334, the 32-bit value nearest 7/3.
  EXPECT_EQ(m.node(1 + 26).coordinates, "  2.3333333E+00  1.0000000E+00  0.0000000E+00");
  // 5/3 = hc/3 + 2·ht/3 = 1 + 0.6666667 (half way between two 32-bit values, to even).
  EXPECT_EQ(m.node(1 + 27).coordinates, "  1.6666667E+00  2.0000000E+00  0.0000000E+00");
  // Row 1, column 1: (hc/3)·2/3 + (ht/3)·1/3 = 0.6666667 + 0.11111112.
  EXPECT_EQ(m.node(1 + 2).coordinates, "  7.7777779E-01  1.0000000E+00  0.0000000E+00");
}

TEST(Clgroud, MillimetresPlacedAtThePosition) {
  const MeshFile m = plates({{1, 1, 600, 600, 600, 0, 0, 0, {1000, 0, 0}, 3}});
  EXPECT_EQ(m.node(1).coordinates, "  1.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 25).coordinates, "  1.3000000E+00  0.0000000E+00  0.0000000E+00");
}

TEST(Clgroud, ThetaNinetyTurnsThePlateIntoTheYZPlane) {
  Element e = SQUARE;
  e.theta = 90;
  const MeshFile m = plates({e});
  const MeshNode& x_axis = m.node(1 + 1);
  EXPECT_NEAR(x_axis.x, 0.0, 1e-7);
  EXPECT_EQ(x_axis.y, 0.0);
  EXPECT_EQ(x_axis.z, -1.0);
  EXPECT_EQ(m.node(1 + 3).coordinates, "  0.0000000E+00  1.0000000E+00  0.0000000E+00");
}

TEST(Clgroud, RotationAboutZAndOffset) {
  // theta 0, phi 30, psi 30 turns local x by 30 degrees about z.
  const MeshFile m = plates({{1, 1, 6, 6, 6, 0, 30, 30, {1, 2, 3}, 5}});
  EXPECT_EQ(m.node(1).coordinates, "  1.0000000E+00  2.0000000E+00  3.0000000E+00");
  const MeshNode& n = m.node(1 + 25);
  EXPECT_NEAR(n.x, 1 + 3 * 0.8660254, 1e-6);
  EXPECT_NEAR(n.y, 2 + 3 * 0.5, 1e-6);
  EXPECT_NEAR(n.z, 3.0, 1e-6);
}

TEST(Clgroud, WriteOrderThenPatches) {
  const MeshFile m = plates({{50, 5, 6, 6, 6, 0, 0, 0, {0, 0, 0}, 5}});
  const int offsets[] = {0,  1,  9,  25, 5,  17, 37, 3,  13, 31, 7,  21, 43, 2,  4,  6,  8,
                         10, 16, 18, 24, 12, 14, 20, 22, 11, 15, 19, 23, 26, 36, 38, 48, 27,
                         35, 39, 47, 28, 29, 30, 32, 33, 34, 46, 45, 44, 42, 41, 40};
  std::vector<std::string> expected;
  for (int k : offsets) expected.push_back("N" + std::to_string(50 + k));
  for (int p = 5; p <= 8; ++p) expected.push_back("P" + std::to_string(p));
  EXPECT_EQ(m.order, expected);

  ASSERT_EQ(m.patches.size(), 4u);
  const std::vector<int> first = {0, 1, 9, 25, 3, 2, 10, 26, 13, 12, 11, 27, 31, 30, 29, 28};
  const std::vector<int> third = {40, 41, 42, 43, 39, 19, 20, 21, 38, 18, 6, 7, 37, 17, 5, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(m.patches[0].nodes[i], 50 + first[i]);
    EXPECT_EQ(m.patches[2].nodes[i], 50 + third[i]);
  }
}

TEST(Clgroud, ConsecutivePlatesUseFreshNumbers) {
  Element second = SQUARE;
  second.q = 50, second.r = 5;
  second.position[0] = 10;
  const MeshFile m = plates({SQUARE, second});
  std::set<int> nodes;
  for (const MeshNode& n : m.nodes) nodes.insert(n.number);
  EXPECT_EQ(m.nodes.size(), 98u);
  EXPECT_EQ(nodes.size(), 98u);
  EXPECT_EQ(*nodes.begin(), 1);
  EXPECT_EQ(*nodes.rbegin(), 98);
  ASSERT_EQ(m.patches.size(), 8u);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(m.patches[p].number, p + 1);
  EXPECT_EQ(m.node(50).coordinates, "  1.0000000E+01  0.0000000E+00  0.0000000E+00");
}

}  // namespace
