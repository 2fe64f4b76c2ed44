/*
 * Turns a model and the findings of its checks into a Scene: lists of parts, patches, wires and
 * feeds that point into the model by index, with a bounding box, rings and marks beside them.
 * build_scene first gathers the worst finding about each thing in Marks, then lays out the placed
 * meshes, then the wire objects and generators; Marks does not change after that, so tasks running
 * at once can share it. Because the entries hold indices and not coordinates, patch_node,
 * patch_kind, wire_count and wire_point need the same unchanged model that the scene was built
 * from. engineer_unit stands apart and reads object text again to choose a length unit.
 */
#include "scene.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

#include "tasks.h"
#include "tor.h"

namespace model {

namespace {

// Compares the enumerators as numbers, so Mark has to list them from harmless to serious, None
// lowest and Error highest.
Mark worse(Mark a, Mark b) { return static_cast<std::uint8_t>(a) >= static_cast<std::uint8_t>(b) ? a : b; }

// The worst finding about each thing a finding can be about.
class Marks {
 public:
  Marks(const Model& model, const std::vector<Finding>& findings)
      : file_(model.files.size(), Mark::None), object_(model.objects.size(), Mark::None),
        mesh_items_(model.meshes.size()) {
    // The lists get their full size before any finding is taken, because raise drops an index past
    // the end of its list.
    for (std::size_t m = 0; m < model.meshes.size(); ++m) {
      const Mesh& mesh = model.meshes[m].mesh;
      mesh_items_[m].nodes.assign(mesh.nodes.size(), Mark::None);
      mesh_items_[m].patches.assign(mesh.patches.size(), Mark::None);
      mesh_items_[m].wires.assign(mesh.wires.size(), Mark::None);
    }
    // All findings come before the loop over the objects: that loop copies each file's mark to its
    // objects, and a file finding taken later would not reach them.
    for (const Finding& f : findings) take(f);
    // A finding about a file is about every object in it.
    for (std::uint32_t o = 0; o < model.objects.size(); ++o)
      if (model.objects[o].file < file_.size()) object_[o] = worse(object_[o], file_[model.objects[o].file]);
  }

  Mark file(std::uint32_t f) const { return file_[f]; }
  // A negative index stands for no object, as with a mesh file that is placed without one, and
  // gives no mark.
  Mark object(std::int32_t o) const { return o >= 0 ? object_[static_cast<std::size_t>(o)] : Mark::None; }
  // A point of a wire object or a feed of a voltage generator.
  Mark point(std::uint32_t object, std::uint32_t k) const {
    // The scene asks this for every wire point and every feed, so a model without such findings is
    // spared a hash lookup for each.
    if (points_.empty()) return Mark::None;
    auto it = points_.find(key(object, k));
    return it == points_.end() ? Mark::None : it->second;
  }
  // This and the two below check no range: the mesh and item indices must come from the model the
  // constructor was given.
  Mark node(std::size_t mesh, std::uint32_t k) const { return mesh_items_[mesh].nodes[k]; }
  Mark patch(std::size_t mesh, std::uint32_t k) const { return mesh_items_[mesh].patches[k]; }
  Mark wire(std::size_t mesh, std::uint32_t k) const { return mesh_items_[mesh].wires[k]; }

