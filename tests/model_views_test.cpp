// The views of a placed model: the scene (what is drawn and which findings touch
// it), the VTK unstructured grid and the SVG picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "checks.h"
#include "mesh.h"
#include "model_files.h"
#include "scene.h"
#include "svg.h"
#include "svg_sheet.h"
#include "text.h"
#include "vtu.h"

namespace {

using model::Mark;

// A mesh file of the given node records (in that order) and patches.
struct Node {
  // Not owned: the characters must stay where they are until mesh_text() has copied them.
  int number;
  const char* xyz;
};
std::string mesh_text(const std::vector<Node>& nodes, const std::vector<std::vector<int>>& patches,
                      const std::string& wires = "") {
  std::string s = "[version]\nTICRA Mesh File, Version 1.0\n[title]\n test\n[region] 0\n 1.0  1.0  0.\n";
  for (const Node& n : nodes) s += "[node] " + std::to_string(n.number) + "\n " + n.xyz + "\n";
  // Patches are numbered from 1 in the order given, and each record states its own node count.
  // Node numbers are not checked against the node list, so a test can name a node that does not
  // exist.
  int number = 1;
  for (const auto& p : patches) {
    s += "[patch]   " + std::to_string(number++) + "\n " + std::to_string(p.size()) + "    0   0  0.0000  0.0000\n";
    for (int n : p) s += " " + std::to_string(n);
    s += "\n";
  }
  return s + wires;
}

// A flat 4 x 4 grid of nodes 1 to 16 (node 4 j + i + 1 at x = i, y = j), written
// from node 16 down to node 1, as one 16-node patch; beside it a 4-node plate.
std::string grid_mesh() {
  static std::vector<std::string> xyz;
  std::vector<Node> nodes;
  // The nodes hold pointers into these strings, so all sixteen are built before the first c_str()
  // is taken: a push_back that moved the vector's storage could leave earlier pointers dangling.
  // The vector is static and still holds the strings of the last call, hence the clear().
  xyz.clear();
  for (int n = 16; n >= 1; --n) xyz.push_back(std::to_string((n - 1) % 4) + " " + std::to_string((n - 1) / 4) + " 0");
  // Node n is at index 16 - n, so node 16 with "3 3 0" comes first and node 5 with "0 1 0" is at
  // index 11. As number and position differ, mixing them up shows in the tests below.
  for (int n = 16; n >= 1; --n) nodes.push_back({n, xyz[static_cast<std::size_t>(16 - n)].c_str()});
  nodes.push_back({17, "5 0 0"});
  nodes.push_back({18, "6 0 0"});
  nodes.push_back({19, "6 1 0"});
  nodes.push_back({20, "5 1 0"});
  std::vector<int> grid;
  for (int n = 1; n <= 16; ++n) grid.push_back(n);
  // The 16-node patch lists its nodes from 1 up, row by row, against the order of the records. The
  // wire record joins nodes 17 and 18 of the small plate, so it shares points with the second
  // patch.
  return mesh_text(nodes, {grid, {17, 18, 19, 20}}, "[wire]    1\n 0  0  0.0000  0.0000   17   18\n");
}

const std::string MESH_OBJECT = "plate  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : grid.msh\n)\n";

std::string wire_object(const std::string& name, const std::vector<std::string>& points, const char* unit = "m") {
  std::string s = name + "  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n";
  for (const std::string& p : points) {
    std::string q = p;
    std::string out;
    std::size_t at = 0;
    const char* axes[3] = {"x", "y", "z"};
    // Cuts "x y z" at single blanks. For "0 0 0.5" the start goes 0, 2, 4; behind the last number
    // no blank is found, and npos - at is a length far beyond the end, which substr() cuts to what
    // is left.
    for (int k = 0; k < 3; ++k) {
      const std::size_t blank = q.find(' ', at);
      out += std::string(k ? ", " : "") + axes[k] + ": " + q.substr(at, blank - at) + " " + unit;
      at = blank == std::string::npos ? q.size() : blank + 1;
    }
    s += "     struct(" + out + "),\n";
  }
  return s + "    ),\n  radius           :  1.000000E-03 " + unit + "\n)\n";
}

// The two feeds stand at x = 1 and 2 with z = 0.5, on the default wire that runs from x = 0 to 3.
// Their lengths stay in metres whatever unit the wire has, which matters to the test of the
// engineer's unit.
const std::string GENERATOR =
    "vg  voltage_generator\n(\n  generators      :sequence\n(\n"
    "    struct(x:  1.0 m , y:  0.0 m , z:  0.5 m ,\n    amplitude:  1.00000E+00 V, phase:    0.000),\n"
    "    struct(x:  2.0 m , y:  0.0 m , z:  0.5 m ,\n    amplitude:  1.00000E+00 V, phase:    0.000),\n"
    "   ),\n  parameter_selection : s_parameters,\n  parameter_file   : a.s2p,\n  coor_sys         : ref(cs)\n)\n";

// The objects come in the order plate, w, vg, and a.tor is file 0 and grid.msh file 1; the tests
// use these indices. Only a.tor is named in the second argument, and the mesh comes in through the
// plate's file_name.
std::unique_ptr<model::Model> whole_model(const std::string& wires = wire_object("w", {"0 0 0.5", "3 0 0.5"})) {
  return model_of({{"a.tor", MESH_OBJECT + wires + GENERATOR}, {"grid.msh", grid_mesh()}}, {"a.tor"});
}

// A finding about a subject, at no line of its file.
model::Finding about(model::Severity severity, model::Subject subject, std::uint32_t file, std::string message = "m") {
  model::Finding f;
  f.severity = severity;
  f.check = model::Check::Object;
  f.subject = subject;
  f.file = file;
  f.message = std::move(message);
  return f;
}

// The text between the opening tag that holds `name` and its closing tag.
std::string array_text(const std::string& vtu, const std::string& name) {
  const std::size_t at = vtu.find("Name=\"" + name + "\"");
  if (at == std::string::npos) return "";
  const std::size_t begin = vtu.find('>', at) + 1;
  const std::size_t end = vtu.find("</", begin);
  std::string s = vtu.substr(begin, end - begin);
  // One blank between values.
  std::string out;
  for (char c : s) {
    const bool blank = c == ' ' || c == '\n';
    // A run of blanks and line ends becomes one blank and a leading one is dropped, so the tests
    // compare values and not the writer's line breaks.
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Collects 6 bits per character and gives out a byte whenever 8 are there. "AQ==" brings 0 and 16,
// so acc is 16 with 12 bits; shifted right by 4 that is the byte 1, and the 4 bits left over are
// padding.
std::vector<unsigned char> base64(const std::string& text) {
  std::vector<unsigned char> out;
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const char* at = std::strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/", c);
    // strchr() also finds the zero that ends the alphabet, so c == 0 needs its own test. Padding,
    // blanks and line ends are skipped.
    if (c == '=' || !at || c == 0) continue;
    acc = (acc << 6) | static_cast<std::uint32_t>(at - "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<unsigned char>(acc >> bits));
    }
  }
  return out;
}

// ---- the order of a patch's nodes in its cell -------------------------------------

TEST(VtkPatchCell, EachPatchKindAsItsCell) {
  struct Case {
    int kind, type;
    std::vector<int> order;
  };
  // order[k] is the place in the patch's node list of the cell's point k. For 9 nodes the place is
  // 3 j + i: the corners 0, 2, 8, 6, then the edge middles 1, 5, 7, 3 and the centre 4. Counts
  // that are no patch kind, here 5 and -1, give type 0 and an empty order.
  const std::vector<Case> cases = {
      {3, model::VTK_TRIANGLE, {0, 1, 2}},
      {4, model::VTK_QUAD, {0, 1, 2, 3}},
      {7, model::VTK_LAGRANGE_TRIANGLE, {0, 1, 2, 3, 4, 5, 6}},
      // The grids row by row; VTK: corners, the points inside the edges j = 0,
      // i = n, j = n (in +i) and i = 0 (in +j), then the interior row by row.
      {9, model::VTK_LAGRANGE_QUADRILATERAL, {0, 2, 8, 6, 1, 5, 7, 3, 4}},
      {16, model::VTK_LAGRANGE_QUADRILATERAL, {0, 3, 15, 12, 1, 2, 7, 11, 13, 14, 4, 8, 5, 6, 9, 10}},
      {25, model::VTK_LAGRANGE_QUADRILATERAL,
       {0, 4, 24, 20, 1, 2, 3, 9, 14, 19, 21, 22, 23, 5, 10, 15, 6, 7, 8, 11, 12, 13, 16, 17, 18}},
      {5, 0, {}},
      {-1, 0, {}},
  };
  for (const Case& c : cases) {
    const model::VtkPatchCell& cell = model::vtk_patch_cell(c.kind);
    EXPECT_EQ(cell.type, c.type) << c.kind;
    EXPECT_EQ(cell.order, c.order) << c.kind;
    if (!model::is_patch_kind(c.kind)) continue;
    // The cell's corners are the corners the checks walk round, in their order.
    const std::vector<int>& corners = model::patch_corners(c.kind);
    EXPECT_EQ(std::vector<int>(cell.order.begin(), cell.order.begin() + static_cast<long>(corners.size())), corners)
        << c.kind;
  }
}

// ---- the scene ----------------------------------------------------------------------

TEST(Scene, PartsAndItemsOfAModel) {
  auto m = whole_model();
  const model::Scene s = model::build_scene(*m, {});
  ASSERT_EQ(s.parts.size(), 3u);
  EXPECT_EQ(model::part_name(*m, s.parts[0]), "plate");
  EXPECT_EQ(model::part_type(*m, s.parts[0]), "tabulated_mesh");
  EXPECT_EQ(s.parts[0].patches, 2u);
  EXPECT_EQ(s.parts[0].wires, 1u);  // the wire record of the mesh
  EXPECT_EQ(model::part_name(*m, s.parts[1]), "w");
  EXPECT_EQ(model::part_name(*m, s.parts[2]), "vg");
  EXPECT_EQ(s.parts[2].feeds, 2u);
  EXPECT_EQ(s.patches.size(), 2u);
  ASSERT_EQ(s.wires.size(), 2u);
  EXPECT_EQ(s.wires[0].use, 0);
  EXPECT_EQ(s.wires[0].number, 1);
  EXPECT_EQ(s.wires[1].use, -1);
  EXPECT_EQ(s.wire_segments, 2u);
  EXPECT_EQ(s.feeds.size(), 2u);
  EXPECT_EQ(s.box.lo.x, 0);
  EXPECT_EQ(s.box.hi.x, 6);
  EXPECT_EQ(s.box.hi.z, 0.5);
  // A mesh file named on its own is a part of its own.
  auto alone = model_of({{"grid.msh", grid_mesh()}}, {"grid.msh"});
  const model::Scene t = model::build_scene(*alone, {});
  ASSERT_EQ(t.parts.size(), 1u);
  EXPECT_EQ(model::part_name(*alone, t.parts[0]), "grid.msh");
  EXPECT_EQ(model::part_type(*alone, t.parts[0]), "mesh file");
}

// Node 9 of the first patch and node 7 of the wire do not exist, so both items are left out. The
// remaining patch keeps its index 1 in the mesh, so a scene patch still leads back to its record.
TEST(Scene, PatchesThatNameMissingNodesAreLeftOut) {
  auto m = model_of({{"g.msh", mesh_text({{1, "0 0 0"}, {2, "1 0 0"}, {3, "1 1 0"}}, {{1, 2, 3, 9}, {1, 2, 3}},
                                         "[wire]    1\n 0  0  0.0000  0.0000    1    7\n")}},
                    {"g.msh"});
  const model::Scene s = model::build_scene(*m, {});
  ASSERT_EQ(s.patches.size(), 1u);
  EXPECT_EQ(s.patches[0].patch, 1u);
  EXPECT_TRUE(s.wires.empty());
}

// Which items a finding marks: the ones it is about.
TEST(Scene, FindingsMarkTheItemsTheyAreAbout) {
  auto m = whole_model(wire_object("w", {"0 0 0.5", "1 0 0.5", "3 0 0.5"}));
  const std::uint32_t tor = 0, msh = 1;
  ASSERT_EQ(m->files[msh].path, "grid.msh");
  ASSERT_EQ(m->objects[1].name, "w");
  ASSERT_EQ(m->objects[2].name, "vg");
  ASSERT_EQ(m->meshes[0].mesh.nodes[11].number, 5);  // records run from node 16 down
  using S = model::Subject;
  const auto W = model::Severity::Warning, E = model::Severity::Error;
  struct Case {
    const char* what;
    model::Finding finding;
    std::vector<Mark> patches, wires, feeds;
    std::vector<std::uint32_t> marked_points;  // of the wire object
    Mark whole;                                // of the wire object
    std::size_t rings;
  };
  const Mark N = Mark::None, MW = Mark::Warning, ME = Mark::Error;
  const std::vector<Case> cases = {
      {"a wire's point", about(W, S::wire_point(1, 1), tor), {N, N}, {N, MW}, {N, N}, {1}, N, 1},
      {"a wire", about(E, S::of_object(1), tor), {N, N}, {N, ME}, {N, N}, {}, ME, 0},
      {"a feed", about(W, S::feed(2, 1), tor), {N, N}, {N, N}, {N, MW}, {}, N, 0},
      {"a generator", about(E, S::of_object(2), tor), {N, N}, {N, N}, {ME, ME}, {}, N, 0},
      {"a mesh node", about(W, S::mesh_item(S::What::MeshNode, 0, 11), msh), {MW, N}, {N, N}, {N, N}, {}, N, 1},
      {"a patch", about(E, S::mesh_item(S::What::MeshPatch, 0, 1), msh), {N, ME}, {N, N}, {N, N}, {}, N, 0},
      {"a whole mesh file", about(W, S::whole_file(), msh), {MW, MW}, {MW, N}, {N, N}, {}, N, 0},
      {"the mesh object", about(E, S::of_object(0), tor), {ME, ME}, {ME, N}, {N, N}, {}, N, 0},
      {"a place only", about(E, S::nothing(), tor), {N, N}, {N, N}, {N, N}, {}, N, 0},
      {"an object the model lacks", about(E, S::of_object(99), tor), {N, N}, {N, N}, {N, N}, {}, N, 0},
  };
  for (const Case& c : cases) {
    const model::Scene s = model::build_scene(*m, {c.finding});
    // Laid out at the same time, the same scene.
    const model::Scene t = model::build_scene(*m, {c.finding}, 0);
    ASSERT_EQ(t.wires.size(), s.wires.size()) << c.what;
    for (std::size_t w = 0; w < s.wires.size(); ++w) {
      EXPECT_EQ(t.wires[w].part, s.wires[w].part) << c.what;
      EXPECT_EQ(t.wires[w].mark, s.wires[w].mark) << c.what;
      EXPECT_EQ(t.wires[w].marked_first, s.wires[w].marked_first) << c.what;
      EXPECT_EQ(t.wires[w].marked_count, s.wires[w].marked_count) << c.what;
    }
    ASSERT_EQ(t.feeds.size(), s.feeds.size()) << c.what;
    for (std::size_t f = 0; f < s.feeds.size(); ++f) {
      EXPECT_EQ(t.feeds[f].part, s.feeds[f].part) << c.what;
      EXPECT_EQ(t.feeds[f].mark, s.feeds[f].mark) << c.what;
    }
    EXPECT_EQ(t.marked_points, s.marked_points) << c.what;
    EXPECT_EQ(t.rings.size(), s.rings.size()) << c.what;
    EXPECT_EQ(t.wire_segments, s.wire_segments) << c.what;
    ASSERT_EQ(t.parts.size(), s.parts.size()) << c.what;
    for (std::size_t p = 0; p < s.parts.size(); ++p) {
      EXPECT_EQ(t.parts[p].object, s.parts[p].object) << c.what;
      EXPECT_EQ(t.parts[p].wires, s.parts[p].wires) << c.what;
      EXPECT_EQ(t.parts[p].feeds, s.parts[p].feeds) << c.what;
    }
    for (const auto& [a, b] : {std::pair{t.box.lo, s.box.lo}, std::pair{t.box.hi, s.box.hi}}) {
      EXPECT_EQ(a.x, b.x) << c.what;
      EXPECT_EQ(a.y, b.y) << c.what;
      EXPECT_EQ(a.z, b.z) << c.what;
    }
    std::vector<Mark> patches, wires, feeds;
    for (const auto& p : s.patches) patches.push_back(p.mark);
    for (const auto& w : s.wires) wires.push_back(w.mark);
    for (const auto& f : s.feeds) feeds.push_back(f.mark);
    EXPECT_EQ(patches, c.patches) << c.what;
    EXPECT_EQ(wires, c.wires) << c.what;
    EXPECT_EQ(feeds, c.feeds) << c.what;
    const auto marked = s.marked_points.begin() + s.wires[1].marked_first;
    EXPECT_EQ(std::vector<std::uint32_t>(marked, marked + s.wires[1].marked_count), c.marked_points) << c.what;
    EXPECT_EQ(s.wires[1].whole, c.whole) << c.what;
    EXPECT_EQ(s.rings.size(), c.rings) << c.what;
  }
  // The worst of several.
  const model::Scene s =
      model::build_scene(*m, {about(W, S::wire_point(1, 1), tor), about(E, S::wire_point(1, 1), tor)});
  EXPECT_EQ(s.wires[1].mark, ME);
}

// The findings of a read model and of its checks name what they are about.
TEST(Scene, FindingsOfTheReaderAndTheChecksNameTheirSubject) {
  auto m = whole_model(wire_object("w", {"0 0 0.5", "0 0 0.5", "3 0 0.5"}));
  std::vector<model::Finding> checks = model::run_checks(*m, {});
  const model::Finding* zero = nullptr;
  for (const model::Finding& f : checks)
    if (f.check == model::Check::WireSegment) zero = &f;
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->subject.what, model::Subject::What::WirePoint);
  EXPECT_EQ(zero->subject.object, 1);
  EXPECT_EQ(zero->subject.item, 1u);
  EXPECT_EQ(model::check_name(zero->check), "wire-segment");
}

// With two points the wire brings 7 lengths in mm, its radius included, against the generator's 6
// in m; with three points it brings 10 in inches. A mesh file on its own gives m.
TEST(Scene, TheEngineersUnit) {
  EXPECT_EQ(model::engineer_unit(*whole_model(wire_object("w", {"0 0 5", "30 0 5"}, "mm"))), "mm");
  // Most of the lengths decide (the generator's are in metres).
  auto inches = whole_model(wire_object("w", {"0 0 5", "30 0 5", "40 0 5"}, "in"));
  EXPECT_EQ(model::engineer_unit(*inches), "in");
  EXPECT_EQ(model::engineer_unit(*model_of({{"grid.msh", grid_mesh()}}, {"grid.msh"})), "m");
}

// ---- the VTK file ------------------------------------------------------------------

TEST(Vtu, PointsCellsAndTheirData) {
  auto m = whole_model();
  const model::Scene s = model::build_scene(*m, {});
  const std::string vtu = model::vtu_text(*m, s);
  EXPECT_EQ(vtu.rfind("<?xml version=\"1.0\"?>\n<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"LittleEndian\" "
                      "header_type=\"UInt64\">\n",
                      0),
            0u);
  // 20 mesh nodes, 2 wire points, 2 feeds; 2 patches, 2 wires (the mesh's and the
  // wire object, a line each), 2 feeds.
  EXPECT_NE(vtu.find("<Piece NumberOfPoints=\"24\" NumberOfCells=\"6\">"), std::string::npos);
  EXPECT_EQ(array_text(vtu, "types"), "70 9 3 3 1 1");
  // Node 4 j + i + 1 is point 16 - (4 j + i + 1): the grid's corners 1, 4, 16, 13
  // are points 15, 12, 0, 3.
  EXPECT_EQ(array_text(vtu, "connectivity"), "15 12 0 3 14 13 8 4 2 1 11 7 10 9 6 5 16 17 18 19 16 17 20 21 22 23");
  EXPECT_EQ(array_text(vtu, "offsets"), "16 20 22 24 25 26");
  EXPECT_EQ(array_text(vtu, "node"), "16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 17 18 19 20 1 2 1 2");
  EXPECT_EQ(array_text(vtu, "object"), "0 0 0 1 2 2");
  EXPECT_EQ(array_text(vtu, "kind"), "0 0 1 1 2 2");
  EXPECT_EQ(array_text(vtu, "number"), "1 2 1 1 1 2");
  EXPECT_EQ(array_text(vtu, "finding"), "0 0 0 0 0 0");
  const std::string points = array_text(vtu, "Points");
  EXPECT_EQ(points.substr(0, 12), "3 3 0 2 3 0 ");
  EXPECT_NE(points.find(" 0 0 0.5 3 0 0.5 1 0 0.5 2 0 0.5"), std::string::npos) << points;
  // The names of the parts, each a line of its bytes ended by 0, as unsigned bytes
  // (no String array: meshio reads none); their types.
  EXPECT_EQ(array_text(vtu, "object_name"), "112 108 97 116 101 0 119 0 118 103 0");
  EXPECT_NE(vtu.find("<Array type=\"UInt8\" Name=\"object_name\" NumberOfTuples=\"11\" format=\"ascii\">"),
            std::string::npos);
  EXPECT_NE(vtu.find("<Array type=\"UInt8\" Name=\"kind_name\" NumberOfTuples=\"16\" format=\"ascii\">"),
            std::string::npos);
  EXPECT_EQ(vtu.find("String"), std::string::npos);
  EXPECT_EQ(array_text(vtu, "object_type"), "0 1 2");
  EXPECT_NE(vtu.find("<Array type=\"Int32\" Name=\"object_type\" NumberOfTuples=\"3\" format=\"ascii\">"),
            std::string::npos);
  const std::string end = "    </Piece>\n  </UnstructuredGrid>\n</VTKFile>\n";
  EXPECT_EQ(vtu.substr(vtu.size() - end.size()), end);
}

// The grid made on several threads (its patches, runs of its wires and runs of
// its feeds each into their places) is the grid made on one, in ASCII and binary.
TEST(Vtu, TheGridOnThreadsIsTheGridOnOne) {
  auto m = whole_model(wire_object("w2", {"0 0 1", "1 0 1", "2 0 1", "3 0 1", "4 0 1"}));
  const model::Finding g = about(model::Severity::Warning, model::Subject::wire_point(1, 3), 0);
  const model::Scene s = model::build_scene(*m, {g});
  for (const auto format : {model::VtuOptions::Format::Ascii, model::VtuOptions::Format::Binary}) {
    model::VtuOptions one, threads;
    one.format = threads.format = format;
    threads.parallel_from = 1;
    const std::string vtu = model::vtu_text(*m, s, one);
    EXPECT_NE(vtu.find("NumberOfCells=\"9\""), std::string::npos);
    EXPECT_EQ(model::vtu_text(*m, s, threads), vtu);
  }
}

// A wire of n points is n - 1 line cells over its n points, each with the wire's
// number and worst finding; a name's bytes above 127 are unsigned.
TEST(Vtu, AWireIsALineCellPerSegment) {
  auto m = whole_model(wire_object("w\xE9", {"0 0 0.5", "1 0 0.5", "2 0 0.5", "3 0 0.5"}));
  const model::Finding g = about(model::Severity::Warning, model::Subject::wire_point(1, 3), 0);
  const std::string vtu = model::vtu_text(*m, model::build_scene(*m, {g}));
  EXPECT_NE(vtu.find("<Piece NumberOfPoints=\"26\" NumberOfCells=\"8\">"), std::string::npos);
  EXPECT_EQ(array_text(vtu, "types"), "70 9 3 3 3 3 1 1");
  EXPECT_EQ(array_text(vtu, "connectivity"),
            "15 12 0 3 14 13 8 4 2 1 11 7 10 9 6 5 16 17 18 19 16 17 20 21 21 22 22 23 24 25");
  EXPECT_EQ(array_text(vtu, "offsets"), "16 20 22 24 26 28 29 30");
  EXPECT_EQ(array_text(vtu, "node"), "16 15 14 13 12 11 10 9 8 7 6 5 4 3 2 1 17 18 19 20 1 2 3 4 1 2");
  EXPECT_EQ(array_text(vtu, "number"), "1 2 1 1 1 1 1 2");
  EXPECT_EQ(array_text(vtu, "finding"), "0 0 0 1 1 1 0 0");
  EXPECT_EQ(array_text(vtu, "object_name"), "112 108 97 116 101 0 119 233 0 118 103 0");
}

// ASCII up to 100,000 points, base64 binary from 100,001 on (the small tables of
// the names of types, kinds and findings stay ASCII).
TEST(Vtu, BinaryFromMoreThan100000Points) {
  for (const std::size_t points : {std::size_t{100000}, std::size_t{100001}}) {
    std::vector<std::string> xyz;
    for (std::size_t k = 0; k < points; ++k) xyz.push_back(std::to_string(k) + " 0 0");
    auto m = model_of({{"a.tor", wire_object("w", xyz)}}, {"a.tor"});
    const std::string vtu = model::vtu_text(*m, model::build_scene(*m, {}));
    EXPECT_NE(vtu.find("<Piece NumberOfPoints=\"" + std::to_string(points) + "\""), std::string::npos);
    const bool binary = points > 100000;
    const std::string format = binary ? "binary" : "ascii";
    for (const char* array : {"Name=\"Points\" NumberOfComponents=\"3\"", "Name=\"connectivity\"", "Name=\"finding\""})
      EXPECT_NE(vtu.find(std::string(array) + " format=\"" + format + "\""), std::string::npos) << array << " " << points;
  }
}

// The shortest text that reads back as the same float: 0.1 stays 0.1 though the float is nearer to
// 0.100000001, and -2.5E-01 becomes -0.25. Minus zero is written as 0.
TEST(Vtu, NumbersInTheirShortestExactForm) {
  auto m = model_of({{"a.tor", wire_object("w", {"0.1 -2.5E-01 1.0E+10", "-0.0 1E-07 3.4028235E+38"})}}, {"a.tor"});
  const std::string vtu = model::vtu_text(*m, model::build_scene(*m, {}));
  EXPECT_EQ(array_text(vtu, "Points"), "0.1 -0.25 1e+10 0 1e-07 3.4028235e+38");
}

TEST(Vtu, FindingsOfTheCells) {
  auto m = whole_model();
  const model::Finding f = about(model::Severity::Error, model::Subject::mesh_item(model::Subject::What::MeshPatch, 0, 1), 1);
  const model::Finding g = about(model::Severity::Warning, model::Subject::wire_point(1, 1), 0);
  const std::string vtu = model::vtu_text(*m, model::build_scene(*m, {f, g}));
  EXPECT_EQ(array_text(vtu, "finding"), "0 2 0 1 0 0");
}

TEST(Vtu, BinaryArraysCarryTheirByteCount) {
  auto m = whole_model();
  const model::Scene s = model::build_scene(*m, {});
  model::VtuOptions binary;
  binary.format = model::VtuOptions::Format::Binary;
  const std::string vtu = model::vtu_text(*m, s, binary);
  EXPECT_NE(vtu.find("Name=\"Points\" NumberOfComponents=\"3\" format=\"binary\""), std::string::npos);
  const std::vector<unsigned char> points = base64(array_text(vtu, "Points"));
  ASSERT_EQ(points.size(), 8u + 24 * 12);
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, points.data(), 8);
  EXPECT_EQ(bytes, 24u * 12);
  float first[3];
  std::memcpy(first, points.data() + 8, 12);
  EXPECT_EQ(first[0], 3.0f);  // node 16
  EXPECT_EQ(first[1], 3.0f);
  const std::vector<unsigned char> types = base64(array_text(vtu, "types"));
  EXPECT_EQ(std::vector<unsigned char>(types.begin() + 8, types.end()),
            (std::vector<unsigned char>{70, 9, 3, 3, 1, 1}));
  const std::vector<unsigned char> names = base64(array_text(vtu, "object_name"));
  EXPECT_EQ(std::string(names.begin() + 8, names.end()), std::string("plate\0w\0vg\0", 11));
  // Automatic: ASCII up to the limit.
  model::VtuOptions automatic;
  automatic.binary_from = 24;
  EXPECT_NE(model::vtu_text(*m, s, automatic).find("format=\"ascii\""), std::string::npos);
  automatic.binary_from = 23;
  EXPECT_EQ(model::vtu_text(*m, s, automatic).find("Name=\"Points\" NumberOfComponents=\"3\" format=\"ascii\""),
            std::string::npos);
}

