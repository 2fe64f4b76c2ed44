/*
 * Writes rectangular and hexagonal plates through CLGROUD, reads the resulting mesh back and
 * checks its node coordinates, numbering and line order. An Element holds one set of arguments;
 * plate passes it on, and plates writes a list of them into one mesh, which read_mesh turns into
 * the MeshFile the tests look at. Coordinates are compared as text, so a change of one 32-bit step
 * or of the number format fails a test. Nodes are looked up by number, written as the element's
 * first number plus an offset within the plate.
 */
#include "clgroud.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mesh_read.h"

namespace {

struct Element {
  // The tests fill this struct by position, in the order of CLGROUD's arguments. Two float fields
  // swapped here would still compile and would silently exchange their values.
  int q, r;
  float y_width, x_top, x_centre;
  float theta, phi, psi;
  float position[3];
  // This code applies to the three widths and to position alike; the angles are in degrees. The
  // coordinates read back are in metres.
  int units;
};

void plate(const Element& e) {
  CLGROUD(e.q, e.r, e.y_width, e.x_top, e.x_centre, e.theta, e.phi, e.psi, e.position, e.units);
}

// All elements are written within a single write_mesh call, so their nodes and patches land in one
// mesh in list order, and clashing numbers between plates would show up there.
MeshFile plates(const std::vector<Element>& elements) {
  return read_mesh(write_mesh([&] {
    for (const Element& e : elements) plate(e);
  }));
}

// Equal top and centre widths make the sides straight. The half width of 3 m is cut into three
// steps, so grid points fall on whole numbers that 32-bit floats hold exactly.
const Element SQUARE{1, 1, 6, 6, 6, 0, 0, 0, {0, 0, 0}, 5};

// Offsets run outwards from the centre in square rings: 0 is the centre, 1 to 8 lie one step out,
// 9 to 24 two steps and 25 to 48 three. Each ring starts on the +x axis and turns towards +y, so
// 25 is (3, 0), 28 the corner (3, 3) and 40 the opposite corner (-3, -3).
TEST(Clgroud, SquarePlateOnTheWholeNumberGrid) {
  const MeshFile m = plates({SQUARE});
  // Each of the 49 nodes takes two lines and each of the four patches three, so 98 + 12 = 110.
  EXPECT_EQ(m.lines.size(), 49u * 2 + 4 * 3);
  EXPECT_EQ(m.node(1).coordinates, "  0.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 1).coordinates, "  1.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 28).coordinates, "  3.0000000E+00  3.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 40).coordinates, " -3.0000000E+00 -3.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 25).coordinates, "  3.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 8).coordinates, "  1.0000000E+00 -1.0000000E+00  0.0000000E+00");
}

// The half width shrinks linearly from hc = 6/2 = 3 at y = 0 to ht = 2/2 = 1 at y = 3, and each
// row is cut into equal steps. The y values stay those of the square plate.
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

// Both size and position are scaled: the centre goes from 1000 mm to 1 m, and the edge lies half
// of 600 mm further out, at 1 + 0.3 = 1.3 m.
TEST(Clgroud, MillimetresPlacedAtThePosition) {
  const MeshFile m = plates({{1, 1, 600, 600, 600, 0, 0, 0, {1000, 0, 0}, 3}});
  EXPECT_EQ(m.node(1).coordinates, "  1.0000000E+00  0.0000000E+00  0.0000000E+00");
  EXPECT_EQ(m.node(1 + 25).coordinates, "  1.3000000E+00  0.0000000E+00  0.0000000E+00");
}

// Local x turns onto -z while local y stays, so the local point (1, 1, 0) ends at about (0, 1,
// -1). Offset 3 has local x = 0 and therefore shows no trace of the inexact cosine.
TEST(Clgroud, ThetaNinetyTurnsThePlateIntoTheYZPlane) {
  Element e = SQUARE;
  e.theta = 90;
  const MeshFile m = plates({e});
  // x is the cosine of the 32-bit pi/2 (-4.3711388e-8), not 0.
  EXPECT_EQ(m.node(1 + 1).coordinates, " -4.3711388E-08  0.0000000E+00 -1.0000000E+00");
  EXPECT_EQ(m.node(1 + 2).coordinates, " -4.3711388E-08  1.0000000E+00 -1.0000000E+00");
  EXPECT_EQ(m.node(1 + 3).coordinates, "  0.0000000E+00  1.0000000E+00  0.0000000E+00");
}

