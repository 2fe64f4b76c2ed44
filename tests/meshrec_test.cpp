/*
 * Checks the text that the mesh record writers put on MESH_CHANNEL, comparing whole lines and
 * their lengths. Each test hands its writer calls as a closure to mesh_lines, which runs them
 * against a file of their own and gives back the lines written. The column width of node numbers
 * in patch records outlives a call, so tests change it only through NodeWidth, whose scope ends by
 * putting 6 back.
 */
#include "meshrec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "channels.h"
#include "console.h"

namespace {

// A new fixture for each call keeps the records of earlier calls out of the result. The channel is
// closed before the file is read, so that the output is complete, and the fixture must live until
// then because the path lies in its directory.
std::vector<std::string> mesh_lines(const std::function<void()>& write) {
  ConsoleFixture console;
  const std::string path = console.dir().file("records.msh");
  open_output(MESH_CHANNEL, path);
  write();
  close_channel(MESH_CHANNEL);
  return lines_of(read_file(path));
}

const Cplx NONE{};

// Restores the usual node-field width after a test that selects the helix width.
struct NodeWidth {
  explicit NodeWidth(int width) { set_patch_node_width(width); }
  // Puts back 6, not the width found at construction, and does so even when a failed ASSERT leaves
  // the test early.
  ~NodeWidth() { set_patch_node_width(6); }
};

std::string blanks(std::size_t n) { return std::string(n, ' '); }

TEST(Wrnode, OneBlankBeforeTheNumberWhateverItsDigits) {
  struct Case {
    int node;
    const char* first_line;
  };
  // The pairs 9 and 10, 99 and 100, 999 and 1000 stand on both sides of a change in digit count,
  // where a number set in a fixed width would show extra blanks.
  const Case cases[] = {{1, "[node] 1"},       {9, "[node] 9"},     {10, "[node] 10"},
                        {99, "[node] 99"},     {100, "[node] 100"}, {999, "[node] 999"},
                        {1000, "[node] 1000"}, {10000, "[node] 10000"}, {99999, "[node] 99999"}};
  for (const Case& c : cases) {
    const auto lines = mesh_lines([&] { WRNODE(c.node, 0.0f, 0.0f, 0.0f); });
    ASSERT_EQ(lines.size(), 2u) << c.node;
    EXPECT_EQ(lines[0], c.first_line);
  }
}

TEST(Wrnode, CoordinatesInThreeScientificFields) {
  const auto zero = mesh_lines([] { WRNODE(1, 0.0f, 0.0f, 0.0f); });
  EXPECT_EQ(zero[1], "  0.0000000E+00  0.0000000E+00  0.0000000E+00");
  // Three fields of 15 columns: zero takes 13 characters after two blanks, and a minus sign uses
  // up one of the blanks.
  EXPECT_EQ(zero[1].size(), 45u);
  // A negative zero is written as zero; a negative value keeps its sign.
  const auto mixed = mesh_lines([] { WRNODE(7, -0.0f, -1.5f, 0.25f); });
  EXPECT_EQ(mixed[1], "  0.0000000E+00 -1.5000000E+00  2.5000000E-01");
}

TEST(Patch, FourNodeRecord) {
  const auto lines = mesh_lines([] { PATCH4(1, {1, 2, 3, 4}, 0, 0, NONE); });
  const std::vector<std::string> expected = {
      "[patch]   1", " 4    0   0  0.0000  0.0000", "     1     2     3     4"};
  EXPECT_EQ(lines, expected);
}

TEST(Patch, AttributesPassThrough) {
  const auto lines = mesh_lines([] { PATCH3(5, {7, 8, 9}, 1, -2, Cplx{0.25f, -0.5f}); });
  const std::vector<std::string> expected = {"[patch]   5", " 3    1  -2  0.2500 -0.5000",
                                             "     7     8     9"};
  EXPECT_EQ(lines, expected);
}

TEST(Patch, SixteenNodesInSixOrFiveColumns) {
  int nodes[16];
  for (int i = 0; i < 16; ++i) nodes[i] = i + 1;
  const auto six = mesh_lines([&] { PATCH16(12, nodes, 0, 0, NONE); });
  EXPECT_EQ(six[0], "[patch]  12");
  EXPECT_EQ(six[1], " 16    0   0  0.0000  0.0000");
  EXPECT_EQ(six[1].size(), 28u);
  EXPECT_EQ(six[2].size(), 96u);
  EXPECT_EQ(six[2].substr(0, 12), blanks(5) + "1" + blanks(5) + "2");

  // Stays in force to the end of the test, so only the second record has 5 columns a node: 16 * 5
  // = 80 characters, the last number's field starting at 75.
  NodeWidth helix(5);
  const auto five = mesh_lines([&] { PATCH16(12, nodes, 0, 0, NONE); });
  EXPECT_EQ(five[0], six[0]);
  EXPECT_EQ(five[1], six[1]);
  EXPECT_EQ(five[2].size(), 80u);
  EXPECT_EQ(five[2].substr(0, 10), blanks(4) + "1" + blanks(4) + "2");
  EXPECT_EQ(five[2].substr(75), blanks(3) + "16");
}

TEST(Patch, EveryWriterWritesItsNodeCountAndNodes) {
  int n[25];
  for (int i = 0; i < 25; ++i) n[i] = 100 + i;
  struct Case {
    int k;
    const char* count_field;
    std::function<void()> write;
  };
  const Case cases[] = {
      {3, " 3 ", [&] { PATCH3(1, {n[0], n[1], n[2]}, 0, 0, NONE); }},
      {4, " 4 ", [&] { PATCH4(1, {n[0], n[1], n[2], n[3]}, 0, 0, NONE); }},
      {7, " 7 ",
       [&] {
         const int nodes[7] = {n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
         PATCH7(1, nodes, 0, 0, NONE);
       }},
      {9, " 9 ",
       [&] {
         const int nodes[9] = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]};
         PATCH9(1, nodes, 0, 0, NONE);
       }},
      {16, " 16 ",
       [&] {
         int nodes[16];
         for (int i = 0; i < 16; ++i) nodes[i] = n[i];
         PATCH16(1, nodes, 0, 0, NONE);
       }},
      {25, " 25 ", [&] { PATCH25(1, n, 0, 0, NONE); }},
  };
  for (int width : {6, 5}) {
    // Declared inside the loop so that the width is 6 again after each pass. The nodes must stay
    // on one line even for PATCH25: 150 characters at width 6.
    NodeWidth selected(width);
    for (const Case& c : cases) {
      const auto lines = mesh_lines(c.write);
      ASSERT_EQ(lines.size(), 3u) << c.k;
      EXPECT_EQ(lines[1], std::string(c.count_field) + "   0   0  0.0000  0.0000") << c.k;
      EXPECT_EQ(lines[2].size(), static_cast<std::size_t>(c.k * width)) << c.k;
      std::string expected;
      for (int i = 0; i < c.k; ++i)
        expected += blanks(static_cast<std::size_t>(width - 3)) + std::to_string(100 + i);
      EXPECT_EQ(lines[2], expected) << c.k;
    }
  }
}

