// Every check of the model, each with a small model that has the fault and one
// that does not; the findings are compared as the lines tmomview prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "geom.h"
#include "model_files.h"

namespace {

using Lines = std::vector<std::string>;

std::string wire(const std::string& name, const std::string& cs, const std::vector<std::string>& nodes,
                 const std::string& radius = "1.0 mm") {
  std::string s = name + "  piecewise_straight_wire\n(\n  coor_sys         : ref(" + cs +
                  "),\n  nodes            : sequence\n    (\n";
  for (const std::string& n : nodes) s += "     struct(" + n + "),\n";
  return s + "    ),\n  radius           : " + radius + "\n)\n";
}

std::string mesh_ref(const std::string& name, const std::string& cs, const std::string& file) {
  return name + "  tabulated_mesh\n(\n  coor_sys         : ref(" + cs + ")\n  file_name        : " + file + "\n)\n";
}

std::string cluster(const std::string& name, const std::vector<std::string>& members) {
  std::string s = name + "  scatterer_cluster\n(\n  scatterers      :\nsequence(";
  for (std::size_t i = 0; i < members.size(); ++i) s += (i ? ",ref(" : "ref(") + members[i] + ")";
  return s + ")\n)\n";
}

// The angles are cut at their first two commas: "90, 0, 0" gives theta "90", phi " 0" and psi "
// 0", the blanks being kept. Both commas are needed; with one only, the second find returns npos,
// npos + 1 wraps to 0, and psi becomes a copy of phi. The object takes seven lines.
std::string grasp(const std::string& name, const std::string& origin, const std::string& angles = "0, 0, 0") {
  std::string theta = angles.substr(0, angles.find(',')), rest = angles.substr(angles.find(',') + 1);
  std::string phi = rest.substr(0, rest.find(',')), psi = rest.substr(rest.find(',') + 1);
  return name + "  coor_sys_grasp_angles\n(\n  origin         :struct(" + origin + "),\n  theta          :" + theta +
         ",\n  phi            :" + phi + ",\n  psi            :" + psi + "\n)\n";
}

struct Node {
  int number;
  double x, y, z;
};

std::string mesh(const std::vector<Node>& nodes, const std::vector<std::vector<int>>& patches) {
  std::string s = "[version]\nTICRA Mesh File, Version 1.0\n[title]\n test\n[region] 0\n 1.0  1.0  0.\n";
  for (const Node& n : nodes)
    s += "[node] " + std::to_string(n.number) + "\n " + std::to_string(n.x) + " " + std::to_string(n.y) + " " +
         std::to_string(n.z) + "\n";
  int number = 1;
  for (const auto& p : patches) {
    s += "[patch] " + std::to_string(number++) + "\n " + std::to_string(p.size()) + "    0   0  0.0000  0.0000\n";
    for (int n : p) s += " " + std::to_string(n);
    s += "\n";
  }
  return s;
}

// A square plate of side 1 m in the plane z = 0 from the origin, one 4-node patch.
const std::string PLATE = mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}}, {{1, 2, 3, 4}});
const std::string ON_PLATE = mesh_ref("plate", "cs", "plate.msh");

// The expected lines are the complete list of findings in their order, so an empty list says that
// the model must give none, and an additional finding fails the case as much as a missing one.
struct Case {
  const char* what;
  Files files;
  model::CheckOptions options;
  Lines expected;
};

// A gap or frequency of 0 means that none is given, so a tolerance of exactly zero cannot be asked
// for through this helper. A ratio of 4 is what the cases with default options are checked against
// too.
model::CheckOptions with(double ratio, double gap, double ghz) {
  model::CheckOptions o;
  o.min_segment_ratio = ratio;
  o.gap_given = gap > 0;
  o.gap = gap;
  o.frequency_given = ghz > 0;
  o.frequency_ghz = ghz;
  return o;
}

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<std::string> names;
    for (const auto& [name, text] : c.files)
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tor") names.push_back(name);
    auto m = model_of(c.files, names);
    EXPECT_EQ(finding_lines(*m, c.options), c.expected) << c.what;
    // The checks on threads of their own give the same findings in the same order.
    auto in_order = [&](std::size_t parallel_from) {
      model::CheckOptions o = c.options;
      o.parallel_from = parallel_from;
      std::vector<std::string> lines;
      for (const model::Finding& f : model::run_checks(*m, o)) lines.push_back(model::finding_line(*m, f));
      return lines;
    };
    EXPECT_EQ(in_order(0), in_order(std::size_t(-1))) << c.what;
  }
}

// One segment of 1 m with a radius of 1 mm: long enough for the check against 4 radii, but far
// longer than a tenth of the wavelength at the frequencies used here, so it suits only models
// without a frequency.
const std::string DIP = wire("dip", "cs", {"x: 0 m, y: 0 m, z: 1 m", "x: 0 m, y: 0 m, z: 2 m"});
// Its segment of 5 mm is shorter than a tenth of the wavelength at 2 GHz.
const std::string SHORT_DIP = wire("dip", "cs", {"x: 0 m, y: 0 m, z: 1 m", "x: 0 m, y: 0 m, z: 1.005 m"});