TEST(Vtu, AnEmptyModel) {
  auto m = model_of({{"a.tor", "cs  coor_sys\n(\n  origin          : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m)\n)\n"}}, {"a.tor"});
  const std::string vtu = model::vtu_text(*m, model::build_scene(*m, {}));
  EXPECT_NE(vtu.find("<Piece NumberOfPoints=\"0\" NumberOfCells=\"0\">"), std::string::npos);
  EXPECT_EQ(array_text(vtu, "types"), "");
}

// ---- the picture --------------------------------------------------------------------

// The value of the first attribute of that name in a text.
std::string attribute(const std::string& text, const std::string& name) {
  // The blank before the name keeps x from matching inside cx; the 3 added below skips that blank,
  // the = and the opening quote.
  const std::size_t at = text.find(" " + name + "=\"");
  if (at == std::string::npos) return "";
  const std::size_t begin = at + name.size() + 3;
  return text.substr(begin, text.find('"', begin) - begin);
}

// The text of the view group with that id.
std::string view_text(const std::string& svg, const std::string& id) {
  // Takes the text up to the first closing group tag that ends a line, so it needs a view without
  // inner groups that end that way.
  const std::size_t at = svg.find("<g id=\"" + id + "\"");
  if (at == std::string::npos) return "";
  return svg.substr(at, svg.find("</g>\n", at) - at);
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

bool valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte tells the length: 110xxxxx means 2 bytes, 1110xxxx 3 and 11110xxx 4. Other
    // bytes from 0x80 up, such as 0xff, give 0 and fail. c3 a9 passes as one character of two
    // bytes.
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(Svg, FourViewsOfTheModelInTheirFrames) {
  auto m = whole_model();
  const std::string svg = model::svg_text(*m, model::build_scene(*m, {}), {});
  EXPECT_EQ(svg.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  std::vector<std::string> scales;
  for (const char* id : {"iso", "top", "front", "side"}) {
    const std::string v = view_text(svg, id);
    ASSERT_FALSE(v.empty()) << id;
    scales.push_back(attribute(v, "data-scale"));
    // Every point drawn lies within the view's frame.
    const std::string rect = v.substr(v.find("<rect "));
    const double x0 = std::stod(attribute(rect, "x")), y0 = std::stod(attribute(rect, "y"));
    const double x1 = x0 + std::stod(attribute(rect, "width")), y1 = y0 + std::stod(attribute(rect, "height"));
    std::size_t points = 0;
    for (std::size_t at = v.find(" d=\""); at != std::string::npos; at = v.find(" d=\"", at + 1)) {
      const std::string d = v.substr(at + 4, v.find('"', at + 4) - at - 4);
      // The points after M and L (the axes are drawn by relative steps).
      for (std::size_t k = 0; k < d.size(); ++k) {
        if (d[k] != 'M' && d[k] != 'L') continue;
        std::size_t used = 0;
        // used is how many characters x took. In "M12.5 30" that is 4, and one more skips the
        // separator, so y is read from the 30.
        const double x = std::stod(d.substr(k + 1), &used);
        const double y = std::stod(d.substr(k + 1 + used + 1));
        EXPECT_TRUE(x >= x0 && x <= x1 && y >= y0 && y <= y1) << id << ": " << d.substr(k, 20);
        ++points;
      }
    }
    // Guards the checks above: if no path or point were found, they would pass without having
    // looked at anything.
    EXPECT_GT(points, 20u) << id;
    // Two patches, two wires, two feed points, drawn one by one.
    EXPECT_EQ(count(v, "<path class=\"p "), 2u) << id;
    EXPECT_EQ(count(v, "<path class=\"w "), 2u) << id;
    EXPECT_EQ(count(v, "<circle class=\"d\""), 2u) << id;
  }
  // The small views share a scale.
  EXPECT_EQ(scales[1], scales[2]);
  EXPECT_EQ(scales[1], scales[3]);
  EXPECT_EQ(svg.find("Reduced detail"), std::string::npos);
  EXPECT_NE(svg.find(">plate: tabulated_mesh, 2 patches, 1 wire<"), std::string::npos);
  EXPECT_NE(svg.find(">vg: voltage_generator, 2 feed points<"), std::string::npos);
  EXPECT_NE(svg.find(">Findings: none<"), std::string::npos);
}

TEST(Svg, BackFacesLighter) {
  // Two plates side by side, the second listed the other way round (facing -z).
  auto m = model_of({{"g.msh", mesh_text({{1, "0 0 0"}, {2, "1 0 0"}, {3, "1 1 0"}, {4, "0 1 0"}, {5, "2 0 0"},
                                          {6, "3 0 0"}, {7, "3 1 0"}, {8, "2 1 0"}},
                                         {{1, 2, 3, 4}, {5, 8, 7, 6}})}},
                    {"g.msh"});
  // Plate 1 goes 1 2 3 4, counterclockwise from above, so its normal is +z. Plate 2 goes (2,0),
  // (2,1), (3,1), (3,0), clockwise, so its normal is -z.
  const model::Scene s = model::build_scene(*m, {});
  // The second round sets the limit to 1, below the two patches, so front and back must be told
  // apart at reduced detail too.
  for (const model::SvgOptions& o : {model::SvgOptions{}, model::SvgOptions{"", 1}}) {
    const std::string svg = model::svg_text(*m, s, {}, o);
    // Seen from above: the first faces the viewer, the second away; seen from
    // the front (along +y) both are edge-on.
    const std::string top = view_text(svg, "top");
    EXPECT_EQ(count(top, "<path class=\"p c0 f0\""), 1u) << o.full_detail_limit;
    EXPECT_EQ(count(top, "<path class=\"p c0 b0\""), 1u) << o.full_detail_limit;
    const std::string iso = view_text(svg, "iso");
    EXPECT_EQ(count(iso, "<path class=\"p c0 f0\""), 1u) << o.full_detail_limit;
    EXPECT_EQ(count(iso, "<path class=\"p c0 b0\""), 1u) << o.full_detail_limit;
  }
}

TEST(Svg, ItemsWithFindingsInRed) {
  auto m = whole_model(wire_object("w", {"0 0 0.5", "1 0 0.5", "2 0 0.5", "3 0 0.5", "4 0 0.5"}));
  model::Finding f = about(model::Severity::Warning, model::Subject::wire_point(1, 2), 0, "too short");
  f.line = m->item_line(m->wires[0].object, 2);
  model::Finding g =
      about(model::Severity::Error, model::Subject::mesh_item(model::Subject::What::MeshPatch, 0, 0), 1, "degenerate");
  g.line = m->meshes[0].mesh.patches[0].line;
  const std::string svg = model::svg_text(*m, model::build_scene(*m, {f, g}), {f, g});
  for (const char* id : {"iso", "top", "front", "side"}) {
    const std::string v = view_text(svg, id);
    // The segments on both sides of the point the finding is about in the wire's
    // colour over a wide red line, each right after its red line; a ring round
    // the point.
    EXPECT_EQ(count(v, "<path class=\"w mw\""), 2u) << id;
    EXPECT_EQ(count(v, "<path class=\"w c1\""), 4u) << id;
    for (std::size_t at = v.find("<path class=\"w mw\""); at != std::string::npos; at = v.find("<path class=\"w mw\"", at + 1))
      EXPECT_EQ(v.compare(v.find('\n', at) + 1, 19, "<path class=\"w c1\" "), 0) << id;
    EXPECT_EQ(count(v, "<path class=\"ring\""), 1u) << id;
    // The patch in its part's colour with a red edge.
    EXPECT_EQ(count(v, "<path class=\"p c0 f0 m\"") + count(v, "<path class=\"p c0 b0 m\""), 1u) << id;
    EXPECT_EQ(count(v, "<path class=\"p c0 f0\"") + count(v, "<path class=\"p c0 b0\""), 1u) << id;
  }
  EXPECT_NE(svg.find("Findings: 1 error, 1 warning; the items they touch are outlined in red"), std::string::npos);
  EXPECT_NE(svg.find(".m{stroke:#d40000;stroke-width:1.6}"), std::string::npos);
  // At reduced detail alike: the marked patch in its colour's path with a red
  // edge, the marked segments once more in a wide red path under their colour's.
  model::SvgOptions reduced;
  reduced.full_detail_limit = 1;
  const std::string r = model::svg_text(*m, model::build_scene(*m, {f, g}), {f, g}, reduced);
  for (const char* id : {"iso", "top"}) {
    const std::string v = view_text(r, id);
    EXPECT_EQ(count(v, "<path class=\"p c0 f0 m\"") + count(v, "<path class=\"p c0 b0 m\""), 1u) << id;
    const std::size_t red = v.find("<path class=\"w mw\" d=\"");
    ASSERT_NE(red, std::string::npos) << id;
    EXPECT_LT(red, v.find("<path class=\"w c1\"")) << id;
    EXPECT_EQ(count(v.substr(red, v.find("\"/>", red) - red), "M"), 2u) << id;
  }
  EXPECT_NE(svg.find("a.tor:" + std::to_string(f.line) + ": warning: too short<"), std::string::npos);
  EXPECT_NE(svg.find("<tspan class=\"red\">(1 item with findings)</tspan>"), std::string::npos);
}

TEST(Svg, HalfPixelsReadAsTheirFixedPointText) {
  std::vector<std::int64_t> values;
  for (std::int64_t v = -3000; v <= 3000; ++v) values.push_back(v);
  for (std::int64_t v : {std::int64_t{-2000000}, std::int64_t{-1999999}, std::int64_t{1999999}, std::int64_t{2000000}})
    values.push_back(v);
  for (const std::int64_t v : values) {
    std::string fixed, half, centre_fixed, centre;
    model::picture::put_fixed(fixed, static_cast<double>(v) / 2, 1);
    model::picture::put_half_pixels(half, v);
    EXPECT_EQ(half, fixed) << v;
    model::picture::put_fixed(centre_fixed, static_cast<double>(v) + 0.5, 1);
    model::picture::put_pixel_centre(centre, v);
    EXPECT_EQ(centre, centre_fixed) << v;
  }
}

TEST(Svg, ALargeModelAtReducedDetail) {
  // Ten copies of one wire and of one feed point: past the limit each is drawn once.
  std::string tor = MESH_OBJECT;
  for (int k = 0; k < 10; ++k) tor += wire_object("w" + std::to_string(k), {"0 0 0.5", "3 0 0.5"});
  tor += GENERATOR;
  auto m = model_of({{"a.tor", tor}, {"grid.msh", grid_mesh()}}, {"a.tor"});
  const model::Scene s = model::build_scene(*m, {});
  const std::string full = model::svg_text(*m, s, {});
  EXPECT_EQ(count(view_text(full, "iso"), "<path class=\"w "), 11u);
  model::SvgOptions reduced;
  // 2 patches, 11 wires and 2 feeds make 15 items, above the limit of 10.
  reduced.full_detail_limit = 10;
  const std::string svg = model::svg_text(*m, s, {}, reduced);
  EXPECT_NE(svg.find("Reduced detail for 15 items: lines of one colour merged at half pixels, patches by their corners, "
                     "one dot per pixel"),
            std::string::npos);
  for (const char* id : {"iso", "top", "front", "side"}) {
    const std::string v = view_text(svg, id);
    // One path per colour: the mesh's wire record and the wires (one line).
    EXPECT_EQ(count(v, "<path class=\"w c0\""), 1u) << id;
    EXPECT_EQ(count(v, "<path class=\"w c1\""), 1u) << id;
    const std::size_t at = v.find("<path class=\"w c1\" d=\"");
    const std::string d = v.substr(at, v.find("\"/>", at) - at);
    // A single M means a single line: the ten wires lie on each other and are drawn once.
    EXPECT_EQ(count(d, "M"), 1u) << id << ": " << d;
    // The two patches as quadrilaterals by their corners, in one path.
    const std::size_t p = v.find("<path class=\"p c0 f0\" d=\"");
    ASSERT_NE(p, std::string::npos) << id;
    const std::string q = v.substr(p, v.find("\"/>", p) - p);
    // Each quadrilateral has one M and three L, so the 16-node patch gives just its 4 corners.
    // This holds in the front and side views too, where the patches are edge-on.
    EXPECT_EQ(count(q, "M"), 2u) << id;
    EXPECT_EQ(count(q, "L"), 6u) << id;
    EXPECT_EQ(count(v, "<path class=\"dots\""), 1u) << id;
  }
  // The legend: the ten wires are one entry.
  EXPECT_NE(svg.find(">w0 \xE2\x80\xA6 w9: 10 piecewise_straight_wire<"), std::string::npos);
}

// The lines of a reduced large view and top view merged on threads are the lines
// merged on one: the same paths, marked segments and all.
TEST(Svg, TheLargeViewOnThreadsAsOnOne) {
  std::string tor = MESH_OBJECT;
  for (int k = 0; k < 12; ++k)
    tor += wire_object("w" + std::to_string(k), {"0 0 0.5", std::to_string(k % 4) + " 1 0.5", "3 0 0.5"});
  tor += GENERATOR;
  auto m = model_of({{"a.tor", tor}, {"grid.msh", grid_mesh()}}, {"a.tor"});
  const model::Finding g = about(model::Severity::Warning, model::Subject::wire_point(3, 1), 0);
  const model::Scene s = model::build_scene(*m, {g});
  model::SvgOptions one, threads;
  one.full_detail_limit = threads.full_detail_limit = 10;
  threads.parallel_from = 1;
  const std::string svg = model::svg_text(*m, s, {g}, one);
  EXPECT_NE(view_text(svg, "iso").find("<path class=\"w mw\""), std::string::npos);
  EXPECT_EQ(model::svg_text(*m, s, {g}, threads), svg);
}

TEST(Svg, NamesAsTextWhateverTheirBytes) {
  // The name holds three characters with a meaning in XML, the byte ff, which UTF-8 never uses,
  // and the valid pair c3 a9. The bad byte becomes the replacement character ef bf bd and the pair
  // stays as it is.
  auto m = model_of({{"a.tor", wire_object("a<b&c>\xff\xc3\xa9", {"0 0 0", "1 0 0"})}}, {"a.tor"});
  model::SvgOptions o;
  o.title = "x<y.tor";
  const std::string svg = model::svg_text(*m, model::build_scene(*m, {}), {}, o);
  EXPECT_TRUE(valid_utf8(svg));
  EXPECT_NE(svg.find(">a&lt;b&amp;c&gt;\xEF\xBF\xBD\xC3\xA9: piecewise_straight_wire<"), std::string::npos);
  EXPECT_NE(svg.find("<title>tmomview: x&lt;y.tor</title>"), std::string::npos);
}

TEST(Svg, NothingToDraw) {
  auto m = model_of({{"a.tor", "cs  coor_sys\n(\n  origin          : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m)\n)\n"}}, {"a.tor"});
  const std::string svg = model::svg_text(*m, model::build_scene(*m, {}), {});
  EXPECT_NE(svg.find(">nothing to draw \xC2\xB7 0 patches"), std::string::npos);
  // With no items there is no extent to scale by; a division by it would show up as nan or inf in
  // the picture.
  EXPECT_EQ(svg.find("nan"), std::string::npos);
  EXPECT_EQ(svg.find("inf"), std::string::npos);
  // One point is drawn in a tenth of a metre.
  auto one = model_of({{"a.tor", wire_object("w", {"1 1 1", "1 1 1"})}}, {"a.tor"});
  // Both points are the same, so the box has no size in any direction. The label of 0.02 m shows
  // that the view was given a size of its own.
  const std::string dot = model::svg_text(*one, model::build_scene(*one, {}), {});
  EXPECT_EQ(dot.find("nan"), std::string::npos);
  EXPECT_NE(dot.find(">0.02 m<"), std::string::npos);
}

}  // namespace

// ---- text made in pieces -------------------------------------------------------------

TEST(TextSink, Base64HasTheDigitsOfItsStandard) {
  const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}};
  for (const auto& [bytes, digits] : vectors) {
    std::string out = "<";
    model::append_base64(out, reinterpret_cast<const unsigned char*>(bytes), std::strlen(bytes));
    EXPECT_EQ(out, std::string("<") + digits) << bytes;
  }
}