TEST(Clgroud, RotationAboutZAndOffset) {
  // theta 0, phi 30, psi 30 turns local x by 30 degrees about z.
  const MeshFile m = plates({{1, 1, 6, 6, 6, 0, 30, 30, {1, 2, 3}, 5}});
  EXPECT_EQ(m.node(1).coordinates, "  1.0000000E+00  2.0000000E+00  3.0000000E+00");
  // The local point (3, 0) becomes (3 cos 30, 3 sin 30) = (2.598, 1.5), and the position is added
  // after the turn: 1 + 2.598 = 3.598 and 2 + 1.5 = 3.5.
  EXPECT_EQ(m.node(1 + 25).coordinates, "  3.5980761E+00  3.5000000E+00  3.0000000E+00");
}

// A hexagonal plate in centimetres turned by theta, phi and psi all non-zero and
// moved off the origin: every node line.  The expected lines come from a separate
// calculation in double precision that rounds to 32 bits where the rules round
// (tests/support/reference.py plate 50 30 40 114.38 -11.28 -8.93 100 -50 10 4).
TEST(Clgroud, EveryNodeOfAPlateTurnedByThreeAngles) {
  const MeshFile m = plates({{1, 1, 50, 30, 40, 114.38f, -11.28f, -8.93f, {100, -50, 10}, 4}});
  // Offset 0 is the position in metres; its z is the float just below the one nearest 0.1, which
  // is how scaling 10 cm comes out in 32 bits. Points opposite each other average to the centre,
  // which helps when checking an entry: offsets 25 and 37 have x values 0.92070967 + 1.0792904 = 2
  // × 1.0.
  const std::pair<int, const char*> expected[] = {
      {0, "  1.0000000E+00 -5.0000000E-01  9.9999994E-02"},
      {1, "  9.7356987E-01 -4.9194092E-01  3.9329208E-02"},
      {2, "  9.9344224E-01 -4.1123354E-01  4.7497388E-02"},
      {3, "  1.0176698E+00 -4.1862103E-01  1.0311227E-01"},
      {4, "  1.0418974E+00 -4.2600852E-01  1.5872715E-01"},
      {5, "  1.0264301E+00 -5.0805908E-01  1.6067079E-01"},
      {6, "  1.0065577E+00 -5.8876646E-01  1.5250260E-01"},
      {7, "  9.8233014E-01 -5.8137894E-01  9.6887715E-02"},
      {8, "  9.5810258E-01 -5.7399148E-01  4.1272830E-02"},
      {9, "  9.4713980E-01 -4.8388183E-01 -2.1341577E-02"},
      {10, "  9.6921462E-01 -4.0384606E-01 -8.1174970E-03"},
      {11, "  9.9128950E-01 -3.2381028E-01  5.1065758E-03"},
      {12, "  1.0133146E+00 -3.3052617E-01  5.5665564E-02"},
      {13, "  1.0353397E+00 -3.3724207E-01  1.0622455E-01"},
      {14, "  1.0573648E+00 -3.4395799E-01  1.5678354E-01"},
      {15, "  1.0793898E+00 -3.5067391E-01  2.0734254E-01"},
      {16, "  1.0661250E+00 -4.3339604E-01  2.1434204E-01"},
      {17, "  1.0528603E+00 -5.1611817E-01  2.2134157E-01"},
      {18, "  1.0307853E+00 -5.9615397E-01  2.0811749E-01"},
      {19, "  1.0087105E+00 -6.7618972E-01  1.9489342E-01"},
      {20, "  9.8668540E-01 -6.6947383E-01  1.4433442E-01"},
      {21, "  9.6466029E-01 -6.6275793E-01  9.3775436E-02"},
      {22, "  9.4263524E-01 -6.5604198E-01  4.3216448E-02"},
      {23, "  9.2061013E-01 -6.4932609E-01 -7.3425397E-03"},
      {24, "  9.3387496E-01 -5.6660396E-01 -1.4342055E-02"},
      {25, "  9.2070967E-01 -4.7582275E-01 -8.2012355E-02"},
      {26, "  9.4498706E-01 -3.9645854E-01 -6.3732401E-02"},
      {27, "  9.6926439E-01 -3.1709436E-01 -4.5452416E-02"},
      {28, "  9.9354178E-01 -2.3773018E-01 -2.7172446E-02"},
      {29, "  1.0133643E+00 -2.4377450E-01  1.8330656E-02"},
      {30, "  1.0331869E+00 -2.4981880E-01  6.3833743E-02"},
      {31, "  1.0530095E+00 -2.5586313E-01  1.0933683E-01"},
      {32, "  1.0728321E+00 -2.6190746E-01  1.5483992E-01"},
      {33, "  1.0926547E+00 -2.6795176E-01  2.0034301E-01"},
      {34, "  1.1124773E+00 -2.7399608E-01  2.4584609E-01"},
      {35, "  1.1014149E+00 -3.5738981E-01  2.5790152E-01"},
      {36, "  1.0903527E+00 -4.4078353E-01  2.6995695E-01"},
      {37, "  1.0792904E+00 -5.2417725E-01  2.8201234E-01"},
      {38, "  1.0550129E+00 -6.0354143E-01  2.6373237E-01"},
      {39, "  1.0307356E+00 -6.8290567E-01  2.4545240E-01"},
      {40, "  1.0064582E+00 -7.6226985E-01  2.2717243E-01"},
      {41, "  9.8663563E-01 -7.5622547E-01  1.8166932E-01"},
      {42, "  9.6681303E-01 -7.5018120E-01  1.3616624E-01"},
      {43, "  9.4699049E-01 -7.4413687E-01  9.0663157E-02"},
      {44, "  9.2716789E-01 -7.3809254E-01  4.5160074E-02"},
      {45, "  9.0734529E-01 -7.3204827E-01 -3.4301728E-04"},
      {46, "  8.8752270E-01 -7.2600389E-01 -4.5846105E-02"},
      {47, "  8.9858502E-01 -6.4261019E-01 -5.7901531E-02"},
      {48, "  9.0964735E-01 -5.5921644E-01 -6.9956943E-02"},
  };
  // The table covers offsets 0 to 48, so this count is what shows that the plate has no further
  // nodes.
  ASSERT_EQ(m.nodes.size(), 49u);
  for (const auto& [offset, line] : expected) EXPECT_EQ(m.node(1 + offset).coordinates, line) << "offset " << offset;
}