TEST(Checks, References) {
  const std::string freq = "f1  frequency_range\n(\n\tfrequency_range  : struct(start_frequency:   1.00000E+00 GHz, "
                           "end_frequency:   2.00000E+00 GHz, number_of_frequencies:   11 )\n)\n";
  const std::string mom = "m1  mom\n(\n  frequency        : ref(f1),\n  scatterer        : ref(dip),\n)\n";
  const std::string cut = "c1  spherical_cut\n(\n  coor_sys         : ref(cut_cs),\n"
                          "  theta_range      : struct(start: 0 , end: 90 np: 3)\n"
                          "  phi_range        : struct(start: 0 , end: 90 np: 2)\n  frequency        : ref(f1),\n)\n";
  const std::string cut_cs = grasp("cut_cs", "x: 0 m, y: 0 m, z: 0 m");
  check({
      {"a cluster naming a missing object", {{"a.tor", cluster("elem1", {"dip1"}) + DIP}}, {},
       {"a.tor:4: error: scatterer_cluster 'elem1': ref(dip1) names no object"}},
      {"a cluster naming its wire", {{"a.tor", cluster("elem1", {"dip"}) + DIP}}, {}, {}},
      {"a cluster naming no scatterer", {{"a.tor", cluster("elem1", {"f1"}) + freq}}, {},
       {"a.tor:4: error: scatterer_cluster 'elem1': ref(f1) names a frequency_range, not a scatterer"}},
      {"a cluster within itself", {{"a.tor", cluster("a", {"b"}) + cluster("b", {"a"})}}, {},
       {"a.tor:9: error: scatterer_cluster 'b': ref(a) makes the cluster contain itself"}},
      {"a name used twice, over two files", {{"a.tor", DIP}, {"b.tor", DIP}}, {},
       {"b.tor:1: error: piecewise_straight_wire 'dip': the name is already taken by the piecewise_straight_wire at a.tor:1"}},
      {"a coordinate system naming a wire", {{"a.tor", wire("cs", "x", {}) + DIP}}, {},
       {"a.tor:11: error: piecewise_straight_wire 'dip': ref(cs) names a piecewise_straight_wire, not a coordinate system"}},
      {"analysis objects naming nothing", {{"a.tor", mom + cut}}, {},
       {"a.tor:3: error: mom 'm1': its frequency ref(f1) names no object",
        "a.tor:4: error: mom 'm1': its scatterer ref(dip) names no object",
        "a.tor:8: warning: spherical_cut 'c1': its coordinate system 'cut_cs' is defined by none of these files "
        "(taken as the global frame)",
        "a.tor:11: error: spherical_cut 'c1': its frequency ref(f1) names no object"}},
      {"analysis objects naming the wrong kinds", {{"a.tor", mom + DIP + "f1  curved_wire\n(\n  coor_sys : ref(cs)\n)\n"}}, {},
       {"a.tor:3: error: mom 'm1': its frequency ref(f1) names a curved_wire, not a frequency_range",
        "a.tor:16: error: curved_wire 'f1': has no 'nodes'"}},
      {"analysis objects and what they name", {{"a.tor", freq + mom + cut_cs + cut + SHORT_DIP}}, {}, {}},
      {"a coordinate system that nothing uses, beside one used and not defined",
       {{"a.tor", grasp("coor_sys_elem0", "x: 0 m, y: 0 m, z: 0 m") +
                      wire("w1", "coor_sys_elem1", {"x: 0 m, y: 0 m, z: 0 m", "x: 0 m, y: 0 m, z: 1 m"})}},
       {}, {"a.tor:1: warning: coor_sys_grasp_angles 'coor_sys_elem0' is defined, but nothing refers to it"}},
      {"every kind of reference to a coordinate system, naming a wire",
       {{"a.tor", wire("cs", "x", {}) + DIP + "vg  voltage_generator\n(\n  generators : sequence(struct(x: 0 m, y: 0 m, z: 1 m)),\n"
                  "  coor_sys : ref(cs)\n)\n" + "t  thing\n(\n  coor_sys : ref(cs)\n)\n" +
                  "b  coor_sys\n(\n  base : ref(cs)\n)\n" + grasp("g", "x: 0 m, y: 0 m, z: 0 m") +
                  wire("w1", "g", {"x: 0 m, y: 0 m, z: 0 m", "x: 0 m, y: 0 m, z: 1 m"})}},
       {},
       {"a.tor:11: error: piecewise_straight_wire 'dip': ref(cs) names a piecewise_straight_wire, not a coordinate system",
        "a.tor:22: error: voltage_generator 'vg': ref(cs) names a piecewise_straight_wire, not a coordinate system",
        "a.tor:24: warning: thing 't': a type tmomview does not know, kept as text",
        "a.tor:26: error: thing 't': ref(cs) names a piecewise_straight_wire, not a coordinate system",
        "a.tor:28: warning: coor_sys 'b' is defined, but nothing refers to it",
        "a.tor:30: error: coor_sys 'b': ref(cs) names a piecewise_straight_wire, not a coordinate system"}},
      {"an object of another type naming nothing", {{"a.tor", "x  thing\n(\n  of : ref(nothing),\n  coor_sys : ref(any)\n)\n"}},
       {}, {"a.tor:1: warning: thing 'x': a type tmomview does not know, kept as text",
            "a.tor:3: warning: thing 'x': ref(nothing) names no object of these files"}},
  });
}

// Names of every length, short and long (a name of 255 bytes or more is kept with
// a longer length), and longer than a block of the names the model keeps: each
// object and reference keeps its own name exactly.
TEST(Checks, NamesOfEveryLength) {
  for (std::size_t length : {1u, 254u, 255u, 256u, 70000u}) {
    const std::string name(length, 'w'), other = name + "x", near = std::string(length - 1, 'w') + "v";
    const std::string points = "x: 0 m, y: 0 m, z: 0 m";
    auto m = model_of({{"a.tor", cluster("c", {name, other, near}) + grasp(other, points) +
                                     wire(name, other, {points, "x: 0 m, y: 0 m, z: 1 m"})}},
                      {"a.tor"});
    EXPECT_EQ(finding_lines(*m, {}),
              (Lines{"a.tor:4: error: scatterer_cluster 'c': ref(" + other + ") names a coor_sys_grasp_angles, not a scatterer",
                     "a.tor:4: error: scatterer_cluster 'c': ref(" + near + ") names no object"}))
        << length;
    ASSERT_EQ(m->objects.size(), 3u);
    EXPECT_EQ(m->objects[2].name.view(), name);
    EXPECT_EQ(m->find_object(name), 2);
    EXPECT_EQ(m->frames[static_cast<std::size_t>(m->objects[2].frame)].name.view(), other);
  }
}

// A type the model does not know, and a member that an object of a known type
// does not have, are warnings naming the known one they are nearest to.
TEST(Checks, TypesAndMembersTheModelDoesNotKnow) {
  const std::string misspelt = wire("arm", "cs", {"x: 0 m, y: 0 m, z: 1 m", "x: 0 m, y: 0 m, z: 2 m"});
  std::string straigth = misspelt;
  straigth.replace(straigth.find("straight"), 8, "straigth");
  std::string cor_sys = misspelt;
  cor_sys.replace(cor_sys.find("coor_sys"), 8, "cor_sys");
  check({
      {"a known type with its members", {{"a.tor", misspelt}}, {}, {}},
      {"two letters swapped in the type", {{"a.tor", straigth}}, {},
       {"a.tor:1: warning: piecewise_straigth_wire 'arm': a type tmomview does not know, kept as text; did you mean "
        "'piecewise_straight_wire'?"}},
      {"a type near none", {{"a.tor", "x  gaussian_beam\n(\n)\n"}}, {},
       {"a.tor:1: warning: gaussian_beam 'x': a type tmomview does not know, kept as text"}},
      {"a letter missing in a member", {{"a.tor", cor_sys}}, {},
       {"a.tor:1: error: piecewise_straight_wire 'arm': has no 'coor_sys'",
        "a.tor:3: warning: piecewise_straight_wire 'arm': a piecewise_straight_wire has no member 'cor_sys'; did "
        "you mean 'coor_sys'?"}},
      {"a member near none", {{"a.tor", mesh_ref("m", "cs", "none.msh").insert(22, "  colour : red,\n")}}, {},
       {"a.tor:3: warning: tabulated_mesh 'm': a tabulated_mesh has no member 'colour'",
        "a.tor:5: error: mesh file 'none.msh' cannot be read: No such file or directory"}},
  });
}