 private:
  // Packs both numbers into one without overlap: object 2, point 5 gives 2 * 4294967296 + 5 =
  // 8589934597.
  static std::uint64_t key(std::uint32_t object, std::uint32_t k) { return (static_cast<std::uint64_t>(object) << 32) | k; }
  // Marks only ever get worse: a Warning raised by an Error becomes Error, and a later Warning
  // leaves it so. An index outside the list is ignored.
  static void raise(std::vector<Mark>& marks, std::uint32_t k, Mark mark) {
    if (k < marks.size()) marks[k] = worse(marks[k], mark);
  }
  // Files one finding under its subject. Any severity other than Error counts as a warning, and a
  // subject whose object or mesh is not in the model is dropped.
  void take(const Finding& f) {
    const Mark mark = f.severity == Severity::Error ? Mark::Error : Mark::Warning;
    const Subject& s = f.subject;
    const bool object = s.object >= 0 && static_cast<std::size_t>(s.object) < object_.size();
    const bool mesh = s.mesh >= 0 && static_cast<std::size_t>(s.mesh) < mesh_items_.size();
    switch (s.what) {
      case Subject::What::Nothing: break;
      case Subject::What::File: raise(file_, f.file, mark); break;
      case Subject::What::Object:
        if (object) raise(object_, static_cast<std::uint32_t>(s.object), mark);
        break;
      case Subject::What::WirePoint:
      case Subject::What::Feed:
        if (object) {
          // A new entry in the map starts as the zero value of Mark, so worse then yields this
          // finding's mark. Wire points and feeds share the map, told apart by their object.
          Mark& m = points_[key(static_cast<std::uint32_t>(s.object), s.item)];
          m = worse(m, mark);
        }
        break;
      case Subject::What::MeshNode:
        if (mesh) raise(mesh_items_[static_cast<std::size_t>(s.mesh)].nodes, s.item, mark);
        break;
      case Subject::What::MeshPatch:
        if (mesh) raise(mesh_items_[static_cast<std::size_t>(s.mesh)].patches, s.item, mark);
        break;
      case Subject::What::MeshWire:
        if (mesh) raise(mesh_items_[static_cast<std::size_t>(s.mesh)].wires, s.item, mark);
        break;
    }
  }