// The arguments 9.5, -3.0, 1.0 and 2.0 must leave no trace in the record. Its second line has 5
// columns for the two integers, 16 for the complex value and 10 for nodes 5 and 6: 31.
TEST(Mwire, WritesNumberIntegersComplexAndTwoNodes) {
  const auto lines =
      mesh_lines([] { MWIRE(1, 2, 5, 6, 9.5f, -3.0f, 0, NONE, 1.0f, 2.0f); });
  const std::vector<std::string> expected = {"[wire]    1", " 2  0  0.0000  0.0000    5    6"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(lines[1].size(), 31u);
}

TEST(Mregion, GeneralForm) {
  // The number takes three columns here and the four values 12 each, unlike the fixed "[region] 0"
  // of the mesh opening.
  const auto lines = mesh_lines([] { MREGION(0, 1.0f, 1.0f, 0.0f, 0.0f); });
  const std::vector<std::string> expected = {"[region]  0",
                                             "   1.000E+00   1.000E+00   0.000E+00   0.000E+00"};
  EXPECT_EQ(lines, expected);
}

TEST(MeshOpening, SixLinesWithTheTitle) {
  const std::vector<std::string> expected = {"[version]",  "TICRA Mesh File, Version 1.0",
                                             "[title]",    " MoM Mesh Corner Reflector",
                                             "[region] 0", " 1.0  1.0  0."};
  EXPECT_EQ(mesh_lines([] { mesh_opening(" MoM Mesh Corner Reflector"); }), expected);
  // A title given without its leading blank gets it.
  EXPECT_EQ(mesh_lines([] { mesh_opening("MoM Mesh Corner Reflector"); }), expected);
}

TEST(MeshOpening, HeaderAndRegionAlone) {
  const std::vector<std::string> expected = {"[version]", "TICRA Mesh File, Version 1.0",
                                             "[title]", "[region] 0", " 1.0  1.0  0."};
  // The two calls together give the opening without a title line: five lines instead of six.
  EXPECT_EQ(mesh_lines([] {
              mesh_header();
              mesh_region0();
            }),
            expected);
}

}  // namespace