TEST(Checks, Meshes) {
  const std::string tor = mesh_ref("g", "cs", "m.msh");
  // Keeps the object file the same and changes the mesh alone, so the findings of these cases
  // carry the line numbers of m.msh.
  auto only = [&](const std::string& m) { return Files{{"a.tor", tor}, {"m.msh", m}}; };
  const std::vector<Node> square = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}};
  // Two squares side by side over x = 0..2, sharing nodes 2 and 3.
  const std::vector<Node> pair = {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 2, 0, 0}, {6, 2, 1, 0}};
  // Orientation is judged by how two patches run along their common side. Patch 1, 2, 3, 4 goes
  // from node 2 to 3; patch 2, 5, 6, 3 closes from 3 back to 2, which agrees, while 2, 3, 6, 5
  // also goes from 2 to 3 and is reported. Where plates meet without sharing nodes, the pairs 2
  // and 5, 3 and 8 give one finding that counts the second pair, not two.
  check({
      {"a clean mesh", only(mesh(pair, {{1, 2, 3, 4}, {2, 5, 6, 3}})), {}, {}},
      {"a node number defined twice", only(mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {2, 9, 9, 9}},
                                                 {{1, 2, 3, 4}})),
       {}, {"m.msh:15: error: node 2 is defined again (first at line 9)"}},
      {"a patch naming a missing node", only(mesh(square, {{1, 2, 3, 4}, {2, 7, 3}})), {},
       {"m.msh:18: error: patch 2 names node 7, which the file does not define"}},
      {"a node of no patch", only(mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 5, 5, 5}}, {{1, 2, 3, 4}})),
       {}, {"m.msh:15: warning: node 5 is used by no patch"}},
      {"a patch naming a node twice", only(mesh(square, {{1, 2, 3, 4}, {1, 2, 2}})), {},
       {"m.msh:18: error: patch 2 is degenerate: it names node 2 twice"}},
      {"a patch whose corners coincide", only(mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 1, 1, 0}}, {{1, 2, 3, 4}})),
       {}, {"m.msh:13: warning: distinct nodes 3 and 4 stand at the same point (1, 1, 0) m: the patches are not joined there",
            "m.msh:15: error: patch 1 is degenerate: its corners, nodes 3 and 4, coincide at (1, 1, 0) m"}},
      {"a patch without area", only(mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 2, 0, 0}, {4, 3, 0, 0}}, {{1, 2, 3, 4}})), {},
       {"m.msh:15: error: patch 1 is degenerate: it has no area"}},
      {"two patches facing opposite ways", only(mesh(pair, {{1, 2, 3, 4}, {2, 3, 6, 5}})), {},
       {"m.msh:22: warning: patches 1 and 2 share a side but are oriented oppositely (they run along it the same way)"}},
      {"two patches that meet but share no nodes",
       only(mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 1, 0, 0}, {6, 2, 0, 0}, {7, 2, 1, 0}, {8, 1, 1, 0}},
                 {{1, 2, 3, 4}, {5, 6, 7, 8}})),
       {}, {"m.msh:15: warning: distinct nodes 2 and 5 stand at the same point (1, 0, 0) m (and 1 more pair between "
            "the same plates): the patches are not joined there"}},
  });
  // A mesh file named on its own as well as by an object is that object's plate,
  // not a second one at the same place.
  const Files both = {{"a.tor", tor}, {"m.msh", mesh(square, {{1, 2, 3, 4}})}};
  auto m = model_of(both, {"a.tor", "m.msh"});
  EXPECT_EQ(finding_lines(*m), Lines{});
  EXPECT_EQ(m->meshes.size(), 1u);
  // The object is the one user of the mesh; naming the file on its own as well adds none.
  EXPECT_EQ(m->meshes[0].users.size(), 1u);
  // The findings of a file are made once however many objects use it (two uses at
  // one place overlap, though).
  const Files twice = {{"a.tor", tor + mesh_ref("h", "cs", "m.msh")}, {"m.msh", mesh(square, {{1, 2, 3, 2}})}};
  EXPECT_EQ(finding_lines(*model_of(twice, {"a.tor"})),
            (Lines{"a.tor:6: error: the plates tabulated_mesh 'g' and tabulated_mesh 'h' overlap near (0.666667, 0.333333, 0) m",
                   "m.msh:13: warning: node 4 is used by no patch", "m.msh:15: error: patch 1 is degenerate: it names node 2 twice"}));
}

// A turn of a square helix: it turns at nodes 2, 3 and 4.
const std::vector<std::string> SQUARE_TURN = {"x: 0 m, y: 0 m, z: 0 m", "x: 0.05 m, y: 0 m, z: 0 m",
                                              "x: 0.05 m, y: 0.05 m, z: 0 m", "x: 0 m, y: 0.05 m, z: 0 m",
                                              "x: 0 m, y: 0 m, z: 0.01 m"};

TEST(Checks, Wires) {
  const std::string up = "x: 0.5 m, y: 0.5 m, z: 0.1 m";
  check({
      {"a segment of zero length", {{"a.tor", wire("w", "cs", {"x: 1 m, y: 0 m, z: 0 m", "x: 1000 mm, y: 0 m, z: 0 m"})}}, {},
       {"a.tor:7: error: piecewise_straight_wire 'w': segment 1 (nodes 1 and 2) has zero length"}},
      {"segments shorter than 4 radii",
       {{"a.tor", wire("w", "cs", {"x: 0 mm, y: 0 mm, z: 0 mm", "x: 3 mm, y: 0 mm, z: 0 mm", "x: 6.5 mm, y: 0 mm, z: 0 mm",
                                   "x: 20 mm, y: 0 mm, z: 0 mm", "x: 22 mm, y: 0 mm, z: 0 mm"})}},
       {},
       {"a.tor:7: warning: piecewise_straight_wire 'w': segments 1 to 2 are 0.003 to 0.0035 m long, shorter than 4 times "
        "the wire radius 0.001 m (the thin-wire model loses accuracy)",
        "a.tor:10: warning: piecewise_straight_wire 'w': segment 4 (nodes 4 and 5) is 0.002 m long, shorter than 4 times "
        "the wire radius 0.001 m (the thin-wire model loses accuracy)"}},
      {"the same with a smaller ratio",
       {{"a.tor", wire("w", "cs", {"x: 0 mm, y: 0 mm, z: 0 mm", "x: 3 mm, y: 0 mm, z: 0 mm"})}}, with(2, 0, 0), {}},
      {"a wire through a plate",
       {{"a.tor", ON_PLATE + wire("w", "cs", {"x: 0.5 m, y: 0.5 m, z: -0.1 m", up})}, {"plate.msh", PLATE}}, {},
       {"a.tor:12: error: piecewise_straight_wire 'w' passes through tabulated_mesh 'plate' at (0.5, 0.5, 0) m, away from "
        "its ends"}},
      {"a wire that ends on a node of a plate",
       {{"a.tor", ON_PLATE + wire("w", "cs", {"x: 1 m, y: 1 m, z: 0 m", "x: 1 m, y: 1 m, z: 0.1 m"})}, {"plate.msh", PLATE}},
       {}, {}},
      {"a wire that ends on a side of a plate",
       {{"a.tor", ON_PLATE + wire("w", "cs", {"x: 0.5 m, y: 0 m, z: 0 m", "x: 0.5 m, y: 0 m, z: 0.1 m"})}, {"plate.msh", PLATE}},
       {}, {}},
      {"a wire end within a radius of a plate, away from its nodes and sides",
       {{"a.tor", ON_PLATE + wire("w", "cs", {"x: 0.5 m, y: 0.5 m, z: 0.5 mm", up})}, {"plate.msh", PLATE}}, {},
       {"a.tor:11: warning: piecewise_straight_wire 'w': its end (0.5, 0.5, 0.0005) m is within one wire radius of "
        "tabulated_mesh 'plate' but on no node or side of it (the analysis sees no junction there)"}},
      {"a wire end two radii above a plate",
       {{"a.tor", ON_PLATE + wire("w", "cs", {"x: 0.5 m, y: 0.5 m, z: 2 mm", up})}, {"plate.msh", PLATE}}, {}, {}},
      // The analysis divides a straight piece itself, whatever its length; the
      // chords of a curve it takes as they are.
      {"a straight piece longer than a tenth of the wavelength",
       {{"a.tor", wire("w", "cs", {"x: 0 m, y: 0 m, z: 0 m", "x: 0.05 m, y: 0 m, z: 0 m", "x: 0.055 m, y: 0 m, z: 0 m"})}},
       with(4, 0, 3), {}},
      {"one bend between two long straight pieces",
       {{"a.tor", wire("w", "cs", {"x: 0 m, y: 0 m, z: 0 m", "x: 0.05 m, y: 0 m, z: 0 m", "x: 0.05 m, y: 0.05 m, z: 0 m"})}},
       with(4, 0, 3), {}},
      {"a curve of chords longer than a tenth of the wavelength", {{"a.tor", wire("w", "cs", SQUARE_TURN)}}, with(4, 0, 3),
       {"a.tor:7: warning: piecewise_straight_wire 'w': segments 1 to 4 are 0.05 to 0.05099 m long, chords of a curve "
        "longer than a tenth of the wavelength (0.009993 m at 3 GHz)"}},
      {"the same at a lower frequency", {{"a.tor", wire("w", "cs", SQUARE_TURN)}}, with(4, 0, 0.3), {}},
  });
}

