// Whole runs of pelvaro: the example folder, the dialogue in both modes, node and
// patch numbers running on across element position files, and answers kept from
// file to file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run.h"

namespace {

const std::string ZERO3 = "  0.0000000E+00  0.0000000E+00  0.0000000E+00";

// The coordinate line of node n, or "" when the mesh has no record of it.
std::string node_coords(const std::vector<std::string>& mesh, int n) {
  const std::string head = "[node] " + std::to_string(n);
  for (std::size_t i = 0; i + 1 < mesh.size(); ++i)
    if (mesh[i] == head) return mesh[i + 1];
  return "";
}

// The node numbers of all node records, and the patch numbers of all patch
// records, in file order.
std::vector<int> record_numbers(const std::vector<std::string>& mesh, const std::string& tag) {
  std::vector<int> numbers;
  for (const auto& line : mesh)
    if (line.rfind(tag, 0) == 0) numbers.push_back(std::stoi(line.substr(tag.size())));
  return numbers;
}

std::vector<int> one_to(int n) {
  std::vector<int> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

std::vector<std::string> opening_lines() {
  return {"[version]", "TICRA Mesh File, Version 1.0", "[title]",
          " MoM Mesh Ground Plane instead of Array Elements", "[region] 0", " 1.0  1.0  0."};
}

std::string pad40(const std::string& s) { return s + std::string(40 - s.size(), ' '); }

const std::string ONE_M_ELEMENT = "one element\n++++\nm\n1 1.0 0.0 0.0 0.0 0.0 0.0\n";

}  // namespace

// The README command: the answer file of examples/pelvaro replayed from a copy of
// that folder (3 elements in mm, then 2 in cm).
TEST(PelvaroRun, ExampleFolder) {
  TempDir dir;
  for (const char* name : {"pelvaro.ans", "array_mm.isp", "array_cm.isp"})
    dir.write(name, read_file(source_dir() + "/examples/pelvaro/" + name));
  RunResult r = run_in(dir, "pelvaro", "1\npelvaro.ans\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" Input units: mm\n"), std::string::npos);
  EXPECT_NE(r.out.find(" Input units: cm\n"), std::string::npos);

  auto mesh = lines_of(dir.read("ground.msh"));
  ASSERT_EQ(mesh.size(), 6u + 5 * (2 * 49 + 3 * 4));
  EXPECT_EQ(std::vector<std::string>(mesh.begin(), mesh.begin() + 6), opening_lines());

  // First mm element at 1000 mm, plates 600 mm wide: centre and +x edge in metres.
  EXPECT_EQ(node_coords(mesh, 1), "  1.0000000E+00" + ZERO3.substr(15));
  EXPECT_EQ(node_coords(mesh, 26), "  1.3000000E+00" + ZERO3.substr(15));
  // First cm element at (100, 200, 0) cm.
  EXPECT_EQ(node_coords(mesh, 148), "  1.0000000E+00  2.0000000E+00  0.0000000E+00");

  // Every node number 1 to 245 once, patches 1 to 20 in order.
  std::vector<int> nodes = record_numbers(mesh, "[node] ");
  std::sort(nodes.begin(), nodes.end());
  EXPECT_EQ(nodes, one_to(245));
  EXPECT_EQ(record_numbers(mesh, "[patch]"), one_to(20));

  // The second file's first plate: its centre node 148 is the first record after
  // patch 12, and its first patch, 13, names the +x,+y quadrant from node 148.
  std::size_t after12 = 0;
  for (std::size_t i = 0; i < mesh.size(); ++i)
    if (mesh[i] == "[patch]  12") after12 = i + 3;
  ASSERT_GT(after12, 0u);
  EXPECT_EQ(mesh[after12], "[node] 148");
  std::size_t p13 = 0;
  for (std::size_t i = 0; i < mesh.size(); ++i)
    if (mesh[i] == "[patch]  13") p13 = i;
  ASSERT_GT(p13, 0u);
  EXPECT_EQ(mesh[p13 + 1], " 16    0   0  0.0000  0.0000");
  std::string nodes13;
  for (int n : {148, 149, 157, 173, 151, 150, 158, 174, 161, 160, 159, 175, 179, 178, 177, 176}) {
    std::string s = std::to_string(n);
    nodes13 += std::string(6 - s.size(), ' ') + s;
  }
  EXPECT_EQ(mesh[p13 + 2], nodes13);
}

// Replay mode: every answer echoed after its prompt, the units line on a line of
// its own; another-file answer 0 ends the run after the first file.
TEST(PelvaroRun, ReplayDialogue) {
  TempDir dir;
  dir.write("a.isp", ONE_M_ELEMENT);
  dir.write("run.ans", "g.msh\na.isp\n1\n6 6\n6\n0\n");
  RunResult r = run_in(dir, "pelvaro", "1\nrun.ans\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " GRASP MoM Extended Ground Plane around array\n"
            " Enter 1 for file inputs  Enter file "
            " Enter output mesh (*.msh) file for ground plane " + pad40("g.msh") + "\n" +
            " Enter array *.ISP file " + pad40("a.isp") + "\n" +
            " Enter number of array elements            1\n"
            " Input units: m \n"
            " Enter Ground plane Y-axis width, X-axis width along top "
            "   6.000000       6.000000    \n"
            " Enter X-axis center width    6.000000    \n"
            " Enter 1 for another *.ISP file            0\n");
  auto mesh = lines_of(dir.read("g.msh"));
  EXPECT_EQ(mesh.size(), 6u + 2 * 49 + 3 * 4);
  EXPECT_EQ(node_coords(mesh, 1), "  1.0000000E+00" + ZERO3.substr(15));
  EXPECT_EQ(node_coords(mesh, 26), "  4.0000000E+00" + ZERO3.substr(15));
  EXPECT_EQ(record_numbers(mesh, "[patch]"), one_to(4));
}

// Console mode: nothing echoed, so the units line continues the open prompt line
// of the element count, and the last prompt's line is ended at the end.
TEST(PelvaroRun, ConsoleDialogue) {
  TempDir dir;
  dir.write("a.isp", ONE_M_ELEMENT);
  RunResult r = run_in(dir, "pelvaro", "2\ng.msh\na.isp\n1\n6 6\n6\n2\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            " GRASP MoM Extended Ground Plane around array\n"
            " Enter 1 for file inputs "
            " Enter output mesh (*.msh) file for ground plane "
            " Enter array *.ISP file "
            " Enter number of array elements "
            " Input units: m \n"
            " Enter Ground plane Y-axis width, X-axis width along top "
            " Enter X-axis center width "
            " Enter 1 for another *.ISP file \n");
  EXPECT_EQ(lines_of(dir.read("g.msh")).size(), 6u + 2 * 49 + 3 * 4);
}

// One N, one pair of widths, one centre width, one another-file answer and one
// element record for the whole run: a slash keeps what the previous file left.
// The second file's record gives only its number, so its plate repeats the first;
// the kept another-file answer 1 asks for a third file, whose N = 0 writes no
// plate but still asks the widths.
TEST(PelvaroRun, NullAnswersKeepValuesAcrossFiles) {
  TempDir dir;
  dir.write("a.isp", ONE_M_ELEMENT);
  dir.write("b.isp", "second\n++++\nm\n2 /\n");
  dir.write("run.ans",
            "g.msh\n"
            "a.isp\n1\n6 6\n6\n1\n"
            "b.isp\n/\n/\n/\n/\n"
            "a.isp\n0\n/\n/\n0\n");
  RunResult r = run_in(dir, "pelvaro", "1\nrun.ans\n");
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t asked = 0;
  for (std::size_t at = r.out.find(" Enter X-axis center width    6.000000    \n");
       at != std::string::npos; at = r.out.find(" Enter X-axis center width    6.000000    \n", at + 1))
    ++asked;
  EXPECT_EQ(asked, 3u);
  EXPECT_NE(r.out.find(" Enter number of array elements            0\n"), std::string::npos);

  auto mesh = lines_of(dir.read("g.msh"));
  ASSERT_EQ(mesh.size(), 6u + 2 * (2 * 49 + 3 * 4));
  EXPECT_EQ(record_numbers(mesh, "[patch]"), one_to(8));
  for (int offset : {0, 1, 25, 28, 40, 48})
    EXPECT_EQ(node_coords(mesh, 50 + offset), node_coords(mesh, 1 + offset)) << offset;
}
