// The mesh reader of the model: every record the mesh writers produce, in both
// node-field widths, nodes in any order, errors with their line, patch areas.
#include "mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console.h"
#include "mesh_read.h"
#include "meshrec.h"

namespace {

using model::read_mesh;

// Node n of the written files stands at (n / 4, -n / 8, n): values a float holds
// exactly and the E15.7 field writes exactly.
float nx(int n) { return static_cast<float>(n) / 4; }
float ny(int n) { return -static_cast<float>(n) / 8; }
float nz(int n) { return static_cast<float>(n); }

std::string every_record(int width, int base) {
  set_patch_node_width(width);
  const std::string text = write_mesh([&] {
    mesh_opening(" MoM Mesh every record");
    MREGION(1, 1.0f, 2.0f, 0.5f, 0.0f);
    // Nodes in no order, numbered from `base`.
    const int order[] = {3, 1, 2, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4};
    for (int k : order) WRNODE(base + k, nx(base + k), ny(base + k), nz(base + k));
    const Cplx zero{};
    auto n = [&](int k) { return base + k; };
    PATCH3(1, {n(1), n(2), n(3)}, 0, 0, zero);
    PATCH4(2, {n(1), n(2), n(3), n(4)}, 0, 0, zero);
    PATCH7(3, {n(1), n(2), n(3), n(4), n(5), n(6), n(7)}, 0, 0, zero);
    PATCH9(4, {n(1), n(2), n(3), n(4), n(5), n(6), n(7), n(8), n(9)}, 0, 0, zero);
    int p16[16], p25[25];
    for (int k = 0; k < 16; ++k) p16[k] = n(k + 1);
    for (int k = 0; k < 25; ++k) p25[k] = n(25 - k);
    PATCH16(5, p16, 0, 0, zero);
    PATCH25(6, p25, 0, 0, zero);
    MWIRE(1, 2, n(1), n(25), 0.0f, 0.0f, 0, zero, 0.0f, 0.0f);
  });
  set_patch_node_width(6);
  return text;
}

TEST(MeshReader, EveryRecordOfTheWritersInBothWidths) {
  // Five columns with node numbers of five digits: the fields touch.
  for (auto [width, base] : {std::pair{6, 0}, std::pair{5, 0}, std::pair{5, 10000}, std::pair{6, 99974}}) {
    const std::string text = every_record(width, base);
    model::Mesh mesh;
    model::MeshError error;
    ASSERT_TRUE(read_mesh(text, mesh, error)) << error.line << ": " << error.message << "\n" << text;
    EXPECT_TRUE(mesh.has_title);
    EXPECT_EQ(mesh.title, "MoM Mesh every record");
    EXPECT_EQ(mesh.regions, 2);  // the literal one and the general one
    EXPECT_EQ(mesh.node_field_width, width);
    ASSERT_EQ(mesh.nodes.size(), 25u);
    EXPECT_EQ(mesh.nodes[0].number, base + 3);
    EXPECT_EQ(mesh.nodes[0].line, 9u);  // after the six opening lines and the general region record
    for (const model::MeshNode& node : mesh.nodes) {
      EXPECT_EQ(node.x, nx(node.number));
      EXPECT_EQ(node.y, ny(node.number));
      EXPECT_EQ(node.z, nz(node.number));
    }
    ASSERT_EQ(mesh.patches.size(), 6u);
    const int kinds[] = {3, 4, 7, 9, 16, 25};
    for (std::size_t p = 0; p < 6; ++p) {
      EXPECT_EQ(mesh.patches[p].number, static_cast<int>(p) + 1);
      EXPECT_EQ(mesh.patches[p].kind, kinds[p]);
    }
    const model::MeshPatch& p25 = mesh.patches[5];
    for (int k = 0; k < 25; ++k)
      EXPECT_EQ(mesh.patch_nodes[p25.first + static_cast<std::uint32_t>(k)], base + 25 - k) << width << " " << base;
    ASSERT_EQ(mesh.wires.size(), 1u);
    EXPECT_EQ(mesh.wires[0].nodes[0], base + 1);
    EXPECT_EQ(mesh.wires[0].nodes[1], base + 25);
  }
}

TEST(MeshReader, NodesAfterThePatchesAndAMissingTitle) {
  // The title line is left out when the title is unknown; records may be apart by
  // empty lines and name nodes that follow them.
  const std::string text =
      "[version]\nTICRA Mesh File, Version 1.0\n[title]\n[region] 0\n 1.0  1.0  0.\n\n"
      "[patch]   1\n 3    0   0  0.0000  0.0000\n 1 2 3\n[node] 1\n  0.0  0.0  0.0\n[node] 2\n 1 0 0\n"
      "[node] 3\n 0 1 0\n";
  model::Mesh mesh;
  model::MeshError error;
  ASSERT_TRUE(read_mesh(text, mesh, error)) << error.message;
  EXPECT_FALSE(mesh.has_title);
  EXPECT_EQ(mesh.nodes.size(), 3u);
  EXPECT_EQ(mesh.node_field_width, 0);
  EXPECT_EQ(mesh.patch_nodes, (std::vector<int>{1, 2, 3}));
}

TEST(MeshReader, ErrorsNameTheirLine) {
  const std::string head = "[version]\nTICRA Mesh File, Version 1.0\n[title]\n t\n[region] 0\n 1.0  1.0  0.\n";
  struct Case {
    std::string text;
    std::uint32_t line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"[node] 1\n", 1, "a mesh file begins with \"[version]\""},
      {head + "[node] 1\n 1.0 2.0\n", 8, "node 1 needs three coordinates x, y, z"},
      {head + "[node] x\n 1.0 2.0 3.0\n", 7, "a node record needs its number after \"[node]\""},
      {head + "[node] 4\n", 7, "node 4 has no coordinates"},
      {head + "[patch]   2\n 5    0   0  0.0000  0.0000\n 1 2 3 4 5\n", 8,
       "patch 2 has 5 nodes; a patch has 3, 4, 7, 9, 16 or 25"},
      {head + "[patch]   2\n 4    0   0  0.0000  0.0000\n     1     2     3\n", 9, "patch 2 needs 4 node numbers"},
      {head + "[patch]   2\n 4    0   0  0.0000  0.0000\n", 7, "patch 2 ends before its node numbers"},
      {head + "[wire]    1\n 2  0  0.0000  0.0000    5\n", 8,
       "wire 1 needs two integers, two reals and its two node numbers"},
      {head + "[region] 1\n 1.0 x\n", 8, "a region value is not a number: 'x'"},
      {head + "[cell] 1\n", 7, "unknown record '[cell] 1'"},
  };
  for (const Case& c : cases) {
    model::Mesh mesh;
    model::MeshError error;
    EXPECT_FALSE(read_mesh(c.text, mesh, error)) << c.text;
    EXPECT_EQ(std::to_string(error.line) + ": " + error.message, std::to_string(c.line) + ": " + c.message) << c.text;
  }
}