  struct MeshItems {
    std::vector<Mark> nodes, patches, wires;
  };
  std::vector<Mark> file_, object_;
  // Sparse, unlike the lists: only points and feeds that a finding names have an entry.
  std::unordered_map<std::uint64_t, Mark> points_;
  std::vector<MeshItems> mesh_items_;
};

// Returns the new part's index, which stays valid as the list grows, where a reference would not.
// part_name and part_type look at the file only when the object is negative.
std::uint32_t add_part(Scene& scene, std::int32_t object, std::uint32_t file = 0) {
  ScenePart part;
  part.object = object;
  part.file = file;
  scene.parts.push_back(part);
  return static_cast<std::uint32_t>(scene.parts.size() - 1);
}

// The wire records of a mesh placed by one use: those whose nodes the file defines.
void add_mesh_wires(const Model& model, const Marks& marks, std::uint32_t u, std::uint32_t part, Mark whole,
                    const std::vector<Mark>& node_mark, Scene& scene) {
  const MeshUse& use = model.mesh_uses[u];
  const auto mesh_index = static_cast<std::size_t>(use.mesh);
  const Mesh& mesh = model.meshes[mesh_index].mesh;
  if (mesh.wires.empty()) return;
  // Wire records name their nodes by the file's numbers, not by place. emplace keeps the first
  // entry, so of two nodes with the same number the earlier one is used.
  std::unordered_map<int, std::uint32_t> node_of;
  for (std::uint32_t n = 0; n < mesh.nodes.size(); ++n) node_of.emplace(mesh.nodes[n].number, n);
  for (std::uint32_t w = 0; w < mesh.wires.size(); ++w) {
    const MeshWire& mw = mesh.wires[w];
    auto a = node_of.find(mw.nodes[0]);
    auto b = node_of.find(mw.nodes[1]);
    if (a == node_of.end() || b == node_of.end()) continue;
    SceneWire sw;
    sw.part = part;
    sw.use = static_cast<std::int32_t>(u);
    sw.index = w;
    sw.nodes[0] = a->second;
    sw.nodes[1] = b->second;
    sw.number = mw.number;
    // whole leaves out the marks of single nodes, while mark includes them. With a clean record
    // and one node in error, whole stays None and mark is Error.
    sw.whole = worse(whole, marks.wire(mesh_index, w));
    sw.mark = worse(sw.whole, worse(node_mark[a->second], node_mark[b->second]));
    // The wire's marked ends are a run in scene.marked_points, stored as 0 or 1 and not as node
    // indices. If just the second node is marked, the run is the single value 1.
    sw.marked_first = static_cast<std::uint32_t>(scene.marked_points.size());
    for (std::uint32_t k = 0; k < 2; ++k)
      if (node_mark[sw.nodes[k]] != Mark::None) scene.marked_points.push_back(k);
    sw.marked_count = static_cast<std::uint32_t>(scene.marked_points.size()) - sw.marked_first;
    scene.wires.push_back(sw);
    ++scene.parts[part].wires;
    ++scene.wire_segments;
  }
}

// The patches (and wire records) of one placed mesh file.
void add_mesh(const Model& model, const Marks& marks, std::uint32_t u, Scene& scene) {
  const MeshUse& use = model.mesh_uses[u];
  const auto mesh_index = static_cast<std::size_t>(use.mesh);
  const MeshFile& mf = model.meshes[mesh_index];
  const Mesh& mesh = mf.mesh;
  const std::uint32_t part = add_part(scene, use.object, use.object >= 0 ? 0 : mf.file);
  // Both can differ: the object's mark already includes that of the file it is written in, while
  // mf.file is the mesh file it places.
  const Mark whole = worse(marks.object(use.object), marks.file(mf.file));
  std::vector<Mark> node_mark(mesh.nodes.size(), Mark::None);
  // Every node goes into the box, also one that no patch or wire uses. The marks are kept by node
  // because the patches and wires below inherit them.
  for (std::uint32_t n = 0; n < mesh.nodes.size(); ++n) {
    const V3 at = finite_point(&model.mesh_points[3 * (use.placed_first + n)]);
    scene.box.add(at);
    node_mark[n] = marks.node(mesh_index, n);
    if (node_mark[n] != Mark::None) scene.rings.push_back({at, node_mark[n]});
  }
  for (std::uint32_t p = 0; p < mesh.patches.size(); ++p) {
    const MeshPatch& patch = mesh.patches[p];
    ScenePatch sp{part, u, p, worse(whole, marks.patch(mesh_index, p))};
    bool complete = true;
    for (int k = 0; k < patch.kind; ++k) {
      const std::uint32_t node = mf.patch_index[patch.first + static_cast<std::uint32_t>(k)];
      // NONE stands for a corner without a node. One such corner drops the whole patch, so
      // patch_node never meets NONE for a patch of the scene.
      if (node == NONE) {
        complete = false;
        break;
      }
      sp.mark = worse(sp.mark, node_mark[node]);
    }
    if (!complete) continue;
    scene.patches.push_back(sp);
    ++scene.parts[part].patches;
  }
  add_mesh_wires(model, marks, u, part, whole, node_mark, scene);
}

// What the wire objects add to a scene besides their own entries: their marked
// points (each wire's marked_first counts from the first of these), rings, box
// and segments.
struct WireShare {
  // Places of marked points within their wires, not indices into the model's points.
  std::vector<std::uint32_t> marked;
  std::vector<SceneRing> rings;
  Box box;
  std::uint32_t segments = 0;
};

// Writes to sw and share alone, so several runs can call it at once. marked_first is relative to
// the share until add_wires_and_feeds shifts it.
void add_wire(const Model& model, const Marks& marks, std::uint32_t w, std::uint32_t part, SceneWire& sw,
              WireShare& share) {
  const Wire& wire = model.wires[w];
  sw.part = part;
  sw.index = w;
  sw.number = static_cast<int>(w + 1);
  sw.whole = sw.mark = marks.object(static_cast<std::int32_t>(wire.object));
  sw.marked_first = static_cast<std::uint32_t>(share.marked.size());
  for (std::uint32_t k = 0; k < wire.count; ++k) {
    const std::array<float, 3> p = model.placed(wire, k);
    share.box.add(finite_point(p.data()));
    const Mark m = marks.point(wire.object, k);
    if (m == Mark::None) continue;
    sw.mark = worse(sw.mark, m);
    share.marked.push_back(k);
    share.rings.push_back({finite_point(p.data()), m});
  }
  sw.marked_count = static_cast<std::uint32_t>(share.marked.size()) - sw.marked_first;
  // The count is unsigned: without the test a wire with no points would add 4294967295 segments.
  if (wire.count > 1) share.segments += wire.count - 1;
}

// The feed points [from, to) of the generators (counted over all of them in
// their order), each into its place.
void add_feeds(const Model& model, const Marks& marks, std::uint32_t first_part, std::size_t from, std::size_t to,
               SceneFeed* feeds, Box& box) {
  // Turns places counted over all generators into places within one. With generators of 3 and 5
  // feeds and the range [2, 6), the first gives its feed 2, then start is 3 and the second gives
  // its feeds 0 to 2.
  std::size_t start = 0;  // of the generator's feed points
  for (std::uint32_t k = 0; k < model.generators.size() && start < to; ++k) {
    const VoltageGenerator& g = model.generators[k];
    for (std::size_t n = std::max(from, start); n < std::min(to, start + g.count); ++n) {
      const auto i = static_cast<std::uint32_t>(g.first + (n - start));
      SceneFeed& sf = feeds[n];
      sf.part = first_part + k;
      sf.feed = i;
      sf.number = static_cast<int>(i - g.first + 1);
      sf.mark = worse(marks.object(static_cast<std::int32_t>(g.object)), marks.point(g.object, i - g.first));
      box.add(finite_point(model.feeds[i].placed));
    }
    start += g.count;
  }
}

// The parts of the wire objects and of the generators, after those of the
// meshes: for a large model, runs of the wires and runs of the feed points are
// laid out at the same time, each into its places and gathering in values of
// its own (what two threads write at once would otherwise share cache lines),
// handed over in their order at the end.
void add_wires_and_feeds(const Model& model, const Marks& marks, Scene& scene, std::size_t parallel_from) {
  const auto first_part = static_cast<std::uint32_t>(scene.parts.size());
  const std::size_t first_wire = scene.wires.size(), first_feed = scene.feeds.size();
  const auto wires = static_cast<std::uint32_t>(model.wires.size());
  std::size_t feeds = 0;
  for (const VoltageGenerator& g : model.generators) feeds += g.count;
  // All lists reach their final size before the tasks start. The tasks write through references
  // into them, and growing a list meanwhile would move its items.
  scene.parts.resize(first_part + wires + model.generators.size());
  scene.wires.resize(first_wire + wires);
  scene.feeds.resize(first_feed + feeds);
  for (std::uint32_t k = 0; k < model.generators.size(); ++k) {
    // Filled here and not in the tasks, since the feeds of one generator can be split over two
    // runs, which would then both write its part.
    ScenePart& part = scene.parts[first_part + wires + k];
    part.object = static_cast<std::int32_t>(model.generators[k].object);
    part.feeds = model.generators[k].count;
  }
  const bool at_once = model.wire_points.size() + feeds >= parallel_from;
  const std::size_t runs = at_once ? 4 : 1;
  std::vector<WireShare> shares(runs);
  std::vector<Box> feed_boxes(runs);
  std::vector<std::function<void()>> tasks;
  for (std::size_t r = 0; r < runs; ++r) {
    // The bounds leave no gap and no overlap: 10 wires in 4 runs split at 0, 2, 5, 7 and 10. The
    // loop that shifts marked_first must use the same formula.
    tasks.emplace_back([&, r, from = wires * r / runs, to = wires * (r + 1) / runs] {
      WireShare mine;
      for (std::uint32_t w = static_cast<std::uint32_t>(from); w < to; ++w) {
        ScenePart& part = scene.parts[first_part + w];
        part.object = static_cast<std::int32_t>(model.wires[w].object);
        part.wires = 1;
        add_wire(model, marks, w, first_part + w, scene.wires[first_wire + w], mine);
      }
      shares[r] = std::move(mine);
    });
    tasks.emplace_back([&, r, from = feeds * r / runs, to = feeds * (r + 1) / runs] {
      Box box;
      add_feeds(model, marks, first_part + wires, from, to, scene.feeds.data() + first_feed, box);
      feed_boxes[r] = box;
    });
  }
  // Everything below reads what the tasks wrote, so they must all have finished when this returns.
  run_tasks(tasks, at_once);
  for (std::size_t r = 0; r < runs; ++r) {
    const WireShare& share = shares[r];
    // Taken before this run's points are appended: with 6 points already in the scene and 3 from
    // run 0, the wires of run 1 shift by 9. Going through the runs in order gives the same scene
    // for one run as for four.
    const auto marked_before = static_cast<std::uint32_t>(scene.marked_points.size());
    for (std::size_t w = first_wire + wires * r / runs; w < first_wire + wires * (r + 1) / runs; ++w)
      scene.wires[w].marked_first += marked_before;
    scene.marked_points.insert(scene.marked_points.end(), share.marked.begin(), share.marked.end());
    scene.rings.insert(scene.rings.end(), share.rings.begin(), share.rings.end());
    scene.box.add(share.box);
    scene.box.add(feed_boxes[r]);
    scene.wire_segments += share.segments;
  }
}

// Room for every item the model can give, so that no list is copied as it grows.
void reserve(const Model& model, Scene& scene) {
  // An upper bound: patches and wire records that are later dropped are counted too, and a mesh
  // placed twice counts twice.
  std::size_t parts = model.wires.size() + model.generators.size(), patches = 0, wires = model.wires.size();
  for (const MeshUse& use : model.mesh_uses) {
    if (use.mesh < 0) continue;
    const Mesh& mesh = model.meshes[static_cast<std::size_t>(use.mesh)].mesh;
    ++parts;
    patches += mesh.patches.size();
    wires += mesh.wires.size();
  }
  scene.parts.reserve(parts);
  scene.patches.reserve(patches);
  scene.wires.reserve(wires);
  scene.feeds.reserve(model.feeds.size());
}

}  // namespace

std::string_view part_name(const Model& model, const ScenePart& part) {
  if (part.object >= 0) return model.objects[static_cast<std::size_t>(part.object)].name;
  return model.files[part.file].path;
}

std::string_view part_type(const Model& model, const ScenePart& part) {
  if (part.object >= 0) return model.type_of(model.objects[static_cast<std::size_t>(part.object)]);
  return "mesh file";
}

// Gives each type its place in table, adding those not yet there. With an empty table, a, a, b, a
// gives 0, 0, 1, 0. Entries already in the table keep their places, so one table can serve several
// calls; it holds views, so the texts must outlive it.
std::vector<std::int32_t> type_places(const std::vector<std::string_view>& types, std::vector<std::string_view>& table) {
  std::vector<std::int32_t> places;
  places.reserve(types.size());
  for (std::size_t p = 0; p < types.size(); ++p) {
    // The part before mostly has the same type.
    if (p > 0 && types[p] == types[p - 1]) {
      places.push_back(places.back());
      continue;
    }
    auto it = std::find(table.begin(), table.end(), types[p]);
    if (it == table.end()) it = table.insert(table.end(), types[p]);
    places.push_back(static_cast<std::int32_t>(it - table.begin()));
  }
  return places;
}

// Goes from the patch to its use, the mesh file and the node, then to the coordinates placed for
// that use. k must be below patch_kind; it is not checked.
V3 patch_node(const Model& model, const ScenePatch& patch, int k) {
  const MeshUse& use = model.mesh_uses[patch.use];
  const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
  const std::uint32_t node = mf.patch_index[mf.mesh.patches[patch.patch].first + static_cast<std::uint32_t>(k)];
  return finite_point(&model.mesh_points[3 * (use.placed_first + node)]);
}

int patch_kind(const Model& model, const ScenePatch& patch) {
  const MeshUse& use = model.mesh_uses[patch.use];
  return model.meshes[static_cast<std::size_t>(use.mesh)].mesh.patches[patch.patch].kind;
}

std::uint32_t wire_count(const Model& model, const SceneWire& wire) {
  // A use of 0 or more means a mesh's wire record, which has two ends; otherwise index is a place
  // in model.wires.
  return wire.use >= 0 ? 2 : model.wires[wire.index].count;
}

V3 wire_point(const Model& model, const SceneWire& wire, std::uint32_t k) {
  if (wire.use >= 0) {
    const MeshUse& use = model.mesh_uses[static_cast<std::size_t>(wire.use)];
    return finite_point(&model.mesh_points[3 * (use.placed_first + wire.nodes[k])]);
  }
  return finite_point(model.placed(model.wires[wire.index], k).data());
}

Scene build_scene(const Model& model, const std::vector<Finding>& findings, std::size_t parallel_from) {
  const Marks marks(model, findings);
  Scene scene;
  reserve(model, scene);
  // Meshes go first because add_wires_and_feeds starts at the current ends of the lists. The parts
  // thus run meshes, wire objects, generators.
  for (std::uint32_t u = 0; u < model.mesh_uses.size(); ++u)
    if (model.mesh_uses[u].mesh >= 0) add_mesh(model, marks, u, scene);
  add_wires_and_feeds(model, marks, scene, parallel_from);
  return scene;
}

// Picks the length unit that the numbers of the model's first 32 suitable objects use most often,
// or "m" when none of the five units occurs.
std::string engineer_unit(const Model& model) {
  static const char* const UNITS[] = {"m", "cm", "mm", "in", "ft"};
  std::uint64_t count[5] = {0, 0, 0, 0, 0};
  int first_met = -1;
  int looked = 0;
  TorReader reader;
  SyntaxError error;
  for (const Object& o : model.objects) {
    if (o.kind != Kind::StraightWire && o.kind != Kind::CurvedWire && o.kind != Kind::GraspAngles &&
        o.kind != Kind::CoorSys && o.kind != Kind::VoltageGenerator)
      continue;
    if (o.file >= model.files.size()) continue;
    // Counts only objects that passed the tests above, and bounds the reading for a large model.
    if (++looked > 32) break;
    reader.read(
        o.text(model.files),
        [&](const TorObject& tor) {
          // An explicit stack in place of recursion; structs and sequences are opened so that
          // numbers nested at any depth are counted.
          std::vector<const Value*> open{&tor.root};
          while (!open.empty()) {
            const Value* v = open.back();
            open.pop_back();
            for (const Value& c : tor.children(*v)) {
              if (c.kind == ValueKind::Struct || c.kind == ValueKind::Sequence) open.push_back(&c);
              if (c.kind != ValueKind::Number || c.unit.empty()) continue;
              // Units are compared exactly as written; a number in another unit, such as an angle,
              // counts for nothing.
              for (int u = 0; u < 5; ++u)
                if (c.unit == UNITS[u]) {
                  ++count[u];
                  if (first_met < 0) first_met = u;
                }
            }
          }
        },
        error);
  }
  if (first_met < 0) return "m";
  // Starting from the first unit met and asking for strictly more settles ties: 3 mm met first
  // against 3 cm stays mm. With 2 mm first, then 4 cm and 4 in, cm wins as the earlier in UNITS.
  int best = first_met;
  for (int u = 0; u < 5; ++u)
    if (count[u] > count[best]) best = u;
  return UNITS[best];
}

}  // namespace model