TEST(TextSink, PiecesMakeTheWholeTextAndStopAtAFailedPut) {
  constexpr std::size_t PIECE = model::TextSink::PIECE;
  std::vector<unsigned char> bytes(3 * PIECE + 5);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
  // Base64 in pieces is base64 of the whole, for sizes about the sink's steps,
  // encoded on one thread or on several (the same pieces).
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, PIECE / 8 * 3 - 1, PIECE / 8 * 3,
                                 PIECE / 8 * 3 + 1, PIECE + 2, 2 * PIECE + 1, bytes.size()}) {
    std::vector<std::string> pieces, at_once;
    model::TextSink sink([&pieces](std::string_view piece) {
      pieces.emplace_back(piece);
      return true;
    });
    model::TextSink threads(
        [&at_once](std::string_view piece) {
          at_once.emplace_back(piece);
          return true;
        },
        1);
    threads.text() += "<";
    threads.base64(bytes.data(), size);
    threads.text() += ">";
    EXPECT_TRUE(threads.finish());
    sink.text() += "<";
    sink.base64(bytes.data(), size);
    sink.text() += ">";
    EXPECT_TRUE(sink.finish());
    std::string whole = "<", joined;
    model::append_base64(whole, bytes.data(), size);
    whole += ">";
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      joined += pieces[k];
      if (k + 1 < pieces.size()) {
        EXPECT_GE(pieces[k].size(), PIECE) << size;
      }
      EXPECT_LT(pieces[k].size(), 2 * PIECE) << size;
    }
    EXPECT_EQ(joined, whole) << size;
    EXPECT_EQ(at_once, pieces) << size;
  }
  // After a put fails, nothing more is put, and finish says so.
  int puts = 0;
  model::TextSink failing([&puts](std::string_view) { return ++puts > 1; });
  failing.base64(bytes.data(), bytes.size());
  failing.text() += "rest";
  EXPECT_FALSE(failing.finish());
  EXPECT_EQ(puts, 1);
  puts = 0;
  model::TextSink failing_at_once([&puts](std::string_view) { return ++puts > 1; }, 1);
  failing_at_once.base64(bytes.data(), bytes.size());
  EXPECT_FALSE(failing_at_once.finish());
  EXPECT_EQ(puts, 1);
}
