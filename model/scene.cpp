/*
 * Turns a model and its findings into flat lists of parts, patches, wires and feeds, each item
 * carrying the worst mark that applies to it. build_scene first spreads the findings over files,
 * objects and single lines, then walks mesh uses, wires and generators to fill the lists. The
 * entries hold indices into the model instead of coordinates, so the accessors above it need the
 * same, unchanged model to find points again. engineer_unit stands apart and picks a display unit
 * by re-reading object text.
 */
#include "scene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "tor.h"

namespace model {

namespace {

std::uint64_t key(std::uint32_t file, std::uint32_t line) { return (static_cast<std::uint64_t>(file) << 32) | line; }

// Compares the underlying numbers, so the enumerators of Mark must keep rising in severity.
Mark worse(Mark a, Mark b) { return static_cast<std::uint8_t>(a) >= static_cast<std::uint8_t>(b) ? a : b; }

}  // namespace

// Goes from corner k to a node position within the mesh, then to that node's placed point for this
// use. It does not check for NONE; build_scene lists only patches whose corners all have a node. k
// must be below patch_kind.
V3 patch_node(const Model& model, const ScenePatch& patch, int k) {
  const MeshUse& use = model.mesh_uses[patch.use];
  const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
  const std::uint32_t node = mf.patch_index[mf.mesh.patches[patch.patch].first + static_cast<std::uint32_t>(k)];
  // Three numbers per point: with placed_first 100 and node 7 the point starts at 3 * 107 = 321.
  return finite_point(&model.mesh_points[3 * (use.placed_first + node)]);
}

int patch_kind(const Model& model, const ScenePatch& patch) {
  const MeshUse& use = model.mesh_uses[patch.use];
  return model.meshes[static_cast<std::size_t>(use.mesh)].mesh.patches[patch.patch].kind;
}

std::uint32_t wire_count(const Model& model, const SceneWire& wire) {
  return wire.use >= 0 ? 2 : model.wires[wire.index].count;
}

// k must be below wire_count. For a mesh wire, nodes holds positions in the mesh's node list, not
// the node numbers written in the file.
V3 wire_point(const Model& model, const SceneWire& wire, std::uint32_t k) {
  if (wire.use >= 0) {
    const MeshUse& use = model.mesh_uses[static_cast<std::size_t>(wire.use)];
    return finite_point(&model.mesh_points[3 * (use.placed_first + wire.nodes[k])]);
  }
  return finite_point(model.wire_points[model.wires[wire.index].first + k].placed);
}

Scene build_scene(const Model& model, const std::vector<Finding>& findings) {
  // The findings by the line they stand on, and those about a whole file.
  std::unordered_map<std::uint64_t, Mark> at_line;
  std::vector<Mark> file_mark(model.files.size(), Mark::None);
  for (const Finding& f : findings) {
    // Besides guarding file_mark, this keeps every file in at_line valid as an index into
    // objects_of further down.
    if (f.file >= model.files.size()) continue;
    const Mark mark = f.severity == Severity::Error ? Mark::Error : Mark::Warning;
    if (f.line == 0) {
      file_mark[f.file] = worse(file_mark[f.file], mark);
    } else {
      // A new entry starts at the enumerator with value 0, which therefore has to be the mildest
      // mark.
      Mark& m = at_line[key(f.file, f.line)];
      m = worse(m, mark);
    }
  }
  auto line_mark = [&](std::uint32_t file, std::uint32_t line) {
    auto it = at_line.find(key(file, line));
    return it == at_line.end() ? Mark::None : it->second;
  };

  // A finding on the line of a feed or of a wire's point is about that point;
  // any other finding within an object's lines is about the whole object.
  std::unordered_set<std::uint64_t> point_lines;
  for (const VoltageGenerator& g : model.generators)
    for (std::uint32_t i = g.first; i < g.first + g.count; ++i)
      point_lines.insert(key(model.objects[g.object].file, model.feeds[i].line));
  for (const Wire& w : model.wires)
    for (std::uint32_t i = w.first; i < w.first + w.count; ++i)
      if (at_line.count(key(model.objects[w.object].file, model.wire_points[i].line)))
        point_lines.insert(key(model.objects[w.object].file, model.wire_points[i].line));
  std::vector<std::vector<std::uint32_t>> objects_of(model.files.size());
  for (std::uint32_t o = 0; o < model.objects.size(); ++o)
    if (model.objects[o].file < model.files.size()) objects_of[model.objects[o].file].push_back(o);
  // Sorted by header line because the search below is binary.
  for (auto& list : objects_of)
    std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
      return model.objects[a].header_line < model.objects[b].header_line;
    });
  std::vector<Mark> object_mark(model.objects.size(), Mark::None);
  for (const auto& [k, mark] : at_line) {
    const auto file = static_cast<std::uint32_t>(k >> 32);
    const auto line = static_cast<std::uint32_t>(k);
    // Such a finding reaches its feed or wire point through line_mark later; taken here as well,
    // it would mark the whole object.
    if (point_lines.count(k)) continue;
    const auto& list = objects_of[file];
    auto it = std::upper_bound(list.begin(), list.end(), line,
                               [&](std::uint32_t l, std::uint32_t o) { return l < model.objects[o].header_line; });
    if (it == list.begin()) continue;
    const std::uint32_t o = *(it - 1);
    if (line <= model.objects[o].close_line) object_mark[o] = worse(object_mark[o], mark);
  }
  for (std::uint32_t o = 0; o < model.objects.size(); ++o)
    if (model.objects[o].file < file_mark.size()) object_mark[o] = worse(object_mark[o], file_mark[model.objects[o].file]);
  auto mark_of_object = [&](std::int32_t o) { return o >= 0 ? object_mark[static_cast<std::size_t>(o)] : Mark::None; };

  Scene scene;
  // Returns an index, since a reference into parts could dangle once the vector grows.
  auto add_part = [&](std::int32_t object, std::string name, std::string type) {
    ScenePart part;
    part.object = object;
    part.name = std::move(name);
    part.type = std::move(type);
    scene.parts.push_back(std::move(part));
    return static_cast<std::uint32_t>(scene.parts.size() - 1);
  };

  for (std::uint32_t u = 0; u < model.mesh_uses.size(); ++u) {
    const MeshUse& use = model.mesh_uses[u];
    if (use.mesh < 0) continue;
    const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
    const Mesh& mesh = mf.mesh;
    // A mesh use without an object gets a part of its own, named by the file's path.
    const std::uint32_t part =
        use.object >= 0 ? add_part(use.object, model.objects[static_cast<std::size_t>(use.object)].name,
                                   std::string(model.objects[static_cast<std::size_t>(use.object)].type))
                        : add_part(-1, model.files[mf.file].path, "mesh file");
    // Findings on single lines of the mesh file stay out of this mark; they go to the node, patch
    // or wire on that line.
    const Mark whole = worse(mark_of_object(use.object), file_mark[mf.file]);
    std::vector<Mark> node_mark(mesh.nodes.size(), Mark::None);
    for (std::uint32_t n = 0; n < mesh.nodes.size(); ++n) {
      const V3 at = finite_point(&model.mesh_points[3 * (use.placed_first + n)]);
      scene.box.add(at);
      node_mark[n] = line_mark(mf.file, mesh.nodes[n].line);
      if (node_mark[n] != Mark::None) scene.rings.push_back({at, node_mark[n]});
    }
    for (std::uint32_t p = 0; p < mesh.patches.size(); ++p) {
      const MeshPatch& patch = mesh.patches[p];
      ScenePatch sp{part, u, p, worse(whole, line_mark(mf.file, patch.line))};
      bool complete = true;
      for (int k = 0; k < patch.kind; ++k) {
        const std::uint32_t node = mf.patch_index[patch.first + static_cast<std::uint32_t>(k)];
        // Must come before node_mark is indexed. A patch lacking a node is left out of the scene,
        // though its other nodes still count in the box.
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
    if (!mesh.wires.empty()) {
      // Mesh wires name their ends by node number, so a lookup is needed. emplace keeps the first
      // node when a number occurs twice.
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
        // whole leaves out marks that come from the end nodes, while mark includes them;
        // marked_points tells which ends they were.
        sw.whole = worse(whole, line_mark(mf.file, mw.line));
        sw.mark = worse(sw.whole, worse(node_mark[a->second], node_mark[b->second]));
        for (std::uint32_t k = 0; k < 2; ++k)
          if (node_mark[sw.nodes[k]] != Mark::None) sw.marked_points.push_back(k);
        scene.wires.push_back(sw);
        ++scene.parts[part].wires;
        ++scene.wire_segments;
      }
    }
  }

  for (std::uint32_t w = 0; w < model.wires.size(); ++w) {
    const Wire& wire = model.wires[w];
    const Object& o = model.objects[wire.object];
    // use is not set here, so its default has to be negative for wire_count and wire_point to read
    // from model.wires.
    SceneWire sw;
    sw.part = add_part(static_cast<std::int32_t>(wire.object), o.name, std::string(o.type));
    sw.index = w;
    sw.number = static_cast<int>(w + 1);
    sw.whole = sw.mark = object_mark[wire.object];
    for (std::uint32_t k = 0; k < wire.count; ++k) {
      const WirePoint& p = model.wire_points[wire.first + k];
      scene.box.add(finite_point(p.placed));
      const Mark m = line_mark(o.file, p.line);
      if (m == Mark::None) continue;
      sw.mark = worse(sw.mark, m);
      sw.marked_points.push_back(k);
      scene.rings.push_back({finite_point(p.placed), m});
    }
    scene.wires.push_back(sw);
    scene.parts[sw.part].wires = 1;
    // n points make n - 1 segments; the test keeps an empty wire from wrapping the unsigned
    // subtraction.
    if (wire.count > 1) scene.wire_segments += wire.count - 1;
  }

  for (const VoltageGenerator& g : model.generators) {
    const Object& o = model.objects[g.object];
    const std::uint32_t part = add_part(static_cast<std::int32_t>(g.object), o.name, std::string(o.type));
    for (std::uint32_t i = g.first; i < g.first + g.count; ++i) {
      SceneFeed sf;
      sf.part = part;
      sf.feed = i;
      // Numbering restarts at 1 in each generator: with first 4, feed index 6 is number 3.
      sf.number = static_cast<int>(i - g.first + 1);
      sf.mark = worse(object_mark[g.object], line_mark(o.file, model.feeds[i].line));
      scene.box.add(finite_point(model.feeds[i].placed));
      scene.feeds.push_back(sf);
    }
    scene.parts[part].feeds = g.count;
  }
  return scene;
}

