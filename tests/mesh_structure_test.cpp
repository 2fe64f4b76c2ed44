// Structural checks of every generated mesh, with no expected file: node numbers
// unique, patches naming only nodes already written, patches numbered 1, 2, 3 ...,
// and the orientation of the 16-node patches.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "clgroud.h"
#include "gmcorner.h"
#include "gmgroud.h"
#include "mesh_read.h"

namespace {

struct Vec {
  double x, y, z;
};

Vec minus(const MeshNode& a, const MeshNode& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Numbering: every node once, every patch after the nodes it names, patches
// numbered in writing order.
void check_numbering(const MeshFile& m, std::size_t nodes_per_patch) {
  std::set<int> written;
  int next_patch = 1;
  std::size_t node_index = 0, patch_index = 0;
  for (const std::string& record : m.order) {
    if (record[0] == 'N') {
      const int n = m.nodes[node_index++].number;
      EXPECT_GE(n, 1);
      EXPECT_TRUE(written.insert(n).second) << "node " << n << " written twice";
    } else {
      const MeshPatch& p = m.patches[patch_index++];
      EXPECT_EQ(p.number, next_patch++);
      EXPECT_EQ(p.nodes.size(), nodes_per_patch) << "patch " << p.number;
      for (int n : p.nodes)
        EXPECT_TRUE(written.count(n)) << "patch " << p.number << " names node " << n
                                      << " before it is written";
    }
  }
  EXPECT_FALSE(m.patches.empty());
}

// Geometry of a nested mesh: no two node records at the same point.
void check_distinct_points(const MeshFile& m) {
  std::set<std::string> points;
  for (const MeshNode& n : m.nodes)
    EXPECT_TRUE(points.insert(n.coordinates).second)
        << "node " << n.number << " at the point of an earlier node: " << n.coordinates;
}

// The first row's direction crossed with the first column's direction.
Vec patch_normal(const MeshFile& m, const MeshPatch& p) {
  const MeshNode& corner = m.node(p.nodes[0]);
  return cross(minus(m.node(p.nodes[3]), corner), minus(m.node(p.nodes[12]), corner));
}

// Flat patches (all nodes at z = 0) face +z; upright ones (the cup wall) face the
// z axis.
void check_ground_orientation(const MeshFile& m) {
  for (const MeshPatch& p : m.patches) {
    bool flat = true;
    Vec centre{0, 0, 0};
    for (int n : p.nodes) {
      const MeshNode& node = m.node(n);
      flat = flat && node.z == 0.0;
      centre.x += node.x / 16, centre.y += node.y / 16;
    }
    const Vec normal = patch_normal(m, p);
    if (flat) {
      EXPECT_GT(normal.z, 0.0) << "plate patch " << p.number;
    } else {
      EXPECT_LT(dot(normal, centre), 0.0) << "cup wall patch " << p.number;
      EXPECT_NEAR(normal.z, 0.0, 1e-9) << "cup wall patch " << p.number;
    }
  }
}

struct Ground {
  const char* name;
  float antenna, y_width, x_top, x_centre;
  int cup;
  float diameter, height;
  int units;
};

TEST(MeshStructure, GroundPlanes) {
  const Ground cases[] = {
      {"rectangle", 6, 50, 30, 30, 0, 0, 0, 5},
      {"hexagon", 6, 50, 20, 30, 0, 0, 0, 5},
      {"wide top", 6, 50, 40, 30, 0, 0, 0, 5},
      {"rectangle with cup", 6, 50, 30, 30, 1, 10, 2, 5},
      {"hexagon with cup", 6, 50, 20, 30, 1, 10, 2, 5},
      {"wide top with cup", 6, 50, 40, 30, 1, 10, 2, 5},
      {"inches with cup", 2.5f, 40, 12, 18, 1, 7, 3, 1},
  };
  for (const Ground& g : cases) {
    SCOPED_TRACE(g.name);
    const MeshFile m = read_mesh(write_mesh([&] {
      GMGROUD(g.antenna, g.y_width, g.x_top, g.x_centre, g.cup, g.diameter, g.height, g.units);
    }));
    EXPECT_EQ(m.nodes.size(), g.cup == 1 ? 265u : 121u);
    EXPECT_EQ(m.patches.size(), g.cup == 1 ? 28u : 12u);
    check_numbering(m, 16);
    check_distinct_points(m);
    check_ground_orientation(m);
  }
}

TEST(MeshStructure, ArrayOfPlates) {
  const float origins[3][3] = {{0, 0, 0}, {3, 0, 0}, {0, 4, 1}};
  const float angles[3][3] = {{0, 0, 0}, {90, 0, 0}, {30, 45, 10}};  // theta, phi, psi
  const MeshFile m = read_mesh(write_mesh([&] {
    mesh_opening(" MoM Mesh Ground Plane instead of Array Elements");
    for (int e = 0; e < 3; ++e) {
      const int q = 1 + 49 * e, r = 1 + 4 * e, units = 5;
      const float y = 2, top = 1, centre = 2;
      CLGROUD(q, r, y, top, centre, angles[e][0], angles[e][1], angles[e][2], origins[e], units);
    }
  }));
  EXPECT_EQ(m.nodes.size(), 147u);
  check_numbering(m, 16);
  check_distinct_points(m);
  // Every plate faces the element's z axis: (sin t cos p, sin t sin p, cos t).
  for (const MeshPatch& p : m.patches) {
    const int e = (p.number - 1) / 4;
    const double t = static_cast<double>(angles[e][0]) * M_PI / 180;
    const double ph = static_cast<double>(angles[e][1]) * M_PI / 180;
    const Vec axis{std::sin(t) * std::cos(ph), std::sin(t) * std::sin(ph), std::cos(t)};
    const Vec normal = patch_normal(m, p);
    const double length = std::sqrt(dot(normal, normal));
    EXPECT_NEAR(dot(normal, axis) / length, 1.0, 1e-5) << "patch " << p.number;
  }
}

TEST(MeshStructure, CornerReflectors) {
  for (float w : {0.0f, 0.4f, -0.4f}) {
    const MeshFile m = read_mesh(write_mesh([&] { GMCORNER(1, 1, 90, w, 5); }));
    EXPECT_EQ(m.nodes.size(), 8u);
    check_numbering(m, 4);
  }
}

}  // namespace
