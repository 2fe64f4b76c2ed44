/*
 * Splits a mesh file into its connected pieces once, in the file's own node numbers, and then
 * places those pieces for the uses of that mesh. build_topology collects a piece's nodes,
 * triangles and side segments; build_plates pairs a use with a piece, measures the boxes where it
 * stands and raises magnitude_; group_copies then gathers plates at equal points and fills the
 * grid. That order matters, because the grid's boxes are grown by a tolerance taken from the final
 * magnitude_. Placed points are not stored: the distance and comparison methods place the nodes
 * again through node().
 */
#include "plates.h"

#include <cstring>

namespace model::checking {

std::string Plates::plate_name(const Plate& p) const {
  const MeshUse& use = model_.mesh_uses[p.use];
  const MeshFile& mf = model_.meshes[static_cast<std::size_t>(use.mesh)];
  std::string name =
      use.object >= 0 ? describe(model_, static_cast<std::uint32_t>(use.object)) : quoted(model_.files[mf.file].path);
  // A mesh of one piece needs no patch numbers to tell its plates apart. The range gives only the
  // lowest and highest number, so a piece of patches 1, 2 and 5 is named "patches 1-5", though 3
  // and 4 may belong to another piece.
  if (mf.components > 1) {
    const auto [lo, hi] = topo(p).patch_numbers[static_cast<std::size_t>(p.component)];
    name = (lo == hi ? "patch " + std::to_string(lo) : "patches " + std::to_string(lo) + "-" + std::to_string(hi)) +
           " of " + name;
  }
  return name;
}

Plates::Place Plates::plate_place(const Plate& p) const {
  const MeshUse& use = model_.mesh_uses[p.use];
  if (use.object >= 0) {
    const Object& o = model_.objects[static_cast<std::size_t>(use.object)];
    return {Subject::of_object(static_cast<std::uint32_t>(use.object)), o.file, o.header_line};
  }
  const MeshFile& mf = model_.meshes[static_cast<std::size_t>(use.mesh)];
  // An index into mesh.patches, not a patch number. It is set for any plate, since build_plates
  // makes none for a piece without triangles, and triangles come from the same patches that set
  // it.
  const std::uint32_t first = topo(p).first_patch[static_cast<std::size_t>(p.component)];
  return {Subject::mesh_item(Subject::What::MeshPatch, static_cast<std::uint32_t>(use.mesh), first), mf.file,
          mf.mesh.patches[first].line};
}

// The result is the true distance only if it is at most within. The search zone is a box, not a
// ball: with within 1 it can return a point at (0.9, 0.9, 0) from q, distance 1.27, and miss one
// 1.2 away along an axis. If no triangle's box meets the zone it returns INF and leaves *nearest
// as it was.
double Plates::plate_distance(const Plate& p, V3 q, double within, V3* nearest) const {
  double best = INF;
  Box around;
  around.add(q);
  around = around.grown(within);
  triangles_near(p, around, [&](V3 a, V3 b, V3 c, const Box&) {
    const V3 x = nearest_on_triangle(q, a, b, c);
    const double d = dist(q, x);
    if (d < best) {
      best = d;
      if (nearest) *nearest = x;
    }
    // Returning true would end the walk at this triangle, before a nearer one is seen.
    return false;
  });
  return best;
}

// Returns INF for a closed piece, which has no side used by one patch alone.
double Plates::boundary_distance(const Plate& p, V3 q) const {
  double best = INF;
  for (const Seg& s : topo(p).boundary[static_cast<std::size_t>(p.component)])
    best = std::min(best, segment_distance(q, node(p, s.a), node(p, s.b)));
  return best;
}

void Plates::build_topology(const MeshFile& mf, Topology& t) {
  const Mesh& m = mf.mesh;
  const std::size_t n = static_cast<std::size_t>(mf.components);
  t.tris.assign(n, {});
  t.boundary.assign(n, {});
  t.edges.assign(n, {});
  t.nodes.assign(n, {});
  t.patch_numbers.assign(n, {0, 0});
  t.first_patch.assign(n, NONE);
  t.groups.assign(n, {});
  std::unordered_map<std::uint64_t, std::pair<int, std::vector<Seg>>> sides;  // corner pair: uses, segments
  // The piece that last listed each node, so that a node shared by several patches of a piece
  // enters nodes[c] once.
  std::vector<int> seen(m.nodes.size(), -1);
  for (std::uint32_t p = 0; p < m.patches.size(); ++p) {
    const MeshPatch& patch = m.patches[p];
    const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
    // A patch with an unresolved node is left out whole, before its nodes serve as indices into
    // seen. Its neighbours then count their shared sides as boundary if no other patch uses them.
    if (std::find(nodes, nodes + patch.kind, NONE) != nodes + patch.kind) continue;
    const auto c = static_cast<std::size_t>(mf.component[p]);
    if (t.first_patch[c] == NONE) {
      t.first_patch[c] = p;
      t.patch_numbers[c] = {patch.number, patch.number};
    }
    t.patch_numbers[c].first = std::min(t.patch_numbers[c].first, patch.number);
    t.patch_numbers[c].second = std::max(t.patch_numbers[c].second, patch.number);
    for (int k = 0; k < patch.kind; ++k)
      if (seen[nodes[k]] != static_cast<int>(c)) {
        seen[nodes[k]] = static_cast<int>(c);
        t.nodes[c].push_back(nodes[k]);
      }
    // Recorded before the patch's triangles are added, so that the present size is the index of
    // its first one: after two patches of 2 triangles each, the next group starts at 4.
    t.groups[c].push_back(Topology::Group{static_cast<std::uint32_t>(t.tris[c].size()),
                                          static_cast<std::uint32_t>(patch_triangles(patch.kind).size()), p});
    for (const auto& tri : patch_triangles(patch.kind))
      t.tris[c].push_back(Tri{nodes[tri[0]], nodes[tri[1]], nodes[tri[2]]});
    for (const auto& side : patch_sides(patch.kind)) {
      const std::uint32_t a = nodes[side.front()], b = nodes[side.back()];
      // The smaller corner goes in the upper half, so a side walked 7 to 3 and its neighbour's 3
      // to 7 share the key (3 << 32) | 7. Nodes between the corners do not enter the key.
      const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
      auto& entry = sides[key];
      ++entry.first;
      // The first patch to use a side supplies its segments, so a shared side stands once in
      // edges, under the lowest patch index. Later uses only raise the count.
      if (entry.first == 1)
        for (std::size_t k = 0; k + 1 < side.size(); ++k)
          entry.second.push_back(Seg{nodes[side[k]], nodes[side[k + 1]], p});
    }
  }
  // The use counts are final only after all patches are read, so the boundary has to be picked in
  // a second pass.
  for (const auto& [key, entry] : sides)
    for (const Seg& s : entry.second) {
      const auto c = static_cast<std::size_t>(mf.component[s.patch]);
      t.edges[c].push_back(s);
      if (entry.first == 1) t.boundary[c].push_back(s);
    }
  // A stable order (the map's is not).
  for (auto& list : t.edges)
    std::sort(list.begin(), list.end(),
              [](const Seg& x, const Seg& y) { return std::tie(x.patch, x.a, x.b) < std::tie(y.patch, y.a, y.b); });
  for (auto& list : t.boundary)
    std::sort(list.begin(), list.end(),
              [](const Seg& x, const Seg& y) { return std::tie(x.patch, x.a, x.b) < std::tie(y.patch, y.a, y.b); });
}

void Plates::build_plates() {
  topology_.resize(model_.meshes.size());
  // A mesh that is not ok keeps an empty Topology, so its uses yield no plates below.
  for (std::size_t i = 0; i < model_.meshes.size(); ++i)
    if (model_.meshes[i].ok) build_topology(model_.meshes[i], topology_[i]);
  for (std::uint32_t u = 0; u < model_.mesh_uses.size(); ++u) {
    const MeshUse& use = model_.mesh_uses[u];
    if (use.mesh < 0) continue;
    const Topology& t = topology_[static_cast<std::size_t>(use.mesh)];
    for (std::size_t c = 0; c < t.nodes.size(); ++c) {
      if (t.tris[c].empty()) continue;
      // first_box is taken before this plate's boxes are added. They must follow in the order of
      // t.groups[c], because triangles_near finds the box of group g at first_box + g.
      Plate plate{u, static_cast<int>(c), {}, static_cast<std::uint32_t>(boxes_.size())};
      for (std::uint32_t node : t.nodes[c]) plate.box.add(model_.mesh_point(use, node));
      const MeshFile& mf = model_.meshes[static_cast<std::size_t>(use.mesh)];
      for (const Topology::Group& g : t.groups[c]) {
        const MeshPatch& patch = mf.mesh.patches[g.patch];
        Box b;
        for (int k = 0; k < patch.kind; ++k)
          b.add(model_.mesh_point(use, mf.patch_index[patch.first + static_cast<std::uint32_t>(k)]));
        boxes_.push_back(b);
      }
      magnitude_ = std::max({magnitude_, max_abs(plate.box.lo), max_abs(plate.box.hi)});
      plates_.push_back(plate);
    }
  }
}

void Plates::group_copies() {
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_hash;
  for (std::uint32_t i = 0; i < plates_.size(); ++i) {
    // The buckets hold copy numbers, not plate numbers. Unequal plates may share a hash, so
    // same_placement decides, against the first plate of each copy in the bucket.
    std::vector<std::uint32_t>& same_hash = by_hash[placed_hash(plates_[i])];
    std::uint32_t c = NONE;
    for (std::uint32_t k : same_hash)
      if (same_placement(plates_[copies_[k].front()], plates_[i])) {
        c = k;
        break;
      }
    if (c == NONE) {
      c = static_cast<std::uint32_t>(copies_.size());
      copies_.emplace_back();
      same_hash.push_back(c);
    }
    copies_[c].push_back(i);
  }
  double cell = 0;
  for (const Plate& p : plates_) cell = std::max(cell, p.box.diagonal());
  // The cell is as wide as the largest plate's diagonal; with no plates, or only plates of zero
  // extent, 1.0 keeps it positive.
  copy_grid_ = BoxGrid(cell > 0 ? cell : 1.0);
  for (std::uint32_t c = 0; c < copies_.size(); ++c)
    copy_grid_.insert(c, plates_[copies_[c].front()].box.grown(tolerance(magnitude_, 0)));
}

// A hash of a plate's mesh file, piece and placed points, alike for its copies.
std::uint64_t Plates::placed_hash(const Plate& p) const {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  mix(static_cast<std::uint64_t>(model_.mesh_uses[p.use].mesh));
  mix(static_cast<std::uint64_t>(p.component));
  for (std::uint32_t n : topo(p).nodes[static_cast<std::size_t>(p.component)]) {
    const V3 x = node(p, n);
    // The coordinates are mixed bit by bit, so 0 and -0, which same_placement finds equal, must
    // give the same bits or such copies would land in different buckets.
    for (double v : {x.x, x.y, x.z}) {
      std::uint64_t bits = 0;
      if (v != 0) std::memcpy(&bits, &v, sizeof bits);  // 0 and -0 alike
      mix(bits);
    }
  }
  return h;
}

// Whether two plates are the same piece of one mesh file placed to the same points.
bool Plates::same_placement(const Plate& a, const Plate& b) const {
  if (model_.mesh_uses[a.use].mesh != model_.mesh_uses[b.use].mesh || a.component != b.component) return false;
  for (std::uint32_t n : topo(a).nodes[static_cast<std::size_t>(a.component)]) {
    const V3 x = node(a, n), y = node(b, n);
    // The comparison is exact, without a tolerance, to agree with the hash. Written as a negated
    // equality, it also makes a NaN coordinate differ from itself, so a plate with one stays a
    // copy of its own.
    if (!(x.x == y.x && x.y == y.y && x.z == y.z)) return false;
  }
  return true;
}

}  // namespace model::checking