// Counts the units written on numbers in a sample of objects and returns the most frequent, or "m"
// when none of the five occurs.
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
    // Skipped before it counts towards the limit, so the text of an object is taken only when its
    // end lies within its file.
    if (o.file >= model.files.size() || o.end > model.files[o.file].text.view().size()) continue;
    // Caps the parsing on large models: the 33rd suitable object ends the loop.
    if (++looked > 32) break;
    reader.read(
        o.text(model.files),
        [&](const TorObject& tor) {
          // An explicit stack instead of recursion; values nested in structs and sequences are
          // visited after their siblings, which also decides what counts as first met.
          std::vector<const Value*> open{&tor.root};
          while (!open.empty()) {
            const Value* v = open.back();
            open.pop_back();
            for (const Value& c : tor.children(*v)) {
              if (c.kind == ValueKind::Struct || c.kind == ValueKind::Sequence) open.push_back(&c);
              if (c.kind != ValueKind::Number || c.unit.empty()) continue;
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
  // Starting here with a strict comparison lets the first unit met win its ties: mm met first with
  // 3 against cm with 3 stays mm. If cm and mm both beat it equally, cm wins by its place in
  // UNITS.
  int best = first_met;
  for (int u = 0; u < 5; ++u)
    if (count[u] > count[best]) best = u;
  return UNITS[best];
}

}  // namespace model
