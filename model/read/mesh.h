// Reader of mesh files: the header, the title, region records, node records,
// patch records of 3, 4, 7, 9, 16 and 25 nodes (node numbers in fields of six or
// of five columns) and wire records.  Node records may stand in any order, also
// after the patches that name them.  Coordinates are in metres.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geom.h"

namespace model {

struct MeshNode {
  int number = 0;
  float x = 0, y = 0, z = 0;
  std::uint32_t line = 0;  // the "[node]" line
};

struct MeshPatch {
  int number = 0;
  int kind = 0;            // its node count: 3, 4, 7, 9, 16 or 25
  std::uint32_t first = 0;  // its node numbers: Mesh::patch_nodes[first, first + kind)
  std::uint32_t line = 0;   // the "[patch]" line
};

struct MeshWire {
  int number = 0;
  int nodes[2] = {0, 0};
  std::uint32_t line = 0;
};

struct Mesh {
  bool has_title = false;
  std::string title;  // without surrounding blanks
  int regions = 0;
  std::vector<MeshNode> nodes;    // in file order
  std::vector<MeshPatch> patches;  // in file order
  std::vector<int> patch_nodes;
  std::vector<MeshWire> wires;
  int node_field_width = 0;  // 6 or 5 as the patch records show it; 0 when none tells
};

struct MeshError {
  std::uint32_t line = 0;
  std::string message;
};

// Reads a whole mesh file; false at the first record it cannot read.
bool read_mesh(std::string_view text, Mesh& mesh, MeshError& error);

// Whether a text is a mesh file (its first line that is not blank is "[version]").
bool looks_like_mesh(std::string_view text);

// The node positions along each side of a patch, in cyclic order, and the
// triangles that cover it (oriented as the patch).
const std::vector<std::vector<int>>& patch_sides(int kind);
const std::vector<std::array<int, 3>>& patch_triangles(int kind);
// Corners in cyclic order (3 or 4 of them).
const std::vector<int>& patch_corners(int kind);
bool is_patch_kind(int kind);

// The area of a patch from its nodes in patch order: the surface through the
// nodes of a 9-, 16- or 25-node grid (and the bilinear one of a 4-node patch)
// integrated numerically; triangles by their flat pieces.
double patch_area(int kind, const V3* nodes);

}  // namespace model
