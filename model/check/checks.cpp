#include "checks.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <unordered_map>

#include "text.h"

namespace model {

namespace {

constexpr double SPEED_OF_LIGHT = 299792458.0;  // m/s

V3 v3(const float p[3]) { return widen(p[0], p[1], p[2]); }

// How far a box reaches ahead of a point along a direction (its farthest corner).
double ahead(const Box& b, V3 p, V3 d) {
  return (d.x > 0 ? b.hi.x - p.x : b.lo.x - p.x) * d.x + (d.y > 0 ? b.hi.y - p.y : b.lo.y - p.y) * d.y +
         (d.z > 0 ? b.hi.z - p.z : b.lo.z - p.z) * d.z;
}

// The distance from a point to a box (0 inside it).
double box_distance(const Box& b, V3 p) {
  const double dx = std::max({b.lo.x - p.x, 0.0, p.x - b.hi.x});
  const double dy = std::max({b.lo.y - p.y, 0.0, p.y - b.hi.y});
  const double dz = std::max({b.lo.z - p.z, 0.0, p.z - b.hi.z});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string describe(const Model& model, std::uint32_t object) {
  const Object& o = model.objects[object];
  return std::string(o.type) + " " + quoted(o.name);
}

std::string where(const Model& model, std::uint32_t file, std::uint32_t line) {
  return model.files[file].path + ":" + std::to_string(line);
}

class Checker {
 public:
  Checker(const Model& model, const CheckOptions& options) : model_(model), options_(options) {}

  std::vector<Finding> run() {
    references();
    for (std::uint32_t i = 0; i < model_.meshes.size(); ++i) mesh(i, model_.meshes[i]);
    build_plates();
    wires();
    elements();
    plates_overlap();
    if (options_.gap_given) plate_gaps();
    return std::move(findings_);
  }

 private:
  void add(Severity severity, Check check, Subject subject, std::uint32_t file, std::uint32_t line,
           std::string message) {
    findings_.push_back(Finding{severity, check, subject, file, line, 0, std::move(message)});
  }
  void error(Check check, Subject subject, std::uint32_t file, std::uint32_t line, std::string message) {
    add(Severity::Error, check, subject, file, line, std::move(message));
  }
  void warning(Check check, Subject subject, std::uint32_t file, std::uint32_t line, std::string message) {
    add(Severity::Warning, check, subject, file, line, std::move(message));
  }
  // A finding about an object, on one of its lines.
  void object_error(std::uint32_t object, std::uint32_t line, std::string message) {
    error(Check::Reference, Subject::of_object(object), model_.objects[object].file, line, std::move(message));
  }
  void object_warning(std::uint32_t object, std::uint32_t line, std::string message) {
    warning(Check::Reference, Subject::of_object(object), model_.objects[object].file, line, std::move(message));
  }

  // ---- references ---------------------------------------------------------

  void references() {
    for (std::uint32_t d : model_.duplicates) {
      const Object& o = model_.objects[d];
      const Object& first = model_.objects[static_cast<std::size_t>(model_.find_object(o.name))];
      object_error(d, o.header_line,
            describe(model_, d) + ": the name is already taken by the " + std::string(first.type) + " at " +
                where(model_, first.file, first.header_line));
    }
    for (const Cluster& c : model_.clusters) {
      for (const Ref& r : c.members) {
        if (r.target < 0)
          object_error(c.object, r.line, describe(model_, c.object) + ": ref(" + r.name + ") names no object");
        else if (!is_scatterer(model_.objects[static_cast<std::size_t>(r.target)].kind))
          object_error(c.object, r.line,
                describe(model_, c.object) + ": ref(" + r.name + ") names a " +
                    std::string(model_.objects[static_cast<std::size_t>(r.target)].type) + ", not a scatterer");
      }
    }
    cluster_cycles();
    for (const Model::CoorSysRef& use : model_.coor_sys_refs) {
      const Frame& frame = model_.frames[use.frame];
      // Undefined: the global frame, named in the summary.
      if (frame.object >= 0 || frame.named < 0) continue;
      const Object& target = model_.objects[static_cast<std::size_t>(frame.named)];
      object_error(use.object, use.line,
            describe(model_, use.object) + ": ref(" + frame.name + ") names a " + std::string(target.type) +
                ", not a coordinate system");
    }
    // A coordinate system that nothing uses, often beside one that is used and not
    // defined: the element numbers of an array that are not its indices.
    for (const Frame& frame : model_.frames)
      if (frame.object >= 0 && frame.uses == 0) {
        const Object& o = model_.objects[static_cast<std::size_t>(frame.object)];
        object_warning(static_cast<std::uint32_t>(frame.object), o.header_line,
                describe(model_, static_cast<std::uint32_t>(frame.object)) + " is defined, but nothing refers to it");
      }
    for (const Model::OtherRef& use : model_.other_refs)
      if (use.ref.target < 0)
        object_warning(use.object, use.ref.line,
                describe(model_, use.object) + ": ref(" + use.ref.name + ") names no object of these files");
    auto needs = [&](std::uint32_t object, const Ref& r, const char* member, bool (*fits)(Kind), const char* what) {
      if (r.name.empty() && r.line == 0) return;  // the member is missing (a finding of its own)
      if (r.target < 0)
        object_error(object, r.line, describe(model_, object) + ": its " + member + " ref(" + r.name + ") names no object");
      else if (!fits(model_.objects[static_cast<std::size_t>(r.target)].kind))
        object_error(object, r.line,
              describe(model_, object) + ": its " + member + " ref(" + r.name + ") names a " +
                  std::string(model_.objects[static_cast<std::size_t>(r.target)].type) + ", not " + what);
    };
    auto is_range = [](Kind k) { return k == Kind::FrequencyRange; };
    for (const Mom& mom : model_.moms) {
      needs(mom.object, mom.frequency, "frequency", is_range, "a frequency_range");
      needs(mom.object, mom.scatterer, "scatterer", is_scatterer, "a scatterer");
    }
    for (const SphericalCut& cut : model_.cuts) {
      needs(cut.object, cut.frequency, "frequency", is_range, "a frequency_range");
      if (cut.coor_sys.line != 0 && cut.coor_sys.target < 0)
        object_warning(cut.object, cut.coor_sys.line,
                describe(model_, cut.object) + ": its coordinate system " + quoted(cut.coor_sys.name) +
                    " is defined by none of these files (taken as the global frame)");
    }
  }

  void cluster_cycles() {
    // Depth-first through clusters: a cluster met again on the path contains itself.
    const std::size_t n = model_.clusters.size();
    std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
    struct Step {
      std::uint32_t cluster;
      std::size_t member;
    };
    for (std::uint32_t start = 0; start < n; ++start) {
      if (state[start] != 0) continue;
      std::vector<Step> path{{start, 0}};
      state[start] = 1;
      while (!path.empty()) {
        Step& s = path.back();
        const Cluster& c = model_.clusters[s.cluster];
        if (s.member >= c.members.size()) {
          state[s.cluster] = 2;
          path.pop_back();
          continue;
        }
        const Ref& r = c.members[s.member++];
        if (r.target < 0) continue;
        const Object& t = model_.objects[static_cast<std::size_t>(r.target)];
        if (t.kind != Kind::Cluster) continue;
        if (state[t.item] == 1) {
          object_error(c.object, r.line,
                describe(model_, c.object) + ": ref(" + r.name + ") makes the cluster contain itself");
        } else if (state[t.item] == 0) {
          state[t.item] = 1;
          path.push_back({t.item, 0});
        }
      }
    }
  }

  // ---- meshes --------------------------------------------------------------

  void mesh(std::uint32_t index, const MeshFile& mf) {
    if (!mf.ok) return;
    const Mesh& m = mf.mesh;
    const std::uint32_t file = mf.file;
    auto node_record = [&](std::uint32_t i) { return Subject::mesh_item(Subject::What::MeshNode, index, i); };
    auto patch_record = [&](std::uint32_t i) { return Subject::mesh_item(Subject::What::MeshPatch, index, i); };
    double magnitude = 0;
    for (const MeshNode& n : m.nodes) magnitude = std::max(magnitude, max_abs(widen(n.x, n.y, n.z)));
    const double eps = tolerance(magnitude, mf.size);
    auto at = [&](std::uint32_t node) { return widen(m.nodes[node].x, m.nodes[node].y, m.nodes[node].z); };

    // Node numbers used twice.
    std::unordered_map<int, std::uint32_t> first_of;
    std::vector<bool> duplicate(m.nodes.size(), false);
    for (std::uint32_t i = 0; i < m.nodes.size(); ++i) {
      auto [it, added] = first_of.emplace(m.nodes[i].number, i);
      if (!added) {
        duplicate[i] = true;
        error(Check::MeshNode, node_record(i), file, m.nodes[i].line,
              "node " + std::to_string(m.nodes[i].number) + " is defined again (first at line " +
                  std::to_string(m.nodes[it->second].line) + ")");
      }
    }
    // Nodes that patches and wires name: missing ones, unused ones.
    std::vector<bool> used(m.nodes.size(), false);
    for (std::uint32_t p = 0; p < m.patches.size(); ++p) {
      const MeshPatch& patch = m.patches[p];
      std::vector<int> missing;
      for (int k = 0; k < patch.kind; ++k) {
        const std::uint32_t node = mf.patch_index[patch.first + static_cast<std::uint32_t>(k)];
        const int number = m.patch_nodes[patch.first + static_cast<std::uint32_t>(k)];
        if (node != NONE)
          used[node] = true;
        else if (std::find(missing.begin(), missing.end(), number) == missing.end())
          missing.push_back(number);
      }
      for (int number : missing)
        error(Check::MeshNode, patch_record(p), file, patch.line,
              "patch " + std::to_string(patch.number) + " names node " + std::to_string(number) +
                  ", which the file does not define");
    }
    for (std::uint32_t wi = 0; wi < m.wires.size(); ++wi)
      for (int number : m.wires[wi].nodes) {
        const MeshWire& w = m.wires[wi];
        auto it = first_of.find(number);
        if (it == first_of.end())
          error(Check::MeshNode, Subject::mesh_item(Subject::What::MeshWire, index, wi), file, w.line,
                "wire " + std::to_string(w.number) + " names node " + std::to_string(number) +
                    ", which the file does not define");
        else
          used[it->second] = true;
      }
    for (std::uint32_t i = 0; i < m.nodes.size(); ++i)
      if (!used[i] && !duplicate[i])
        warning(Check::MeshNode, node_record(i), file, m.nodes[i].line,
                "node " + std::to_string(m.nodes[i].number) + " is used by no patch");

    // Degenerate patches.
    for (std::uint32_t pi = 0; pi < m.patches.size(); ++pi) {
      const MeshPatch& patch = m.patches[pi];
      const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
      if (std::find(nodes, nodes + patch.kind, NONE) != nodes + patch.kind) continue;
      const std::string name = "patch " + std::to_string(patch.number);
      bool found = false;
      for (int a = 0; a < patch.kind && !found; ++a)
        for (int b = a + 1; b < patch.kind && !found; ++b)
          if (nodes[a] == nodes[b]) {
            error(Check::MeshPatch, patch_record(pi), file, patch.line,
                  name + " is degenerate: it names node " + std::to_string(m.nodes[nodes[a]].number) + " twice");
            found = true;
          }
      const std::vector<int>& corners = patch_corners(patch.kind);
      for (std::size_t a = 0; a < corners.size() && !found; ++a)
        for (std::size_t b = a + 1; b < corners.size() && !found; ++b) {
          const std::uint32_t na = nodes[corners[a]], nb = nodes[corners[b]];
          if (dist(at(na), at(nb)) <= eps) {
            error(Check::MeshPatch, patch_record(pi), file, patch.line,
                  name + " is degenerate: its corners, nodes " + std::to_string(m.nodes[na].number) + " and " +
                      std::to_string(m.nodes[nb].number) + ", coincide at " + point_text(at(na)) + " m");
            found = true;
          }
        }
      if (found) continue;
      double area = 0;
      Box box;
      for (int k = 0; k < patch.kind; ++k) box.add(at(nodes[k]));
      for (const auto& t : patch_triangles(patch.kind)) area += triangle_area(at(nodes[t[0]]), at(nodes[t[1]]), at(nodes[t[2]]));
      if (area <= 1e-9 * box.diagonal() * box.diagonal())
        error(Check::MeshPatch, patch_record(pi), file, patch.line, name + " is degenerate: it has no area");
    }

    // Sides shared by two patches: one patch runs along a shared side one way,
    // the other the other way, when both face the same side of the surface.
    struct SideUse {
      std::uint32_t patch;
      bool forward;
    };
    std::unordered_map<std::uint64_t, std::vector<SideUse>> sides;
    for (std::uint32_t p = 0; p < m.patches.size(); ++p) {
      const MeshPatch& patch = m.patches[p];
      const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
      for (const auto& side : patch_sides(patch.kind)) {
        const std::uint32_t a = nodes[side.front()], b = nodes[side.back()];
        if (a == NONE || b == NONE || a == b) continue;
        const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
        sides[key].push_back(SideUse{p, a < b});
      }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flipped;
    for (const auto& [key, uses] : sides)
      if (uses.size() == 2 && uses[0].forward == uses[1].forward && uses[0].patch != uses[1].patch)
        flipped.emplace_back(std::min(uses[0].patch, uses[1].patch), std::max(uses[0].patch, uses[1].patch));
    std::sort(flipped.begin(), flipped.end());
    flipped.erase(std::unique(flipped.begin(), flipped.end()), flipped.end());
    for (const auto& [p, q] : flipped)
      warning(Check::MeshOrientation, patch_record(q), file, m.patches[q].line,
              "patches " + std::to_string(m.patches[p].number) + " and " + std::to_string(m.patches[q].number) +
                  " share a side but are oriented oppositely (they run along it the same way)");

    // Distinct nodes at the same point: one finding for each pair of plates (or
    // plate with itself) that meet there without sharing nodes.
    std::vector<int> plate_of(m.nodes.size(), -1);
    for (std::uint32_t p = 0; p < m.patches.size(); ++p)
      for (int k = 0; k < m.patches[p].kind; ++k) {
        const std::uint32_t node = mf.patch_index[m.patches[p].first + static_cast<std::uint32_t>(k)];
        if (node != NONE && plate_of[node] < 0) plate_of[node] = mf.component[p];
      }
    BoxGrid grid(std::max(4 * eps, mf.size / 64));
    for (std::uint32_t i = 0; i < m.nodes.size(); ++i) {
      Box b;
      b.add(at(i));
      grid.insert(i, b.grown(eps));
    }
    struct Crack {
      std::uint32_t first, second;  // the first pair found
      std::size_t pairs = 0;
    };
    std::map<std::pair<int, int>, Crack> cracks;
    std::vector<std::uint32_t> near;
    for (std::uint32_t j = 0; j < m.nodes.size(); ++j) {
      if (duplicate[j]) continue;
      Box b;
      b.add(at(j));
      grid.query(b.grown(eps), near);
      for (std::uint32_t i : near) {
        if (i >= j || duplicate[i] || dist(at(i), at(j)) > eps) continue;
        const std::pair<int, int> key{std::min(plate_of[i], plate_of[j]), std::max(plate_of[i], plate_of[j])};
        auto [it, added] = cracks.emplace(key, Crack{i, j, 0});
        ++it->second.pairs;
        (void)added;
      }
    }
    std::vector<Crack> found;
    for (const auto& [key, crack] : cracks) found.push_back(crack);
    std::sort(found.begin(), found.end(), [](const Crack& a, const Crack& b) { return a.second < b.second; });
    for (const Crack& c : found) {
      std::string more;
      if (c.pairs > 1)
        more = " (and " + std::to_string(c.pairs - 1) + (c.pairs == 2 ? " more pair" : " more pairs") +
               (plate_of[c.first] == plate_of[c.second] ? " in the same plate)" : " between the same plates)");
      warning(Check::MeshCrack, node_record(c.second), file, m.nodes[c.second].line,
              "distinct nodes " + std::to_string(m.nodes[c.first].number) + " and " +
                  std::to_string(m.nodes[c.second].number) + " stand at the same point " + point_text(at(c.second)) +
                  " m" + more + ": the patches are not joined there");
    }
  }

  // ---- plates --------------------------------------------------------------

  struct Tri {
    std::uint32_t a, b, c;
  };
  struct Seg {
    std::uint32_t a, b, patch;
  };
  // The triangles, sides and boundary of each plate (connected patches) of a mesh file.
  struct Topology {
    std::vector<std::vector<Tri>> tris;        // per component
    std::vector<std::vector<Seg>> boundary;    // per component: sides used by one patch
    std::vector<std::vector<Seg>> edges;       // per component: every side segment
    std::vector<std::vector<std::uint32_t>> nodes;  // per component
    std::vector<std::pair<int, int>> patch_numbers;  // per component: lowest, highest
    std::vector<std::uint32_t> first_patch;          // per component
    // Per component: the triangles of each of its patches, tris[c][first, first + count),
    // and the patch's nodes (for its box).
    struct Group {
      std::uint32_t first, count;
      std::uint32_t patch;
    };
    std::vector<std::vector<Group>> groups;
  };
  struct Plate {
    std::uint32_t use;
    int component;
    Box box;
    std::uint32_t first_box = 0;  // boxes_[first_box + g]: the box of group g where the plate stands
  };

  void build_topology(const MeshFile& mf, Topology& t) {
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
    std::vector<int> seen(m.nodes.size(), -1);
    for (std::uint32_t p = 0; p < m.patches.size(); ++p) {
      const MeshPatch& patch = m.patches[p];
      const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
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
      t.groups[c].push_back(Topology::Group{static_cast<std::uint32_t>(t.tris[c].size()),
                                            static_cast<std::uint32_t>(patch_triangles(patch.kind).size()), p});
      for (const auto& tri : patch_triangles(patch.kind)) t.tris[c].push_back(Tri{nodes[tri[0]], nodes[tri[1]], nodes[tri[2]]});
      for (const auto& side : patch_sides(patch.kind)) {
        const std::uint32_t a = nodes[side.front()], b = nodes[side.back()];
        const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
        auto& entry = sides[key];
        ++entry.first;
        if (entry.first == 1)
          for (std::size_t k = 0; k + 1 < side.size(); ++k) entry.second.push_back(Seg{nodes[side[k]], nodes[side[k + 1]], p});
      }
    }
    for (const auto& [key, entry] : sides)
      for (const Seg& s : entry.second) {
        const auto c = static_cast<std::size_t>(mf.component[s.patch]);
        t.edges[c].push_back(s);
        if (entry.first == 1) t.boundary[c].push_back(s);
      }
    // A stable order (the map's is not).
    for (auto& list : t.edges)
      std::sort(list.begin(), list.end(), [](const Seg& x, const Seg& y) { return std::tie(x.patch, x.a, x.b) < std::tie(y.patch, y.a, y.b); });
    for (auto& list : t.boundary)
      std::sort(list.begin(), list.end(), [](const Seg& x, const Seg& y) { return std::tie(x.patch, x.a, x.b) < std::tie(y.patch, y.a, y.b); });
  }

  void build_plates() {
    topology_.resize(model_.meshes.size());
    for (std::size_t i = 0; i < model_.meshes.size(); ++i)
      if (model_.meshes[i].ok) build_topology(model_.meshes[i], topology_[i]);
    for (std::uint32_t u = 0; u < model_.mesh_uses.size(); ++u) {
      const MeshUse& use = model_.mesh_uses[u];
      if (use.mesh < 0) continue;
      const Topology& t = topology_[static_cast<std::size_t>(use.mesh)];
      for (std::size_t c = 0; c < t.nodes.size(); ++c) {
        if (t.tris[c].empty()) continue;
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
    double cell = 0;
    for (const Plate& p : plates_) cell = std::max(cell, p.box.diagonal());
    plate_grid_ = BoxGrid(cell > 0 ? cell : 1.0);
    for (std::uint32_t i = 0; i < plates_.size(); ++i) plate_grid_.insert(i, plates_[i].box.grown(tolerance(magnitude_, 0)));
  }

  const Topology& topo(const Plate& p) const { return topology_[static_cast<std::size_t>(model_.mesh_uses[p.use].mesh)]; }
  V3 node(const Plate& p, std::uint32_t n) const { return model_.mesh_point(model_.mesh_uses[p.use], n); }

  std::string plate_name(const Plate& p) const {
    const MeshUse& use = model_.mesh_uses[p.use];
    const MeshFile& mf = model_.meshes[static_cast<std::size_t>(use.mesh)];
    std::string name = use.object >= 0 ? describe(model_, static_cast<std::uint32_t>(use.object))
                                       : quoted(model_.files[mf.file].path);
    if (mf.components > 1) {
      const auto [lo, hi] = topo(p).patch_numbers[static_cast<std::size_t>(p.component)];
      name = (lo == hi ? "patch " + std::to_string(lo) : "patches " + std::to_string(lo) + "-" + std::to_string(hi)) +
             " of " + name;
    }
    return name;
  }
  // Where a finding about a plate stands: its object, or its first patch.
  struct Place {
    Subject subject;
    std::uint32_t file, line;
  };
  Place plate_place(const Plate& p) const {
    const MeshUse& use = model_.mesh_uses[p.use];
    if (use.object >= 0) {
      const Object& o = model_.objects[static_cast<std::size_t>(use.object)];
      return {Subject::of_object(static_cast<std::uint32_t>(use.object)), o.file, o.header_line};
    }
    const MeshFile& mf = model_.meshes[static_cast<std::size_t>(use.mesh)];
    const std::uint32_t first = topo(p).first_patch[static_cast<std::size_t>(p.component)];
    return {Subject::mesh_item(Subject::What::MeshPatch, static_cast<std::uint32_t>(use.mesh), first), mf.file,
            mf.mesh.patches[first].line};
  }

  // Calls f(a, b, c) for the triangles of a plate (where it stands) whose box
  // meets the zone.
  template <typename F>
  void triangles_near(const Plate& plate, const Box& zone, F f) const {
    const Topology& t = topo(plate);
    const auto c = static_cast<std::size_t>(plate.component);
    const std::vector<Topology::Group>& groups = t.groups[c];
    for (std::size_t g = 0; g < groups.size(); ++g) {
      if (!boxes_[plate.first_box + g].meets(zone)) continue;
      for (std::uint32_t k = groups[g].first; k < groups[g].first + groups[g].count; ++k) {
        const Tri& tri = t.tris[c][k];
        const V3 a = node(plate, tri.a), b = node(plate, tri.b), cc = node(plate, tri.c);
        Box tb;
        tb.add(a);
        tb.add(b);
        tb.add(cc);
        if (tb.meets(zone) && f(a, b, cc, tb)) return;
      }
    }
  }

  // The point of a plate nearest to q, and its distance.
  double plate_distance(const Plate& p, V3 q, double within, V3* nearest = nullptr) const {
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
      return false;
    });
    return best;
  }
  double boundary_distance(const Plate& p, V3 q) const {
    double best = INF;
    for (const Seg& s : topo(p).boundary[static_cast<std::size_t>(p.component)])
      best = std::min(best, segment_distance(q, node(p, s.a), node(p, s.b)));
    return best;
  }

  // ---- wires ---------------------------------------------------------------

  void wires() {
    double ghz = 0;
    std::string source;
    const bool with_frequency = check_frequency(model_, options_, ghz, source);
    const double tenth = with_frequency && ghz > 0 ? SPEED_OF_LIGHT / (ghz * 1e9) / 10.0 : 0.0;
    std::vector<std::uint32_t> near;
    for (const Wire& w : model_.wires) {
      const Object& o = model_.objects[w.object];
      const WirePoint* pts = model_.wire_points.data() + w.first;
      // Names are built only for a finding.
      auto segment = [&](std::uint32_t k) {
        return describe(model_, w.object) + ": segment " + std::to_string(k + 1) + " (nodes " + std::to_string(k + 1) +
               " and " + std::to_string(k + 2) + ")";
      };
      // Short (and long) segments in a row make one finding: a helix section of
      // a hundred of them is one fault.
      struct Run {
        std::uint32_t first = NONE, last = 0;
        double lo = 0, hi = 0, radius = 0;
      };
      Run short_run, long_run;
      auto close_run = [&](Run& run, bool is_short) {
        if (run.first == NONE) return;
        std::string what = run.first == run.last
                               ? segment(run.first) + " is " + num(run.lo, 4) + " m long"
                               : describe(model_, w.object) + ": segments " + std::to_string(run.first + 1) + " to " +
                                     std::to_string(run.last + 1) + " are " +
                                     (num(run.lo, 4) == num(run.hi, 4) ? num(run.lo, 4)
                                                                       : num(run.lo, 4) + " to " + num(run.hi, 4)) +
                                     " m long";
        if (is_short)
          warning(Check::WireSegment, Subject::wire_point(w.object, run.first + 1), o.file, pts[run.first + 1].line,
                  what + ", shorter than " + num(options_.min_segment_ratio) + " times the wire radius " +
                      num(run.radius, 4) + " m (the thin-wire model loses accuracy)");
        else
          warning(Check::WireFrequency, Subject::wire_point(w.object, run.first + 1), o.file, pts[run.first + 1].line,
                  what + ", longer than a tenth of the wavelength (" + num(tenth, 4) + " m at " + num(ghz) + " GHz)");
        run = Run{};
      };
      auto extend = [&](Run& run, std::uint32_t k, double length, double radius) {
        if (run.first == NONE) {
          run.first = k;
          run.lo = run.hi = length;
          run.radius = radius;
        }
        run.last = k;
        run.lo = std::min(run.lo, length);
        run.hi = std::max(run.hi, length);
        run.radius = std::max(run.radius, radius);
      };
      for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
        const V3 a = v3(pts[k].local), b = v3(pts[k + 1].local);
        const double length = dist(a, b);
        const double radius = static_cast<double>(std::max(pts[k].radius, pts[k + 1].radius));
        if (length <= tolerance(std::max(max_abs(a), max_abs(b)), 0)) {
          close_run(short_run, true);
          close_run(long_run, false);
          error(Check::WireSegment, Subject::wire_point(w.object, k + 1), o.file, pts[k + 1].line,
                segment(k) + " has zero length");
          continue;
        }
        if (radius > 0 && length < options_.min_segment_ratio * radius)
          extend(short_run, k, length, radius);
        else
          close_run(short_run, true);
        if (tenth > 0 && length > tenth)
          extend(long_run, k, length, 0);
        else
          close_run(long_run, false);
      }
      close_run(short_run, true);
      close_run(long_run, false);
      if (w.count == 0 || plates_.empty()) continue;
      wire_and_plates(w, o, describe(model_, w.object), near);
    }
  }

  void wire_and_plates(const Wire& w, const Object& o, const std::string& name, std::vector<std::uint32_t>& near) {
    const WirePoint* pts = model_.wire_points.data() + w.first;
    const V3 first = v3(pts[0].placed), last = v3(pts[w.count - 1].placed);
    double magnitude = 0;
    for (std::uint32_t k = 0; k < w.count; ++k) magnitude = std::max(magnitude, max_abs(v3(pts[k].placed)));
    const double eps = tolerance(std::max(magnitude, magnitude_), 0);
    // Crossings away from the wire's ends, once per plate.
    std::vector<std::uint32_t> crossed;
    for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
      const V3 p = v3(pts[k].placed), q = v3(pts[k + 1].placed);
      const double radius = static_cast<double>(std::max({pts[k].radius, pts[k + 1].radius, 0.0f}));
      const double keep = std::max(radius, eps);
      Box sb;
      sb.add(p);
      sb.add(q);
      plate_grid_.query(sb.grown(eps), near);
      for (std::uint32_t pi : near) {
        if (std::find(crossed.begin(), crossed.end(), pi) != crossed.end()) continue;
        const Plate& plate = plates_[pi];
        triangles_near(plate, sb.grown(eps), [&](V3 a, V3 b, V3 c, const Box&) {
          double s = 0;
          V3 x;
          if (!segment_crosses_triangle(p, q, a, b, c, s, x)) return false;
          if (dist(x, first) <= keep || dist(x, last) <= keep) return false;
          error(Check::WirePlate, Subject::wire_point(w.object, k + 1), o.file, pts[k + 1].line,
                name + " passes through " + plate_name(plate) + " at " + point_text(x) + " m, away from its ends");
          crossed.push_back(pi);
          return true;
        });
      }
    }
    // Ends that touch a plate away from its nodes and sides.
    for (std::uint32_t e : {0u, w.count - 1}) {
      if (e == w.count - 1 && w.count == 1 && e != 0) break;
      const WirePoint& end = pts[e];
      const V3 at = v3(end.placed);
      const double within = std::max(static_cast<double>(end.radius), eps);
      Box eb;
      eb.add(at);
      plate_grid_.query(eb.grown(within), near);
      for (std::uint32_t pi : near) {
        if (std::find(crossed.begin(), crossed.end(), pi) != crossed.end()) continue;
        const Plate& plate = plates_[pi];
        if (plate_distance(plate, at, within) > within) continue;
        const Topology& t = topo(plate);
        bool joined = false;
        for (std::uint32_t n : t.nodes[static_cast<std::size_t>(plate.component)])
          if (dist(at, node(plate, n)) <= eps) {
            joined = true;
            break;
          }
        if (!joined)
          for (const Seg& s : t.edges[static_cast<std::size_t>(plate.component)])
            if (segment_distance(at, node(plate, s.a), node(plate, s.b)) <= eps) {
              joined = true;
              break;
            }
        if (!joined)
          warning(Check::WireJunction, Subject::wire_point(w.object, e), o.file, end.line,
                  name + ": its end " + point_text(at) + " m is within one wire radius of " + plate_name(plate) +
                      " but on no node or side of it (the analysis sees no junction there)");
      }
      if (w.count == 1) break;
    }
  }

  // ---- arrays --------------------------------------------------------------

  void elements() {
    // The elements of an array: clusters named by another cluster; each stands
    // where the coordinate system of its first placed member has its origin.
    std::vector<bool> member(model_.clusters.size(), false);
    for (const Cluster& c : model_.clusters)
      for (const Ref& r : c.members)
        if (r.target >= 0 && model_.objects[static_cast<std::size_t>(r.target)].kind == Kind::Cluster)
          member[model_.objects[static_cast<std::size_t>(r.target)].item] = true;
    struct Element {
      std::uint32_t cluster;
      V3 at;
    };
    std::vector<Element> elements;
    for (std::uint32_t i = 0; i < model_.clusters.size(); ++i) {
      if (!member[i]) continue;
      for (const Ref& r : model_.clusters[i].members) {
        if (r.target < 0) continue;
        const std::int32_t frame = model_.objects[static_cast<std::size_t>(r.target)].frame;
        if (frame < 0 || model_.frames[static_cast<std::size_t>(frame)].object < 0) continue;
        const float zero[3] = {0, 0, 0};
        float out[3];
        model_.place(frame, zero, out);
        const V3 at = v3(out);
        if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) elements.push_back(Element{i, at});
        break;
      }
    }
    std::sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) { return a.at.x < b.at.x; });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> same;
    for (std::size_t i = 0; i < elements.size(); ++i) {
      const double eps = tolerance(max_abs(elements[i].at), 0);
      for (std::size_t j = i + 1; j < elements.size() && elements[j].at.x - elements[i].at.x <= eps; ++j)
        if (dist(elements[i].at, elements[j].at) <= eps)
          same.emplace_back(std::min(elements[i].cluster, elements[j].cluster), std::max(elements[i].cluster, elements[j].cluster));
    }
    std::sort(same.begin(), same.end());
    for (const auto& [a, b] : same) {
      const Object& later = model_.objects[model_.clusters[b].object];
      V3 at{};
      for (const Element& e : elements)
        if (e.cluster == b) at = e.at;
      error(Check::ArrayPosition, Subject::of_object(model_.clusters[b].object), later.file, later.header_line,
            describe(model_, model_.clusters[b].object) + " stands at the same position as " +
                describe(model_, model_.clusters[a].object) + ", " + point_text(at) + " m");
    }
  }

  void plates_overlap() {
    const double eps = tolerance(magnitude_, 0);
    std::vector<std::uint32_t> near;
    for (std::uint32_t i = 0; i < plates_.size(); ++i) {
      plate_grid_.query(plates_[i].box.grown(eps), near);
      for (std::uint32_t j : near) {
        if (j <= i) continue;
        // Only the triangles of each plate that reach into the other's box matter.
        const Box both_a = plates_[j].box.grown(eps), both_b = plates_[i].box.grown(eps);
        near_triangles(plates_[i], both_a, tris_a_);
        near_triangles(plates_[j], both_b, tris_b_);
        V3 at;
        if (overlap(plates_[i], tris_a_, plates_[j], tris_b_, eps, at) ||
            overlap(plates_[j], tris_b_, plates_[i], tris_a_, eps, at)) {
          const auto [subject, file, line] = plate_place(plates_[j]);
          error(Check::ArrayOverlap, subject, file, line,
                "the plates " + plate_name(plates_[i]) + " and " + plate_name(plates_[j]) + " overlap near " +
                    point_text(at) + " m");
        }
      }
    }
  }

  // A triangle of a plate where it stands, with its box.
  struct Placed {
    V3 p, q, r;
    Box box;
  };
  void near_triangles(const Plate& plate, const Box& zone, std::vector<Placed>& out) const {
    out.clear();
    triangles_near(plate, zone, [&](V3 a, V3 b, V3 c, const Box& box) {
      out.push_back(Placed{a, b, c, box});
      return false;
    });
  }

  // Whether plate a lies partly on plate b or passes through it: the centre of one
  // of its triangles on b, or a side of one of them crossing b away from the edges
  // of both plates.
  bool overlap(const Plate& a, const std::vector<Placed>& ta, const Plate& b, const std::vector<Placed>& tb, double eps,
               V3& at) const {
    for (const Placed& t : ta) {
      const V3 centre = (1.0 / 3.0) * (t.p + t.q + t.r);
      Box around;
      around.add(centre);
      around = around.grown(eps);
      for (const Placed& u : tb)
        if (u.box.meets(around) && dist(centre, nearest_on_triangle(centre, u.p, u.q, u.r)) <= eps) {
          at = centre;
          return true;
        }
      const V3 corners[3] = {t.p, t.q, t.r};
      for (int k = 0; k < 3; ++k) {
        const V3 s0 = corners[k], s1 = corners[(k + 1) % 3];
        Box side;
        side.add(s0);
        side.add(s1);
        for (const Placed& u : tb) {
          if (!u.box.meets(side)) continue;
          double s = 0;
          V3 x;
          if (!segment_crosses_triangle(s0, s1, u.p, u.q, u.r, s, x)) continue;
          if (boundary_distance(a, x) <= eps || boundary_distance(b, x) <= eps) continue;
          at = x;
          return true;
        }
      }
    }
    return false;
  }

  void plate_gaps() {
    const double eps = tolerance(magnitude_, 0);
    // For every side on a plate's boundary: the other plate straight in front of
    // it (outward, in the plate's surface) within the plate's own size.
    gap_.clear();
    std::vector<std::uint32_t> near;
    for (std::uint32_t i = 0; i < plates_.size(); ++i) {
      const Plate& a = plates_[i];
      const double reach = a.box.diagonal();
      plate_grid_.query(a.box.grown(reach), near);
      near.erase(std::remove(near.begin(), near.end(), i), near.end());
      if (near.empty()) continue;
      const Topology& t = topo(a);
      const Mesh& mesh = model_.meshes[static_cast<std::size_t>(model_.mesh_uses[a.use].mesh)].mesh;
      const MeshFile& mf = model_.meshes[static_cast<std::size_t>(model_.mesh_uses[a.use].mesh)];
      for (const Seg& s : t.boundary[static_cast<std::size_t>(a.component)]) {
        const V3 p = node(a, s.a), q = node(a, s.b);
        const V3 mid = 0.5 * (p + q);
        // The patch's own normal and centre give the outward direction.
        const MeshPatch& patch = mesh.patches[s.patch];
        const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
        V3 centre{}, normal{};
        const std::vector<int>& corners = patch_corners(patch.kind);
        for (std::size_t k = 0; k < corners.size(); ++k) {
          const V3 c0 = node(a, nodes[corners[k]]), c1 = node(a, nodes[corners[(k + 1) % corners.size()]]);
          centre = centre + (1.0 / static_cast<double>(corners.size())) * c0;
          normal = normal + cross(c0, c1);
        }
        V3 out = cross(q - p, normal);
        const double len = norm(out);
        if (!(len > 0)) continue;
        out = (1.0 / len) * out;
        if (dot(out, mid - centre) < 0) out = -1.0 * out;
        // A ray from the middle of the side, straight out in the plate's surface,
        // to the first side of another plate that it meets (within a quarter of
        // the side's length across the ray): the gap is how far it went.
        const double across = std::max(eps, 0.25 * dist(p, q));
        const V3 far = mid + reach * out;
        double best = INF;
        std::uint32_t best_plate = NONE;
        V3 best_at{};
        by_distance_.clear();
        for (std::uint32_t j : near) by_distance_.emplace_back(box_distance(plates_[j].box, mid), j);
        std::sort(by_distance_.begin(), by_distance_.end());
        for (const auto& [box_d, j] : by_distance_) {
          if (box_d > reach || box_d >= best) break;
          const Plate& b = plates_[j];
          if (box_d > eps && ahead(b.box, mid, out) <= eps) continue;
          for (const Seg& e : topo(b).boundary[static_cast<std::size_t>(b.component)]) {
            double along = 0;
            if (segments_distance(mid, far, node(b, e.a), node(b, e.b), &along, nullptr) > across) continue;
            const double d = along * reach;
            if (d >= best) continue;
            best = d;
            best_plate = j;
            best_at = mid;
          }
        }
        if (best_plate == NONE || best <= options_.gap) continue;
        auto key = std::make_pair(std::min(i, best_plate), std::max(i, best_plate));
        auto it = gap_.find(key);
        if (it == gap_.end() || it->second.first < best) gap_[key] = {best, best_at};
      }
    }
    for (const auto& [key, value] : gap_) {
      const auto [subject, file, line] = plate_place(plates_[key.second]);
      warning(Check::ArrayGap, subject, file, line,
              "the plates " + plate_name(plates_[key.first]) + " and " + plate_name(plates_[key.second]) +
                  " leave a gap of " + num(value.first, 4) + " m near " + point_text(value.second) +
                  " m, wider than " + num(options_.gap, 4) + " m");
    }
  }

  const Model& model_;
  const CheckOptions& options_;
  std::vector<Finding> findings_;
  std::vector<Topology> topology_;
  std::vector<Plate> plates_;
  std::vector<Box> boxes_;  // the patches of each plate where it stands
  BoxGrid plate_grid_{1.0};
  double magnitude_ = 0;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<double, V3>> gap_;
  std::vector<Placed> tris_a_, tris_b_;
  std::vector<std::pair<double, std::uint32_t>> by_distance_;
};

}  // namespace

double tolerance(double magnitude, double size) { return 1e-6 * (magnitude + size) + 1e-12; }

bool check_frequency(const Model& model, const CheckOptions& options, double& ghz, std::string& source) {
  if (options.frequency_given) {
    ghz = options.frequency_ghz;
    source = "--frequency";
    return true;
  }
  bool found = false;
  for (const FrequencyRange& r : model.frequency_ranges) {
    const double high = std::max(r.start_ghz, r.end_ghz);
    if (high > 0 && (!found || high > ghz)) {
      ghz = high;
      source = "frequency_range " + quoted(model.objects[r.object].name);
      found = true;
    }
  }
  return found;
}

std::vector<Finding> run_checks(const Model& model, const CheckOptions& options) {
  return Checker(model, options).run();
}

std::string finding_line(const Model& model, const Finding& f) {
  std::string s = model.files[f.file].path;
  if (f.line > 0) s += ":" + std::to_string(f.line);
  if (f.column > 0) s += ":" + std::to_string(f.column);
  s += f.severity == Severity::Error ? ": error: " : ": warning: ";
  s += f.message;
  return s;
}

}  // namespace model