std::string generator(const std::string& cs, const std::vector<std::string>& feeds) {
  std::string s = "vg  voltage_generator\n(\n  generators : sequence(\n";
  for (const std::string& f : feeds) s += "    struct(" + f + "),\n";
  return s + "  ),\n  coor_sys : ref(" + cs + ")\n)\n";
}

// Every feed point on a wire, where both stand: within the wire's radius of one
// of its segments.  DIP's axis runs from z = 1 m to 2 m, its radius 1 mm; the
// generator's first feed stands on line 14.
TEST(Checks, FeedsOnWires) {
  const std::string off = "a.tor:14: error: voltage_generator 'vg': feed 1 at ";
  check({
      {"on the axis", {{"a.tor", DIP + generator("cs", {"x: 0 m, y: 0 m, z: 1.5 m"})}}, {}, {}},
      {"13.5 mm off the wire", {{"a.tor", DIP + generator("cs", {"x: 13.5 mm, y: 0 m, z: 1.5 m"})}}, {},
       {off + "(0.0135, 0, 1.5) m lies on no wire; the nearest, piecewise_straight_wire 'dip', is 0.0135 m away"}},
      {"exactly one radius off", {{"a.tor", DIP + generator("cs", {"x: 1 mm, y: 0 m, z: 1.5 m"})}}, {}, {}},
      {"just over one radius off", {{"a.tor", DIP + generator("cs", {"x: 1.01 mm, y: 0 m, z: 1.5 m"})}}, {},
       {off + "(0.00101, 0, 1.5) m lies on no wire; the nearest, piecewise_straight_wire 'dip', is 0.00101 m away"}},
      {"the second feed beyond the end of the wire",
       {{"a.tor", DIP + generator("cs", {"x: 0 m, y: 0 m, z: 1 m", "x: 0 m, y: 0 m, z: 2.5 m"})}}, {},
       {"a.tor:15: error: voltage_generator 'vg': feed 2 at (0, 0, 2.5) m lies on no wire; the nearest, "
        "piecewise_straight_wire 'dip', is 0.5 m away"}},
      {"no wire at all", {{"a.tor", generator("cs", {"x: 0 m, y: 0 m, z: 1.5 m"})}}, {},
       {"a.tor:4: error: voltage_generator 'vg': feed 1 at (0, 0, 1.5) m lies on no wire; the model has none"}},
      {"placed by its coordinate system onto the wire",
       {{"a.tor", grasp("up", "x: 0 m, y: 0 m, z: 1.5 m") + DIP + generator("up", {"x: 0 m, y: 0 m, z: 0 m"})}}, {}, {}},
      // A feed a thousand kilometres off (its lengths in another unit) is far from
      // every wire, and makes no other feed lie on one.
      {"one feed far off, another 13.5 mm off",
       {{"a.tor", DIP + generator("cs", {"x: 13.5 mm, y: 0 m, z: 1.5 m", "x: 1000000 m, y: 0 m, z: 1.5 m"})}}, {},
       {off + "(0.0135, 0, 1.5) m lies on no wire; the nearest, piecewise_straight_wire 'dip', is 0.0135 m away",
        "a.tor:15: error: voltage_generator 'vg': feed 2 at (1e+06, 0, 1.5) m lies on no wire; the nearest, "
        "piecewise_straight_wire 'dip', is 1e+06 m away"}},
      // Two generators, checked in two halves at the same time on threads of
      // their own: the pieces of the wires made once for both.
      {"two generators with feeds far off and near",
       {{"a.tor", DIP + generator("cs", {"x: 13.5 mm, y: 0 m, z: 1.5 m", "x: 1000000 m, y: 0 m, z: 1.5 m"}) + "vg2" +
                      generator("cs", {"x: 1000000 m, y: 0 m, z: 1.5 m", "x: 13.5 mm, y: 0 m, z: 1.5 m"}).substr(2)}},
       {},
       {off + "(0.0135, 0, 1.5) m lies on no wire; the nearest, piecewise_straight_wire 'dip', is 0.0135 m away",
        "a.tor:15: error: voltage_generator 'vg': feed 2 at (1e+06, 0, 1.5) m lies on no wire; the nearest, "
        "piecewise_straight_wire 'dip', is 1e+06 m away",
        "a.tor:22: error: voltage_generator 'vg2': feed 1 at (1e+06, 0, 1.5) m lies on no wire; the nearest, "
        "piecewise_straight_wire 'dip', is 1e+06 m away",
        "a.tor:23: error: voltage_generator 'vg2': feed 2 at (0.0135, 0, 1.5) m lies on no wire; the nearest, "
        "piecewise_straight_wire 'dip', is 0.0135 m away"}},
  });
}

// The tree of segments finds what looking at every segment finds: the least
// distance, and of segments as near the first, for points among the segments,
// beside them and far away; segments on a grid give ties.
TEST(Checks, TheNearestSegmentOfTheTreeIsTheNearestOfAll) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> grid(0, 20);
  std::vector<std::pair<model::V3, model::V3>> segments;
  for (int i = 0; i < 300; ++i) {
    const model::V3 a{grid(random) * 0.5, grid(random) * 0.5, grid(random) * 0.1};
    segments.emplace_back(a, model::V3{a.x + grid(random) * 0.05, a.y, a.z + 0.3});
  }
  const model::SegmentTree tree(segments);
  for (int k = 0; k < 400; ++k) {
    const double scale = k % 4 == 0 ? 1e6 : k % 4 == 1 ? 100.0 : 1.0;
    const model::V3 p{grid(random) * 0.25 * scale, grid(random) * 0.25, grid(random) * 0.25 - 2.0};
    double best = model::INF;
    std::uint32_t first = 0;
    for (std::uint32_t i = 0; i < segments.size(); ++i) {
      const double d = model::segment_distance(p, segments[i].first, segments[i].second);
      if (d < best) {
        best = d;
        first = i;
      }
    }
    std::uint32_t found = 0;
    EXPECT_EQ(tree.nearest(p, found), best) << k;
    EXPECT_EQ(found, first) << k;
  }
  std::uint32_t none = 0;
  EXPECT_EQ(model::SegmentTree({}).nearest(model::V3{}, none), model::INF);
}