TEST(Clgroud, WriteOrderThenPatches) {
  const MeshFile m = plates({{50, 5, 6, 6, 6, 0, 0, 0, {0, 0, 0}, 5}});
  // Nodes are not written in number order: the centre comes first, then the half axes +x, -x, +y
  // and -y from the inside out, then the points between them. Each offset appears once. With first
  // numbers 50 and 5 the labels run from N50 to N98 and from P5 to P8.
  const int offsets[] = {0,  1,  9,  25, 5,  17, 37, 3,  13, 31, 7,  21, 43, 2,  4,  6,  8,
                         10, 16, 18, 24, 12, 14, 20, 22, 11, 15, 19, 23, 26, 36, 38, 48, 27,
                         35, 39, 47, 28, 29, 30, 32, 33, 34, 46, 45, 44, 42, 41, 40};
  std::vector<std::string> expected;
  for (int k : offsets) expected.push_back("N" + std::to_string(50 + k));
  for (int p = 5; p <= 8; ++p) expected.push_back("P" + std::to_string(p));
  EXPECT_EQ(m.order, expected);

  ASSERT_EQ(m.patches.size(), 4u);
  // A patch lists its 16 nodes as four rows of four, with x rising along a row and y rising from
  // row to row. The first patch starts at the centre and ends at corner 28; the third starts at
  // corner 40 and ends at the centre. Patches that meet reuse the same node numbers instead of
  // writing nodes twice.
  const std::vector<int> first = {0, 1, 9, 25, 3, 2, 10, 26, 13, 12, 11, 27, 31, 30, 29, 28};
  const std::vector<int> third = {40, 41, 42, 43, 39, 19, 20, 21, 38, 18, 6, 7, 37, 17, 5, 0};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(m.patches[0].nodes[i], 50 + first[i]);
    EXPECT_EQ(m.patches[2].nodes[i], 50 + third[i]);
  }
}

TEST(Clgroud, ConsecutivePlatesUseFreshNumbers) {
  Element second = SQUARE;
  // The caller picks the numbers: the first plate uses nodes 1 to 49 and patches 1 to 4, so the
  // second must start at 50 and 5.
  second.q = 50, second.r = 5;
  second.position[0] = 10;
  const MeshFile m = plates({SQUARE, second});
  std::set<int> nodes;
  // The set drops duplicates. 98 distinct numbers with least 1 and greatest 98 leave neither a
  // clash nor a gap.
  for (const MeshNode& n : m.nodes) nodes.insert(n.number);
  EXPECT_EQ(m.nodes.size(), 98u);
  EXPECT_EQ(nodes.size(), 98u);
  EXPECT_EQ(*nodes.begin(), 1);
  EXPECT_EQ(*nodes.rbegin(), 98);
  ASSERT_EQ(m.patches.size(), 8u);
  for (std::size_t p = 0; p < 8; ++p) EXPECT_EQ(m.patches[p].number, static_cast<int>(p) + 1);
  EXPECT_EQ(m.node(50).coordinates, "  1.0000000E+01  0.0000000E+00  0.0000000E+00");
}

}  // namespace
