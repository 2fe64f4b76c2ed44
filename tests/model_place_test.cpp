// Placement of the model: coordinate systems by GRASP angles and their bases,
// plain coordinate systems, undefined ones taken as the global frame, lengths in
// their units, and mesh files found from the folder of their TOR file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "f32.h"
#include "model_files.h"
#include "rotation.h"

namespace {

// Builds small TOR texts in memory, loads them with model_of and compares where the wire points
// and mesh nodes end up in the global frame. The text helpers write objects that refer to their
// coordinate system by name, so a test joins them in one string and then finds a wire again by its
// name through point. Results that pass through angles or axes are compared within a tolerance,
// while the chain of two systems must match to the last bit. The expected line numbers count the
// lines these helpers write, so a line added to a helper moves them.
std::string grasp(const std::string& name, const std::string& origin, float theta, float phi, float psi,
                  const std::string& base = "") {
  return name + "  coor_sys_grasp_angles\n(\n  origin         :struct(" + origin + "),\n  theta          : " +
         std::to_string(theta) + ",\n  phi            : " + std::to_string(phi) + ",\n  psi            : " +
         std::to_string(psi) + (base.empty() ? "" : ",\n  base           : ref(" + base + ")") + "\n)\n\n";
}

// Each node ends with a comma, the last one too, so the reader has to accept a comma before the
// closing bracket. Unlike a coordinate system from grasp, the object has no empty line after it.
std::string wire(const std::string& name, const std::string& cs, const std::vector<std::string>& nodes,
                 const std::string& radius = "1.0 mm") {
  std::string s = name + "  piecewise_straight_wire\n(\n  coor_sys         : ref(" + cs + "),\n  nodes            : sequence\n    (\n";
  for (const std::string& n : nodes) s += "     struct(" + n + "),\n";
  return s + "    ),\n  radius           : " + radius + "\n)\n";
}

// A wire's point as read and placed.
struct Point {
  std::array<float, 3> local, placed;
};

Point point(const model::Model& m, const std::string& wire_name, std::uint32_t k) {
  const model::Object& o = m.objects[static_cast<std::size_t>(m.find_object(wire_name))];
  const model::Wire& w = m.wires[o.item];
  const float* local = m.wire_points[w.first + k].local;
  return Point{{local[0], local[1], local[2]}, m.placed(w, k)};
}

// Compares the bits, so a difference in the last place fails, and so would 0 against -0.
bool same(const float a[3], const float b[3]) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

TEST(Placement, GraspAnglesPlaceAsTheRotationHelpers) {
  // The placements the angle placement is known by, and a chain of two systems.
  const Files files = {{"a.tor",
                        grasp("up", "x: 0 m, y: 0 m, z: 0 m", 90, 0, 0) + grasp("turn", "x: 0 m, y: 0 m, z: 0 m", 0, 30, 30) +
                            grasp("base", "x: 1 m, y: 2 m, z: 3 m", 20, 90, 135) +
                            grasp("on_base", "x: 100 mm, y: 0 mm, z: 0 mm", 45, 10, 0, "base") +
                            wire("w_up", "up", {"x: 0 m, y: 0 m, z: 1 m", "x: 0 m, y: 0 m, z: 2 m"}) +
                            wire("w_turn", "turn", {"x: 1 m, y: 0 m, z: 0 m", "x: 0 m, y: 0 m, z: 0 m"}) +
                            wire("w_chain", "on_base", {"x: 10 cm, y: 20 cm, z: 30 cm", "x: 0 m, y: 0 m, z: 0 m"})}};
  auto m = model_of(files, {"a.tor"});
  EXPECT_TRUE(m->findings.empty());
  const Point up = point(*m, "w_up", 0);
  EXPECT_NEAR(up.placed[0], 1.0, 1e-7);
  EXPECT_NEAR(up.placed[2], 0.0, 1e-7);
  const Point turn = point(*m, "w_turn", 0);
  EXPECT_NEAR(turn.placed[0], 0.8660254, 1e-6);
  EXPECT_NEAR(turn.placed[1], 0.5, 1e-6);
  // The chain: on_base's placement, then base's, each with the generators'
  // helpers on the 32-bit values, lengths in metres.
  // A length is its value times its unit's factor, rounded once.
  const float cm = 0.01f, mm = 0.001f;
  const float local[3] = {f32::r(10.0 * f32::d(cm)), f32::r(20.0 * f32::d(cm)), f32::r(30.0 * f32::d(cm))};
  const float o1[3] = {f32::r(100.0 * f32::d(mm)), 0, 0}, o2[3] = {1, 2, 3};
  float R1[9], R2[9], t[3], q[3];
  grasp_rotation(45, 10, 0, R1);
  grasp_rotation(20, 90, 135, R2);
  grasp_place(R1, local, o1, t);
  grasp_place(R2, t, o2, q);
  EXPECT_TRUE(same(point(*m, "w_chain", 0).local.data(), local));
  EXPECT_TRUE(same(point(*m, "w_chain", 0).placed.data(), q));
}

TEST(Placement, PlainCoordinateSystemsAndUndefinedOnes) {
  // A coor_sys with an origin (in inches) and axes: x along y of its base, y along
  // -x; systems that no file defines are the global frame.
  const std::string cs = "turned  coor_sys\n(\n  origin : struct(x: 10 in, y: 0 in, z: 0 in),\n"
                         "  x_axis : struct(x: 0, y: 2, z: 0),\n  y_axis : struct(x: -1, y: 0, z: 0),\n"
                         "  base : ref(project_cs)\n)\n";
  const Files files = {{"a.tor", cs + wire("w", "turned", {"x: 1 m, y: 0 m, z: 0 m", "x: 0 m, y: 1 m, z: 1 m"}) +
                                     wire("free", "nowhere", {"x: 1 ft, y: 2 ft, z: 3 ft", "x: 0 m, y: 0 m, z: 0 m"})}};
  auto m = model_of(files, {"a.tor"});
  EXPECT_TRUE(m->findings.empty());
  const Point a = point(*m, "w", 0);
  EXPECT_NEAR(a.placed[0], 0.254, 1e-6);
  EXPECT_NEAR(a.placed[1], 1.0, 1e-6);
  const Point b = point(*m, "w", 1);
  EXPECT_NEAR(b.placed[0], 0.254 - 1.0, 1e-6);
  EXPECT_NEAR(b.placed[2], 1.0, 1e-6);
  const Point f = point(*m, "free", 0);
  EXPECT_EQ(f.placed[0], 0.3048f);
  EXPECT_EQ(f.placed[2], static_cast<float>(3.0 * f32::d(0.3048f)));
  std::vector<std::string> undefined;
  for (const model::Frame& fr : m->frames)
    if (fr.object < 0) undefined.push_back(std::string(fr.name) + ":" + std::to_string(fr.uses));
  EXPECT_EQ(undefined, (std::vector<std::string>{"nowhere:1", "project_cs:1"}));
}

TEST(Placement, ABaseChainThatComesBackIsCut) {
  const Files files = {{"a.tor", grasp("a", "x: 1 m, y: 0 m, z: 0 m", 0, 0, 0, "b") +
                                     grasp("b", "x: 0 m, y: 1 m, z: 0 m", 0, 0, 0, "a") +
                                     wire("w", "a", {"x: 0 m, y: 0 m, z: 0 m", "x: 0 m, y: 0 m, z: 1 m"})}};
  auto m = model_of(files, {"a.tor"});
  EXPECT_EQ(finding_lines(*m),
            (std::vector<std::string>{"a.tor:16: error: coor_sys_grasp_angles 'b': its base 'a' leads back to it; "
                                      "taken as based on the global frame"}));
  EXPECT_NEAR(point(*m, "w", 0).placed[0], 1.0, 1e-7);
  EXPECT_NEAR(point(*m, "w", 0).placed[1], 1.0, 1e-7);
}

TEST(Placement, MeshesAreFoundBesideTheirTorFileAndPlacedInTheirSystem) {
  const std::string mesh =
      "[version]\nTICRA Mesh File, Version 1.0\n[title]\n t\n[region] 0\n 1.0  1.0  0.\n"
      "[node] 1\n  1.0E+00  0.0E+00  0.0E+00\n[node] 2\n  1.0E+00  1.0E+00  0.0E+00\n[node] 3\n  0.0E+00  1.0E+00  0.0E+00\n"
      "[node] 4\n  0.0E+00  0.0E+00  0.0E+00\n[patch]   1\n 4    0   0  0.0000  0.0000\n     4     1     2     3\n";
  const std::string tor = grasp("e1", "x: 5 m, y: 0 m, z: 0 m", 90, 0, 0) +
                          "plate  tabulated_mesh\n(\n  coor_sys         : ref(e1)\n  file_name        : plate.msh\n)\n" +
                          "lost  tabulated_mesh\n(\n  coor_sys         : ref(e1)\n  file_name        : none.msh\n)\n";
  const Files files = {{"dir/a.tor", tor}, {"dir/plate.msh", mesh}};
  auto m = model_of(files, {"dir/a.tor"});
  EXPECT_EQ(finding_lines(*m), (std::vector<std::string>{"dir/a.tor:17: error: mesh file 'dir/none.msh' cannot be "
                                                          "read: No such file or directory"}));
  ASSERT_EQ(m->meshes.size(), 1u);
  EXPECT_EQ(m->files[m->meshes[0].file].path, "dir/plate.msh");
  const model::MeshUse& use = m->mesh_uses[0];
  ASSERT_EQ(use.mesh, 0);
  // theta 90: the local x axis turns into -z, z into x.
  const model::V3 p = m->mesh_point(use, 0);
  EXPECT_NEAR(p.x, 5.0, 1e-6);
  EXPECT_NEAR(p.z, -1.0, 1e-6);
  EXPECT_EQ(m->coor_sys_line(1), 11u);
}

TEST(Placement, TheLinesOfPointsFeedsAndCoordinateSystemsAsTheReadingTookThem) {
  // The model reads the lines of points and feeds again from the text, and keeps
  // the line of a coor_sys member from its object's header line: one far after it
  // as well.  A point that does not read is no point, and has no line.
  std::string tor =
      "w  piecewise_straight_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence(\n"
      "    struct(x: 0 m, y: 0 m, z: 0 m),\n    struct(x: 0 m, y: what, z: 0 m),\n"
      "    struct(x: 0 m, y: 0 m, z: 1 m), struct(x: 0 m, y: 0 m, z: 1 m)\n  )\n)\n"
      "cs  coor_sys\n(\n  origin : struct(x: 0 m, y: 0 m, z: 0 m)\n)\n"
      "g  voltage_generator\n(\n  generators : sequence(\n";
  for (int k = 0; k < 300; ++k)
    tor += "    struct(x: 0 m, y: 0 m, z: 0." + std::to_string(k % 10) + " m, amplitude: 1 V, phase: 0),\n";
  tor += "  ),\n  coor_sys : ref(w)\n)\n";
  auto m = model_of({{"a.tor", tor}}, {"a.tor"});
  ASSERT_EQ(m->wires.size(), 1u);
  EXPECT_EQ(m->wires[0].count, 3u);
  EXPECT_EQ(m->item_lines(0), (std::vector<std::uint32_t>{5, 7, 7}));
  EXPECT_EQ(m->item_line(0, 1), 7u);
  EXPECT_EQ(m->item_line(0, 3), 0u);  // past its points
  std::vector<std::uint32_t> feeds;
  for (std::uint32_t k = 0; k < 300; ++k) feeds.push_back(17 + k);
  EXPECT_EQ(m->item_lines(2), feeds);
  EXPECT_EQ(m->coor_sys_line(0), 3u);
  EXPECT_EQ(m->coor_sys_line(1), 0u);
  EXPECT_EQ(m->coor_sys_line(2), 318u);
  const std::vector<std::string> lines = finding_lines(*m);
  for (const char* line : {"a.tor:7: error: piecewise_straight_wire 'w': segment 2 (nodes 2 and 3) has zero length",
                           "a.tor:318: error: voltage_generator 'g': ref(w) names a piecewise_straight_wire, not a "
                           "coordinate system"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

}  // namespace