TEST(Checks, TheHighestFrequencyOfARangeIsTheFrequencyOfTheCheck) {
  auto range = [](const std::string& name, const std::string& start, const std::string& end) {
    return name + "  frequency_range\n(\n\tfrequency_range  : struct(start_frequency: " + start +
           ", end_frequency: " + end + ", number_of_frequencies: 3 )\n)\n";
  };
  const Files files = {{"a.tor", range("low", "100 MHz", "400 MHz") + range("high", "3 GHz", "2.5 GHz") +
                                     wire("w", "cs", SQUARE_TURN)}};
  auto m = model_of(files, {"a.tor"});
  double ghz = 0;
  std::string source;
  ASSERT_TRUE(model::check_frequency(*m, {}, ghz, source));
  EXPECT_EQ(ghz, 3.0);
  EXPECT_EQ(source, "frequency_range 'high'");
  EXPECT_EQ(finding_lines(*m), (Lines{"a.tor:15: warning: piecewise_straight_wire 'w': segments 1 to 4 are 0.05 to 0.05099 "
                                      "m long, chords of a curve longer than a tenth of the wavelength (0.009993 m at 3 "
                                      "GHz)"}));
  // A frequency given wins.
  EXPECT_TRUE(finding_lines(*m, with(4, 0, 0.3)).empty());
}

TEST(Checks, Arrays) {
  // Two elements of one array, each a wire and a plate in its own system.
  auto array = [](const std::string& at1, const std::string& angles2, const std::string& at2) {
    return cluster("array", {"elem1", "elem2"}) + cluster("elem1", {"plate1"}) + cluster("elem2", {"plate2"}) +
           grasp("cs1", at1) + grasp("cs2", at2, angles2) + mesh_ref("plate1", "cs1", "plate.msh") +
           mesh_ref("plate2", "cs2", "plate.msh");
  };
  // Takes the angles last so that they can be left out, while array takes them before the second
  // origin; the two arguments change places in the call. Only the second system is ever turned.
  auto files = [&](const std::string& at1, const std::string& at2, const std::string& angles2 = "0, 0, 0") {
    return Files{{"a.tor", array(at1, angles2, at2)}, {"plate.msh", PLATE}};
  };
  const std::string origin = "x: 0 m, y: 0 m, z: 0 m";
  // Two elements at one place give two findings, one for the clusters and one for their plates.
  // For the plates that cross, theta = 90 stands the second one upright in the plane x = 0.5, and
  // its origin at z = 0.5 m lets it reach to both sides of the first. Moving a plate by 1.1 m
  // leaves 0.1 m to its neighbour of side 1 m: wider than 0.05, within 0.2, and not looked at when
  // no gap is given.
  check({
      {"two elements at one place", files(origin, "x: 0 mm, y: 0 mm, z: 0 mm"), {},
       {"a.tor:11: error: scatterer_cluster 'elem2' stands at the same position as scatterer_cluster 'elem1', (0, 0, 0) m",
        "a.tor:35: error: the plates tabulated_mesh 'plate1' and tabulated_mesh 'plate2' overlap near (0.666667, 0.333333, 0) m"}},
      {"plates that overlap", files(origin, "x: 0.5 m, y: 0 m, z: 0 m"), {},
       {"a.tor:35: error: the plates tabulated_mesh 'plate1' and tabulated_mesh 'plate2' overlap near (0.666667, 0.333333, 0) m"}},
      {"plates that pass through each other", files(origin, "x: 0.5 m, y: 0 m, z: 0.5 m", "90, 0, 0"), {},
       {"a.tor:35: error: the plates tabulated_mesh 'plate1' and tabulated_mesh 'plate2' overlap near (0.5, 0.5, 0) m"}},
      {"plates that touch", files(origin, "x: 1 m, y: 0 m, z: 0 m"), with(4, 0.001, 0), {}},
      {"plates that leave a gap", files(origin, "x: 1.1 m, y: 0 m, z: 0 m"), with(4, 0.05, 0),
       {"a.tor:35: warning: the plates tabulated_mesh 'plate1' and tabulated_mesh 'plate2' leave a gap of 0.1 m near "
        "(1, 0.5, 0) m, wider than 0.05 m"}},
      {"a gap within the tolerance", files(origin, "x: 1.1 m, y: 0 m, z: 0 m"), with(4, 0.2, 0), {}},
      {"a gap without --gap", files(origin, "x: 1.1 m, y: 0 m, z: 0 m"), {}, {}},
  });
}

// Plates of PLATE, each placed by a coordinate system of its own at an origin: the
// system and the tabulated_mesh of plate k take lines 12k-11 to 12k, its header on
// line 12k-4.
Files placed_plates(const std::vector<std::string>& origins) {
  std::string tor;
  for (std::size_t k = 1; k <= origins.size(); ++k)
    tor += grasp("cs" + std::to_string(k), origins[k - 1]) +
           mesh_ref("p" + std::to_string(k), "cs" + std::to_string(k), "plate.msh");
  return {{"a.tor", tor}, {"plate.msh", PLATE}};
}

// One finding per plate that overlaps plates before it, naming the first of them;
// a single pair keeps the words of a pair.
TEST(Checks, OverlappingPlates) {
  const std::string at0 = "x: 0 m, y: 0 m, z: 0 m", at_half = "x: 0.5 m, y: 0 m, z: 0 m";
  // Where the first triangle of the earlier plate of a pair has its centre.
  auto pair = [](int line, int a, int b, const std::string& near = "(0.666667, 0.333333, 0)") {
    return "a.tor:" + std::to_string(line) + ": error: the plates tabulated_mesh 'p" + std::to_string(a) +
           "' and tabulated_mesh 'p" + std::to_string(b) + "' overlap near " + near + " m";
  };
  check({
      {"two plates that overlap", placed_plates({at0, at_half}), {}, {pair(20, 1, 2)}},
      {"three at one place", placed_plates({at0, at0, at0}), {},
       {pair(20, 1, 2), pair(32, 1, 3) + ", as do tabulated_mesh 'p3' and 1 other plate before it"}},
      {"four at one place", placed_plates({at0, at0, at0, at0}), {},
       {pair(20, 1, 2), pair(32, 1, 3) + ", as do tabulated_mesh 'p3' and 1 other plate before it",
        pair(44, 1, 4) + ", as do tabulated_mesh 'p4' and 2 other plates before it"}},
      // Each plate overlaps the one before it and touches the one before that.
      {"a row too tight", placed_plates({at0, at_half, "x: 1 m, y: 0 m, z: 0 m"}), {},
       {pair(20, 1, 2), pair(32, 2, 3, "(1.16667, 0.333333, 0)")}},
      // p3 a copy of p1 and p4 one of p2: each later copy overlaps both places.
      {"copies of two overlapping plates in turn", placed_plates({at0, at_half, at0, at_half}), {},
       {pair(20, 1, 2), pair(32, 1, 3) + ", as do tabulated_mesh 'p3' and 1 other plate before it",
        pair(44, 1, 4) + ", as do tabulated_mesh 'p4' and 2 other plates before it"}},
      {"a copy of the second plate only", placed_plates({"x: 2 m, y: 0 m, z: 0 m", at0, at0}), {}, {pair(32, 2, 3)}},
      {"a clean row of plates that touch",
       placed_plates({at0, "x: 1 m, y: 0 m, z: 0 m", "x: 2 m, y: 0 m, z: 0 m", "x: 2 m, y: 1 m, z: 0 m"}), {}, {}},
  });
}

