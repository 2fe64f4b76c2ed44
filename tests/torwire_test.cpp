#include "torwire.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "channels.h"
#include "run.h"

namespace {

using Lines = std::vector<std::string>;

// Lines from..to-1 of the lines.
Lines slice(const Lines& lines, std::size_t from, std::size_t to) {
  return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.begin() + static_cast<std::ptrdiff_t>(to));
}

// A 40-character name field as typed: the text, then blanks.
std::string field(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

// A name of n characters that shows where it is cut: "abcdefghij" repeated.
std::string name_of(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 10);
  return s;
}

const std::string B9(9, ' ');  // the blanks between "coor_sys" and its colon

class TorFile : public ::testing::Test {
 protected:
  void SetUp() override {
    console_in_ = std::tmpfile();
    console_out_ = std::tmpfile();
    reset_channels(console_in_, console_out_);
    open_output(TOR_CHANNEL, dir_.file("out.tor"));
  }
  void TearDown() override {
    close_all_channels(true);
    reset_channels();
    std::fclose(console_in_);
    std::fclose(console_out_);
  }
  Lines tor() {
    close_channel(TOR_CHANNEL);
    std::string text = read_file(dir_.file("out.tor"));
    EXPECT_FALSE(text.empty() || text.back() != '\n') << "last line not ended";
    return lines_of(text);
  }

  TempDir dir_;
  std::FILE* console_in_ = nullptr;
  std::FILE* console_out_ = nullptr;
};

const float X2[2] = {0.0f, 0.0f};
const float Y2[2] = {0.0f, 0.0f};
const float Z2[2] = {0.0f, 0.5f};

TEST_F(TorFile, StraightWireOfTwoNodes) {
  STRAITW(2, X2, Y2, Z2, 0.001f, 5, field("feed"), field("cs"));
  EXPECT_EQ(tor(), (Lines{
                       "feed  piecewise_straight_wire",
                       "(",
                       "  coor_sys         : ref(cs),",
                       "  nodes            : sequence",
                       "    (",
                       "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),",
                       "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),",
                       "    ),",
                       "  radius           :  1.000000E-03 m ",
                       ")",
                   }));
}

TEST_F(TorFile, CurvedWireOfTwoNodes) {
  const float radii[2] = {0.001f, 0.001f};
  CURVEW(2, X2, Y2, Z2, radii, 5, field("feed"), field("cs"));
  EXPECT_EQ(tor(), (Lines{
                       "feed  curved_wire",
                       "(",
                       "  coor_sys         : ref(cs),",
                       "  nodes            : sequence",
                       "    (",
                       "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m , "
                       "radius:  1.000000E-03 m ),",
                       "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m , "
                       "radius:  1.000000E-03 m ),",
                       "    )",
                       ")",
                       " ",
                       "",
                   }));
}

TEST_F(TorFile, NoNodesLeavesTheListEmpty) {
  STRAITW(0, X2, Y2, Z2, 0.001f, 5, field("w"), field("cs"));
  CURVEW(-1, X2, Y2, Z2, X2, 5, field("c"), field("cs"));
  EXPECT_EQ(tor(), (Lines{
                       "w  piecewise_straight_wire", "(", "  coor_sys         : ref(cs),",
                       "  nodes            : sequence", "    (", "    ),",
                       "  radius           :  1.000000E-03 m ", ")",
                       "c  curved_wire", "(", "  coor_sys         : ref(cs),",
                       "  nodes            : sequence", "    (", "    )", ")", " ", "",
                   }));
}

TEST_F(TorFile, MillimetresAndNegativeCoordinates) {
  const float x[1] = {-12.5f};
  const float y[1] = {0.25f};
  const float z[1] = {-0.001f};
  const float r[1] = {2.0f};
  CURVEW(1, x, y, z, r, 3, field("h"), field("cs"));
  STRAITW(1, x, y, z, r[0], 1, field("p"), field("cs"));
  Lines lines = tor();
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[5], "     struct(x: -1.250000E+01 mm, y:  2.500000E-01 mm, z: -1.000000E-03 mm, "
                      "radius:  2.000000E+00 mm),");
  EXPECT_EQ(lines[15], "     struct(x: -1.250000E+01 in, y:  2.500000E-01 in, z: -1.000000E-03 in),");
  EXPECT_EQ(lines[17], "  radius           :  2.000000E+00 in");
}

// Header line and coordinate-system line of both wires for names of every
// length that matters: the pending line is written once it passes 60 characters,
// and the forced write that ends the line then writes an empty line.
struct NameCase {
  std::string name;
  std::string cs;
  Lines straight_head;  // lines before "  nodes" of STRAITW
  Lines curved_head;    // the same for CURVEW
};

// Test names show the trimmed lengths of the names of a case.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "name of " << c.name.find_last_not_of(' ') + 1 << ", coor_sys of " << c.cs.find_last_not_of(' ') + 1;
}

class WireNames : public TorFile, public ::testing::WithParamInterface<NameCase> {};

