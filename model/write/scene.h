// What a view of the model shows: the patches of every placed mesh, the wires
// (of wire objects and of the wire records of meshes) and the feed points of the
// voltage generators, each with the part of the model it belongs to and the
// worst finding that touches it.  The VTK file and the picture both draw from it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geom.h"
#include "model.h"
#include "tasks.h"

namespace model {

// A finding on an item: none, or the worst severity of the findings on it.
enum class Mark : std::uint8_t { None = 0, Warning = 1, Error = 2 };

// An object that has geometry, or a mesh file named on its own (part_name and
// part_type give its name and type).
struct ScenePart {
  std::int32_t object = -1;
  std::uint32_t file = 0;  // a mesh file named on its own: its SourceFile
  std::uint32_t patches = 0, wires = 0, feeds = 0;
};

struct ScenePatch {
  std::uint32_t part = 0;
  std::uint32_t use = 0;    // Model::mesh_uses
  std::uint32_t patch = 0;  // index into its mesh's patches
  Mark mark = Mark::None;
};

struct SceneWire {
  std::uint32_t part = 0;
  std::int32_t use = -1;    // a wire record of a mesh: its use; -1: a wire object
  std::uint32_t index = 0;  // Model::wires, or the mesh's wires
  std::uint32_t nodes[2] = {0, 0};  // a wire record's node indices
  int number = 0;           // a wire record's number; a wire object's place among the wires, from 1
  Mark mark = Mark::None;   // the worst finding on it
  Mark whole = Mark::None;  // the worst finding about it as a whole (not about one of its points)
  // The points a finding is about: Scene::marked_points[marked_first, + marked_count).
  std::uint32_t marked_first = 0, marked_count = 0;
};

// A point that a finding is about: a wire's point or a mesh node.
struct SceneRing {
  V3 at;
  Mark mark = Mark::None;
};

struct SceneFeed {
  std::uint32_t part = 0;
  std::uint32_t feed = 0;  // Model::feeds
  int number = 0;          // its place in its generator, from 1
  Mark mark = Mark::None;
};

struct Scene {
  std::vector<ScenePart> parts;
  std::vector<ScenePatch> patches;
  std::vector<SceneWire> wires;
  std::vector<SceneFeed> feeds;
  std::vector<SceneRing> rings;
  std::vector<std::uint32_t> marked_points;  // of the wires, each wire's in a run of its own
  std::uint32_t wire_segments = 0;
  Box box;  // of every point drawn (the mesh nodes that no patch uses too)
};

// The scene of a finished model with the findings of reading and of the checks.
// Each finding marks what its subject names: an object (all it draws), a point
// of a wire or a feed, a node, patch or wire record of a mesh file (in every
// placement of it), or a file as a whole; a finding with no subject marks nothing.
// A patch that names a node the mesh lacks, and a wire record that does, are left
// out; so is a mesh file that could not be read.
// The wires and feed points of a model of at least `parallel_from` wire points
// and feeds are laid out at the same time (the scene is the same).
Scene build_scene(const Model& model, const std::vector<Finding>& findings, std::size_t parallel_from = PARALLEL_FROM);

// A point of the model as a vector; a coordinate that is not finite counts as 0.
inline V3 finite_point(const float p[3]) {
  auto f = [](float v) { return std::isfinite(v) ? static_cast<double>(v) : 0.0; };
  return {f(p[0]), f(p[1]), f(p[2])};
}

// A part's name (the object's, or the mesh file's path) and type keyword (or
// "mesh file"): views into the model.
std::string_view part_name(const Model& model, const ScenePart& part);
std::string_view part_type(const Model& model, const ScenePart& part);
// The parts' types as places in `table`, which lists each type once, in the
// order they are first met.
std::vector<std::int32_t> type_places(const std::vector<std::string_view>& types, std::vector<std::string_view>& table);

// The placed points of a scene's items.
V3 patch_node(const Model& model, const ScenePatch& patch, int k);
int patch_kind(const Model& model, const ScenePatch& patch);
// The points of a wire: count, and point k.
std::uint32_t wire_count(const Model& model, const SceneWire& wire);
V3 wire_point(const Model& model, const SceneWire& wire, std::uint32_t k);
inline V3 feed_point(const Model& model, const SceneFeed& feed) { return finite_point(model.feeds[feed.feed].placed); }

// The length unit the engineer wrote the model in: the unit most of the lengths
// of the first objects that carry lengths are given in ("m" when none is).
std::string engineer_unit(const Model& model);

}  // namespace model