// Thousands of copies of a plate at one place: one finding for each copy after the
// first, each marking its own plate.
TEST(Checks, ThousandsOfPlatesAtOnePlace) {
  const std::size_t n = 2000;
  auto m = model_of(placed_plates(std::vector<std::string>(n, "x: 0 m, y: 0 m, z: 0 m")), {"a.tor"});
  ASSERT_FALSE(m->read_failed());
  const std::vector<model::Finding> findings = model::run_checks(*m, {});
  ASSERT_EQ(findings.size(), n - 1);
  std::vector<std::int32_t> marked;
  for (const model::Finding& f : findings) {
    EXPECT_EQ(f.check, model::Check::ArrayOverlap);
    EXPECT_EQ(f.subject.what, model::Subject::What::Object);
    marked.push_back(f.subject.object);
  }
  std::sort(marked.begin(), marked.end());
  EXPECT_EQ(std::unique(marked.begin(), marked.end()), marked.end());
  const auto last = std::find_if(findings.begin(), findings.end(), [&](const model::Finding& f) {
    return m->objects[static_cast<std::size_t>(f.subject.object)].name == "p2000";
  });
  ASSERT_NE(last, findings.end());
  EXPECT_EQ(last->message,
            "the plates tabulated_mesh 'p1' and tabulated_mesh 'p2000' overlap near (0.666667, 0.333333, 0) m, as do "
            "tabulated_mesh 'p2000' and 1998 other plates before it");
}

// Copies of a plate with a gap to another: one finding per pair of copies, the
// plates of a copy leaving no gap between them.  p1, p3 and p5 stand at one place,
// p2 and p4 at another, 0.1 m beside it.
TEST(Checks, GapsBetweenCopiesOfPlates) {
  const std::string at0 = "x: 0 m, y: 0 m, z: 0 m", beside = "x: 1.1 m, y: 0 m, z: 0 m";
  auto overlap = [](int line, int a, int b, const std::string& near, const std::string& more = "") {
    return "a.tor:" + std::to_string(line) + ": error: the plates tabulated_mesh 'p" + std::to_string(a) +
           "' and tabulated_mesh 'p" + std::to_string(b) + "' overlap near " + near + " m" + more;
  };
  const std::string gap = "a.tor:20: warning: the plates tabulated_mesh 'p1' and tabulated_mesh 'p2' leave a gap of "
                          "0.1 m near (1, 0.5, 0) m, wider than 0.05 m";
  const std::string near0 = "(0.666667, 0.333333, 0)", near1 = "(1.76667, 0.333333, 0)";
  check({
      {"one pair", placed_plates({at0, beside}), with(4, 0.05, 0), {gap}},
      {"a copy of the first plate", placed_plates({at0, beside, at0}), with(4, 0.05, 0),
       {gap + ", as do 1 other copy of them at the same places", overlap(32, 1, 3, near0)}},
      {"copies of both", placed_plates({at0, beside, at0, beside, at0}), with(4, 0.05, 0),
       {gap + ", as do 3 other copies of them at the same places", overlap(32, 1, 3, near0),
        overlap(44, 2, 4, near1),
        overlap(56, 1, 5, near0, ", as do tabulated_mesh 'p5' and 1 other plate before it")}},
      {"copies of one plate alone", placed_plates({at0, at0, at0}), with(4, 0.05, 0),
       {overlap(20, 1, 2, near0), overlap(32, 1, 3, near0, ", as do tabulated_mesh 'p3' and 1 other plate before it")}},
      {"copies of both, the gap allowed", placed_plates({at0, beside, at0, beside}), with(4, 0.2, 0),
       {overlap(32, 1, 3, near0), overlap(44, 2, 4, near1)}},
  });
}

// Plates of PLATE and wires, each pair placed by a coordinate system of its own at
// an origin: the system, the tabulated_mesh and the wire (of two nodes) of pair k
// take lines 22k-21 to 22k, the plate's header on line 22k-14, the wire's nodes on
// lines 22k-4 and 22k-3.
Files placed_wires_and_plates(const std::vector<std::string>& origins, const std::vector<std::string>& nodes) {
  std::string tor;
  for (std::size_t k = 1; k <= origins.size(); ++k) {
    const std::string n = std::to_string(k);
    tor += grasp("cs" + n, origins[k - 1]) + mesh_ref("p" + n, "cs" + n, "plate.msh") + wire("w" + n, "cs" + n, nodes);
  }
  return {{"a.tor", tor}, {"plate.msh", PLATE}};
}

// One finding per wire that passes through plates, and per wire end that touches
// plates without a junction, naming the first plate and how many others; a single
// pair keeps the words of a pair.
TEST(Checks, WiresThroughCopiesOfPlates) {
  const std::string at0 = "x: 0 m, y: 0 m, z: 0 m";
  const std::vector<std::string> through = {"x: 0.5 m, y: 0.5 m, z: -0.1 m", "x: 0.5 m, y: 0.5 m, z: 0.1 m"};
  const std::vector<std::string> down = {through[1], through[0]};
  const std::vector<std::string> loose = {"x: 0.5 m, y: 0.5 m, z: 0.5 mm", through[1]};
  const std::vector<std::string> on_corner = {"x: 1 m, y: 1 m, z: 0 m", "x: 1 m, y: 1 m, z: 0.1 m"};
  auto passes = [](int line, int w, int p, const std::string& at, const std::string& more = "") {
    return "a.tor:" + std::to_string(line) + ": error: piecewise_straight_wire 'w" + std::to_string(w) +
           "' passes through tabulated_mesh 'p" + std::to_string(p) + "' at " + at + " m, away from its ends" + more;
  };
  auto end = [](int line, int w, const std::string& more = "") {
    return "a.tor:" + std::to_string(line) + ": warning: piecewise_straight_wire 'w" + std::to_string(w) +
           "': its end (0.5, 0.5, 0.0005) m is within one wire radius of tabulated_mesh 'p1' but on no node or side "
           "of it (the analysis sees no junction there)" + more;
  };
  auto overlap = [](int line, int b, const std::string& more = "") {
    return "a.tor:" + std::to_string(line) + ": error: the plates tabulated_mesh 'p1' and tabulated_mesh 'p" +
           std::to_string(b) + "' overlap near (0.666667, 0.333333, 0) m" + more;
  };
  const std::string p3_more = ", as do tabulated_mesh 'p3' and 1 other plate before it";
  const std::string mid = "(0.5, 0.5, 0)";
  check({
      {"a wire through a plate", placed_wires_and_plates({at0}, through), {}, {passes(19, 1, 1, mid)}},
      {"three copies at one place", placed_wires_and_plates({at0, at0, at0}, through), {},
       {passes(19, 1, 1, mid, ", and through 2 other plates"), overlap(30, 2),
        passes(41, 2, 1, mid, ", and through 2 other plates"), overlap(52, 3, p3_more),
        passes(63, 3, 1, mid, ", and through 2 other plates")}},
      // Two plates one above the other, the wires running down: each meets p2 first.
      {"wires down through two plates", placed_wires_and_plates({at0, "x: 0 m, y: 0 m, z: 0.05 m"}, down), {},
       {passes(19, 1, 2, "(0.5, 0.5, 0.05)", ", and through 1 other plate"),
        passes(41, 2, 2, "(0.5, 0.5, 0.05)", ", and through 1 other plate")}},
      {"a wire end near a plate", placed_wires_and_plates({at0}, loose), {}, {end(18, 1)}},
      {"wire ends near three copies", placed_wires_and_plates({at0, at0, at0}, loose), {},
       {end(18, 1, "; likewise with 2 other plates"), overlap(30, 2), end(40, 2, "; likewise with 2 other plates"),
        overlap(52, 3, p3_more), end(62, 3, "; likewise with 2 other plates")}},
      // Each wire stands on a corner that two plates share (as points).
      {"wires on corners of plates in a row",
       placed_wires_and_plates({at0, "x: 1 m, y: 0 m, z: 0 m", "x: 2 m, y: 0 m, z: 0 m"}, on_corner), {}, {}},
  });
}