TEST(MeshReader, PatchAreas) {
  using model::V3;
  // Flat patches of every kind over the rectangle 2 by 3 (triangles over half of it).
  auto grid = [](int n) {
    std::vector<V3> p;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) p.push_back(V3{2.0 * i / (n - 1), 3.0 * j / (n - 1), 0});
    return p;
  };
  for (int n : {3, 4, 5}) EXPECT_NEAR(model::patch_area(n * n, grid(n).data()), 6.0, 1e-12) << n;
  const V3 quad[4] = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
  EXPECT_NEAR(model::patch_area(4, quad), 6.0, 1e-12);
  const V3 tri[3] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}};
  EXPECT_NEAR(model::patch_area(3, tri), 3.0, 1e-12);
  const V3 tri7[7] = {{0, 0, 0}, {2, 0, 0}, {0, 3, 0}, {1, 0, 0}, {1, 1.5, 0}, {0, 1.5, 0}, {2.0 / 3, 1, 0}};
  EXPECT_NEAR(model::patch_area(7, tri7), 3.0, 1e-12);
  // A cup wall patch: 45 degrees of a cylinder of radius 1 and height 2, nodes every
  // 15 degrees; the surface through them is within 1e-4 of the cylinder's area.
  std::vector<V3> wall;
  for (int t = 0; t < 4; ++t)
    for (int k = 0; k < 4; ++k) {
      const double a = (15.0 * t) * M_PI / 180;
      wall.push_back(V3{std::cos(a), std::sin(a), 2.0 * k / 3});
    }
  EXPECT_NEAR(model::patch_area(16, wall.data()), M_PI / 4 * 2, 1e-4);
}

TEST(MeshReader, AMeshFileIsKnownByItsFirstLine) {
  EXPECT_TRUE(model::looks_like_mesh("\n  [version]\nTICRA Mesh File, Version 1.0\n"));
  EXPECT_TRUE(model::looks_like_mesh("\xEF\xBB\xBF[version]\r\n"));
  EXPECT_FALSE(model::looks_like_mesh("ground  tabulated_mesh\n(\n)\n"));
  EXPECT_FALSE(model::looks_like_mesh(""));
}

}  // namespace
