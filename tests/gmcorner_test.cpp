/*
 * Pins down the mesh text that GMCORNER writes for a corner reflector, down to the last printed
 * digit. The text captured by write_mesh is either compared whole or passed through read_mesh,
 * which gives raw lines, nodes and patches to check. Coordinates are mostly compared as printed
 * strings, so a change in rounding or in field width fails a test even when the geometry is still
 * right.
 */
#include "gmcorner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mesh_read.h"

namespace {

std::string corner_text(float a, float b, float angle, float w, int units) {
  return write_mesh([&] { GMCORNER(a, b, angle, w, units); });
}

MeshFile corner(float a, float b, float angle, float w, int units) {
  return read_mesh(corner_text(a, b, angle, w, units));
}

TEST(Gmcorner, PlainCornerOfTwoPlates) {
  const MeshFile m = corner(1, 1, 90, 0, 5);
  ASSERT_GE(m.lines.size(), 6u);
  EXPECT_EQ(m.lines[3], " MoM Mesh Corner Reflector");
  // Six header lines, two lines for each of 8 nodes and three for each of 2 patches: 28.
  EXPECT_EQ(m.lines.size(), 6u + 8 * 2 + 2 * 3);
  // With w = 0 hinge nodes 1 and 4 coincide, as do 2 and 3, yet each plate keeps its own pair.
  const std::vector<std::string> expected_nodes = {
      " -5.0000000E-01  0.0000000E+00  0.0000000E+00",
      "  5.0000000E-01  0.0000000E+00  0.0000000E+00",
      "  5.0000000E-01  0.0000000E+00  0.0000000E+00",
      " -5.0000000E-01  0.0000000E+00  0.0000000E+00",
      " -5.0000000E-01  7.0710677E-01  7.0710677E-01",
      "  5.0000000E-01  7.0710677E-01  7.0710677E-01",
      "  5.0000000E-01 -7.0710677E-01  7.0710677E-01",
      " -5.0000000E-01 -7.0710677E-01  7.0710677E-01",
  };
  ASSERT_EQ(m.nodes.size(), 8u);
  for (std::size_t n = 0; n < 8; ++n) {
    EXPECT_EQ(m.nodes[n].number, static_cast<int>(n) + 1);
    EXPECT_EQ(m.nodes[n].coordinates, expected_nodes[n]) << n + 1;
  }
  ASSERT_EQ(m.patches.size(), 2u);
  EXPECT_EQ(m.patches[0].number, 1);
  EXPECT_EQ(m.patches[0].nodes, (std::vector<int>{1, 5, 6, 2}));
  EXPECT_EQ(m.patches[1].number, 2);
  EXPECT_EQ(m.patches[1].nodes, (std::vector<int>{4, 3, 7, 8}));
}

TEST(Gmcorner, CentrePlateComesFirst) {
  const MeshFile m = corner(1, 1, 90, 0.4f, 5);
  EXPECT_EQ(m.node(1).coordinates, " -5.0000000E-01  2.0000000E-01  0.0000000E+00");
  EXPECT_EQ(m.node(3).coordinates, "  5.0000000E-01 -2.0000000E-01  0.0000000E+00");
  // 0.2 + sin 45 degrees: each plate is still 1 m from hinge to free edge.
  EXPECT_EQ(m.node(6).coordinates, "  5.0000000E-01  9.0710676E-01  7.0710677E-01");
  EXPECT_EQ(m.node(8).coordinates, " -5.0000000E-01 -9.0710676E-01  7.0710677E-01");
  ASSERT_EQ(m.patches.size(), 3u);
  EXPECT_EQ(m.patches[0].nodes, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(m.patches[1].nodes, (std::vector<int>{1, 5, 6, 2}));
  EXPECT_EQ(m.patches[2].nodes, (std::vector<int>{4, 3, 7, 8}));
  for (std::size_t p = 0; p < 3; ++p) EXPECT_EQ(m.patches[p].number, static_cast<int>(p) + 1);
  // Skips 6 header lines, 16 node lines and the first patch's heading; the leading 4 is its node
  // count.
  EXPECT_EQ(m.lines[6 + 16 + 1], " 4    0   0  0.0000  0.0000");
}

TEST(Gmcorner, NegativeCentreWidthHasNoCentrePlate) {
  const MeshFile m = corner(1, 1, 90, -0.4f, 5);
  // The negative half width still shifts the hinge, to y = -0.2; only the centre patch is left
  // out.
  EXPECT_EQ(m.node(1).coordinates, " -5.0000000E-01 -2.0000000E-01  0.0000000E+00");
  ASSERT_EQ(m.patches.size(), 2u);
  EXPECT_EQ(m.patches[0].nodes, (std::vector<int>{1, 5, 6, 2}));
}

TEST(Gmcorner, MillimetresGiveTheSameFile) {
  EXPECT_EQ(corner_text(1000, 1000, 90, 400, 3), corner_text(1, 1, 90, 0.4f, 5));
  EXPECT_EQ(corner_text(1000, 1000, 90, 0, 3), corner_text(1, 1, 90, 0, 5));
}

TEST(Gmcorner, StraightAngleLaysThePlatesFlat) {
  const MeshFile m = corner(1, 1, 180, 0, 5);
  // The free edges lie at the cosine of the 32-bit pi/2, -4.3711388e-8, not 0.
  for (int n : {5, 6}) {
    EXPECT_EQ(m.node(n).y, 1.0) << n;
    // Coordinate fields are 15 characters wide, so position 30 starts z.
    EXPECT_EQ(m.node(n).coordinates.substr(30), " -4.3711388E-08") << n;
  }
  for (int n : {7, 8}) EXPECT_EQ(m.node(n).y, -1.0) << n;
}

}  // namespace