TEST_P(WireNames, HeaderAndCoordinateSystemLines) {
  const NameCase& c = GetParam();
  STRAITW(1, X2, Y2, Z2, 1.0f, 5, c.name, c.cs);
  CURVEW(1, X2, Y2, Z2, X2, 5, c.name, c.cs);
  Lines lines = tor();
  // Both objects are complete and follow each other: nothing is left pending.
  std::size_t s = c.straight_head.size();
  std::size_t k = c.curved_head.size();
  ASSERT_EQ(lines.size(), s + 6 + k + 7);
  EXPECT_EQ(slice(lines, 0, s), c.straight_head);
  EXPECT_EQ(lines[s], "  nodes            : sequence");
  EXPECT_EQ(lines[s + 5], ")");
  EXPECT_EQ(slice(lines, s + 6, s + 6 + k), c.curved_head);
  EXPECT_EQ(lines[s + 6 + k], "  nodes            : sequence");
}

const std::string REF = "  coor_sys" + B9 + ": ref(";

INSTANTIATE_TEST_SUITE_P(
    Lengths, WireNames,
    ::testing::Values(
        // An all-blank name leaves the two blanks of the keyword at the start.
        NameCase{field(""), field("cs"),
                 {"  piecewise_straight_wire", "(", REF + "cs),"},
                 {"  curved_wire", "(", REF + "cs),"}},
        // Leading blanks are part of a name.
        NameCase{field(" w"), " cs",
                 {" w  piecewise_straight_wire", "(", REF + " cs),"},
                 {" w  curved_wire", "(", REF + " cs),"}},
        // 35 + 25 = 60 characters still fit; 33 + 25 + 2 = 60 as well.
        NameCase{field(name_of(35)), field(name_of(33)),
                 {name_of(35) + "  piecewise_straight_wire", "(", REF + name_of(33) + "),"},
                 {name_of(35) + "  curved_wire", "(", REF + name_of(33) + "),"}},
        // 34 and 35: "),", takes the line past 60, the forced write finds nothing.
        NameCase{field(name_of(36)), field(name_of(34)),
                 {name_of(36) + "  piecewise_straight_wire", "", "(", REF + name_of(34) + "),", ""},
                 {name_of(36) + "  curved_wire", "(", REF + name_of(34) + "),", ""}},
        NameCase{field(name_of(40)), field(name_of(35)),
                 {name_of(40) + "  piecewise_straight_wire", "", "(", REF + name_of(35) + "),", ""},
                 {name_of(40) + "  curved_wire", "(", REF + name_of(35) + "),", ""}},
        // 36 to 40: the name passes 60, so "),", stands alone.
        NameCase{field("w"), field(name_of(36)),
                 {"w  piecewise_straight_wire", "(", REF + name_of(36), "),"},
                 {"w  curved_wire", "(", REF + name_of(36), "),"}},
        NameCase{field("w"), field(name_of(40)),
                 {"w  piecewise_straight_wire", "(", REF + name_of(40), "),"},
                 {"w  curved_wire", "(", REF + name_of(40), "),"}}));

// The mesh reference object: its coordinate-system member ends with ")" alone,
// one character less than the wires' "),".
struct MeshCase {
  std::string name;
  std::string cs;
  std::string mesh_file;
  Lines lines;
};

void PrintTo(const MeshCase& c, std::ostream* os) {
  *os << "coor_sys of " << c.cs.find_last_not_of(' ') + 1 << ", mesh file of "
      << c.mesh_file.find_last_not_of(' ') + 1;
}

class MeshReference : public TorFile, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MeshReference, Lines) {
  const MeshCase& c = GetParam();
  write_tabulated_mesh(c.name, c.cs, c.mesh_file);
  EXPECT_EQ(tor(), c.lines);
}

const std::string FILE_NAME = "  file_name" + std::string(8, ' ') + ": ";

INSTANTIATE_TEST_SUITE_P(
    Names, MeshReference,
    ::testing::Values(
        MeshCase{field("ground"), field("cs"), field("ground.msh"),
                 {"ground  tabulated_mesh", "(", REF + "cs)", FILE_NAME + "ground.msh", ")"}},
        // A blank mesh file name leaves the member with its colon and blank.
        MeshCase{field("ground"), field("cs"), field(""),
                 {"ground  tabulated_mesh", "(", REF + "cs)", FILE_NAME, ")"}},
        // The file name is written as typed, leading blanks and 40 characters included.
        MeshCase{field(""), field("cs"), " " + name_of(39),
                 {"  tabulated_mesh", "(", REF + "cs)", FILE_NAME + " " + name_of(39), ")"}},
        // 34 + 25 + 1 = 60 fits; 35 passes 60 with ")", 36 to 40 with the name.
        MeshCase{field(name_of(40)), field(name_of(34)), field("g.msh"),
                 {name_of(40) + "  tabulated_mesh", "(", REF + name_of(34) + ")", FILE_NAME + "g.msh", ")"}},
        MeshCase{field("g"), field(name_of(35)), field("g.msh"),
                 {"g  tabulated_mesh", "(", REF + name_of(35) + ")", "", FILE_NAME + "g.msh", ")"}},
        MeshCase{field("g"), field(name_of(36)), field("g.msh"),
                 {"g  tabulated_mesh", "(", REF + name_of(36), ")", FILE_NAME + "g.msh", ")"}},
        MeshCase{field("g"), field(name_of(40)), field("g.msh"),
                 {"g  tabulated_mesh", "(", REF + name_of(40), ")", FILE_NAME + "g.msh", ")"}}));

}  // namespace