// Thousands of copies of an element (a wire through the first of two plates
// 0.1 m apart) at one place: one finding per element, plate and wire after the
// first, and one for the gap.
TEST(Checks, ThousandsOfElementsWithWiresAndPlatesAtOnePlace) {
  const std::size_t n = 2000;
  const std::string two = mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 1.1, 0, 0}, {6, 2.1, 0, 0},
                                {7, 2.1, 1, 0}, {8, 1.1, 1, 0}},
                               {{1, 2, 3, 4}, {5, 6, 7, 8}});
  std::vector<std::string> names;
  for (std::size_t k = 1; k <= n; ++k) names.push_back("e" + std::to_string(k));
  std::string tor = cluster("array", names);
  for (std::size_t k = 1; k <= n; ++k) {
    const std::string i = std::to_string(k);
    tor += cluster("e" + i, {"w" + i, "p" + i}) + grasp("cs" + i, "x: 0 m, y: 0 m, z: 0 m") +
           mesh_ref("p" + i, "cs" + i, "two.msh") +
           wire("w" + i, "cs" + i, {"x: 0.5 m, y: 0.5 m, z: -0.1 m", "x: 0.5 m, y: 0.5 m, z: 0.1 m"});
  }
  auto m = model_of({{"a.tor", tor}, {"two.msh", two}}, {"a.tor"});
  ASSERT_FALSE(m->read_failed());
  const std::vector<model::Finding> findings = model::run_checks(*m, with(4, 0.05, 0));
  std::map<model::Check, std::size_t> count;
  for (const model::Finding& f : findings) ++count[f.check];
  EXPECT_EQ(findings.size(), 7998u);
  // The checks of the wires and of the array on threads of their own: the same findings in the same order.
  model::CheckOptions threaded = with(4, 0.05, 0);
  threaded.parallel_from = 0;
  const std::vector<model::Finding> again = model::run_checks(*m, threaded);
  ASSERT_EQ(again.size(), findings.size());
  for (std::size_t k = 0; k < again.size(); ++k)
    ASSERT_EQ(model::finding_line(*m, again[k]), model::finding_line(*m, findings[k])) << k;
  EXPECT_EQ(count[model::Check::ArrayPosition], n - 1);
  EXPECT_EQ(count[model::Check::ArrayOverlap], 2 * (n - 1));
  EXPECT_EQ(count[model::Check::WirePlate], n);
  EXPECT_EQ(count[model::Check::ArrayGap], 1u);
  for (const model::Finding& f : findings) {
    if (f.check == model::Check::WirePlate && m->objects[static_cast<std::size_t>(f.subject.object)].name == "w2000") {
      EXPECT_EQ(f.message, "piecewise_straight_wire 'w2000' passes through patch 1 of tabulated_mesh 'p1' at (0.5, 0.5, "
                           "0) m, away from its ends, and through 1999 other plates");
    }
    if (f.check == model::Check::ArrayGap) {
      EXPECT_EQ(f.message, "the plates patch 1 of tabulated_mesh 'p1' and patch 2 of tabulated_mesh 'p1' leave a gap "
                           "of 0.1 m near (1, 0.5, 0) m, wider than 0.05 m, as do 3998 other copies of them at the "
                           "same places");
    }
  }
}

// An array of elements, each a wire in a coordinate system of its own at an origin:
// element k (its cluster, system and wire) takes lines 22k-16 to 22k+5, its header
// on line 22k-16.
Files placed_elements(const std::vector<std::string>& origins) {
  std::vector<std::string> names;
  for (std::size_t k = 1; k <= origins.size(); ++k) names.push_back("e" + std::to_string(k));
  std::string tor = cluster("array", names);
  for (std::size_t k = 1; k <= origins.size(); ++k) {
    const std::string n = std::to_string(k);
    tor += cluster("e" + n, {"w" + n}) + grasp("cs" + n, origins[k - 1]) +
           wire("w" + n, "cs" + n, {"x: 0 m, y: 0 m, z: 0 m", "x: 0 m, y: 0 m, z: 0.1 m"});
  }
  return {{"a.tor", tor}};
}

// One finding per element that stands where elements before it stand, naming the
// first of them; a single pair keeps the words of a pair.
TEST(Checks, ElementsAtOnePosition) {
  const std::string at1 = "x: 1 m, y: 0 m, z: 0 m";
  auto same = [](int line, int a, int b, const std::string& more = "", const std::string& at = "(1, 0, 0)") {
    return "a.tor:" + std::to_string(line) + ": error: scatterer_cluster 'e" + std::to_string(b) +
           "' stands at the same position as scatterer_cluster 'e" + std::to_string(a) + "'" + more + ", " + at + " m";
  };
  check({
      {"two elements at one place", placed_elements({at1, at1}), {}, {same(28, 1, 2)}},
      {"three at one place", placed_elements({at1, at1, at1}), {},
       {same(28, 1, 2), same(50, 1, 3, " and 1 other element before it")}},
      {"four at one place", placed_elements({at1, at1, at1, at1}), {},
       {same(28, 1, 2), same(50, 1, 3, " and 1 other element before it"),
        same(72, 1, 4, " and 2 other elements before it")}},
      // Within a millionth of the distance from the origin: one place.
      {"two places within the tolerance", placed_elements({at1, "x: 1.0000005 m, y: 0 m, z: 0 m", at1}), {},
       {same(28, 1, 2, "", "(1, 0, 0)"), same(50, 1, 3, " and 1 other element before it")}},
      {"two places just apart", placed_elements({at1, "x: 1.000002 m, y: 0 m, z: 0 m"}), {}, {}},
      {"a copy of the second element only", placed_elements({"x: 2 m, y: 0 m, z: 0 m", at1, at1}), {},
       {same(50, 2, 3)}},
      {"a clean row", placed_elements({at1, "x: 2 m, y: 0 m, z: 0 m", "x: 3 m, y: 0 m, z: 0 m"}), {}, {}},
  });
  // Thousands at one place: one finding for each after the first.
  auto m = model_of(placed_elements(std::vector<std::string>(2000, at1)), {"a.tor"});
  const std::vector<model::Finding> findings = model::run_checks(*m, {});
  ASSERT_EQ(findings.size(), 1999u);
  for (const model::Finding& f : findings) EXPECT_EQ(f.check, model::Check::ArrayPosition);
}

TEST(Checks, AnArrayWithoutItsCornerElementHasNoGap) {
  // Three plates of an array of two by two without the fourth: the corner is open,
  // and the plates beside it face nothing.
  auto square = [](double x, double y) {
    // A plate of side 1 m with its lowest corner at (x, y), in a file of its own.
    return mesh({{1, x, y, 0}, {2, x + 1, y, 0}, {3, x + 1, y + 1, 0}, {4, x, y + 1, 0}}, {{1, 2, 3, 4}});
  };
  // p1 touches p2 along x = 1 and p3 along y = 1, while p2 and p3 meet only at the point (1, 1).
  // The upper side of p2 and the right side of p3 border the open corner and must not be measured
  // against each other, even with a tolerance as small as 0.001 m.
  const Files files = {{"a.tor", mesh_ref("p1", "cs", "p1.msh") + mesh_ref("p2", "cs", "p2.msh") +
                                     mesh_ref("p3", "cs", "p3.msh")},
                       {"p1.msh", square(0, 0)}, {"p2.msh", square(1, 0)}, {"p3.msh", square(0, 1)}};
  EXPECT_EQ(finding_lines(*model_of(files, {"a.tor"}), with(4, 0.001, 0)), Lines{});
}

TEST(Checks, ThePlatesOfOneMeshFile) {
  // pelvaro's plates: one mesh file given alone, plates joined by no node.
  const std::string two = mesh({{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}, {5, 1.5, 0, 0}, {6, 2.5, 0, 0},
                                {7, 2.5, 1, 0}, {8, 1.5, 1, 0}},
                               {{1, 2, 3, 4}, {5, 6, 7, 8}});
  EXPECT_EQ(finding_lines(*model_of({{"g.msh", two}}, {"g.msh"}), with(4, 0.1, 0)),
            (Lines{"g.msh: warning: no tabulated_mesh object names this mesh file: it is drawn, but the analysis never "
                   "sees it",
                   "g.msh:26: warning: the plates patch 1 of 'g.msh' and patch 2 of 'g.msh' leave a gap of 0.5 m near "
                   "(1, 0.5, 0) m, wider than 0.1 m"}));
}

// A mesh file that no tabulated_mesh places, and a tabulated_mesh whose file holds
// no patch.
TEST(Checks, MeshFilesTheAnalysisDoesNotSee) {
  const std::string wires_only = "[version]\nTICRA Mesh File, Version 1.0\n[node] 1\n 0 0 0\n[node] 2\n 0 0 1\n"
                                 "[wire] 1\n 0  0  0.0000  0.0000    1    2\n";
  const std::string unnamed = "plate.msh: warning: no tabulated_mesh object names this mesh file: it is drawn, but "
                              "the analysis never sees it";
  struct Reading {
    const char* what;
    std::vector<std::string> read;
    Lines expected;
  };
  const Reading cases[] = {
      {"named by its object", {"a.tor"}, {}},
      {"named by its object and given too", {"a.tor", "plate.msh"}, {}},
      {"given alone", {"plate.msh"}, {unnamed}},
      {"given beside a TOR file that does not name it", {"b.tor", "plate.msh"}, {unnamed}},
      {"named, but without a patch", {"c.tor"},
       {"c.tor:4: warning: tabulated_mesh 'w': its mesh file 'wires.msh' holds no patch"}},
  };
  const Files files = {{"a.tor", ON_PLATE},
                       {"b.tor", DIP},
                       {"c.tor", mesh_ref("w", "cs", "wires.msh")},
                       {"plate.msh", PLATE},
                       {"wires.msh", wires_only}};
  for (const Reading& c : cases) EXPECT_EQ(finding_lines(*model_of(files, c.read)), c.expected) << c.what;
}

TEST(Checks, WhatTheObjectsHold) {
  // An attribute that is absent has no line of its own, so its finding is placed at the first line
  // of the object: 1, 4 and 7 for three objects of three lines. The node without units gives one
  // warning, though none of its three values has a unit. The node with the unit V gives its error
  // alone: no zero-length segment is reported, although both x values are 1.
  check({
      {"odd names", {{"a.tor", "  curved_wire\n(\n)\n12  curved_wire\n(\n)\nmy wire  curved_wire\n(\n)\n"}}, {},
       {"a.tor:1: warning: curved_wire object without a name", "a.tor:1: error: curved_wire '': has no 'coor_sys'",
        "a.tor:1: error: curved_wire '': has no 'nodes'", "a.tor:4: warning: curved_wire '12': a name of digits only",
        "a.tor:4: error: curved_wire '12': has no 'coor_sys'", "a.tor:4: error: curved_wire '12': has no 'nodes'",
        "a.tor:7: warning: curved_wire 'my wire': a name with blanks", "a.tor:7: error: curved_wire 'my wire': has no 'coor_sys'",
        "a.tor:7: error: curved_wire 'my wire': has no 'nodes'"}},
      {"lengths without a unit or with another",
       {{"a.tor", wire("w", "cs", {"x: 1, y: 0, z: 0", "x: 1 V, y: 0 m, z: 0 m"}, "1 m")}}, {},
       {"a.tor:6: warning: piecewise_straight_wire 'w': 'x' has no length unit; taken in metres",
        "a.tor:7: error: piecewise_straight_wire 'w': 'x' has the unit 'V', which is no length unit (m, cm, mm, in, ft)"}},
      {"a struct where a reference belongs", {{"a.tor", "w  piecewise_straight_wire\n(\n  coor_sys : struct(a: 1),\n"
                                                         "  nodes : sequence(1)\n)\n"}},
       {},
       {"a.tor:3: error: piecewise_straight_wire 'w': 'coor_sys' is not a ref(name)",
        "a.tor:4: error: piecewise_straight_wire 'w': an item is not a struct(x: , y: , z: )"}},
  });
}

}  // namespace

namespace {

// An object that does not read gives its syntax error and nothing else: its
// items' findings, points and references go, and the objects after it are read
// and checked.
TEST(Checks, AnObjectThatDoesNotReadGivesOnlyItsError) {
  const std::string broken =
      "bad  piecewise_straight_wire\n(\n  coor_sys         : ref(only_here),\n  nodes            : sequence\n"
      "    (\n     struct(x: 0, y: 0, z: 0),\n     struct(x: 0 m, y: 0 m, z: 0 m) :\n    ),\n)\n";
  const std::string good = wire("good", "cs", {"x: 0 m, y: 0 m, z: 0 m", "x: 0 m, y: 0 m, z: 0 m"});
  auto m = model_of({{"a.tor", broken + good}}, {"a.tor"});
  EXPECT_EQ(finding_lines(*m), (Lines{"a.tor:7:37: error: expected ',' or ')' after the item",
                                      "a.tor:16: error: piecewise_straight_wire 'good': segment 1 (nodes 1 and 2) "
                                      "has zero length"}));
  ASSERT_EQ(m->objects.size(), 1u);
  EXPECT_EQ(m->wire_points.size(), 2u);
  EXPECT_EQ(m->frame_by_name.count("only_here"), 0u);
  EXPECT_FALSE(m->read_failed());
  EXPECT_FALSE(m->files[0].readable);
}

}  // namespace
