#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "check_support.h"
#include "plates.h"

namespace model::checking {

namespace {

// How far a box reaches ahead of a point along a direction (its farthest corner).
double ahead(const Box& b, V3 p, V3 d) {
  return (d.x > 0 ? b.hi.x - p.x : b.lo.x - p.x) * d.x + (d.y > 0 ? b.hi.y - p.y : b.lo.y - p.y) * d.y +
         (d.z > 0 ? b.hi.z - p.z : b.lo.z - p.z) * d.z;
}

class ArrayChecks : PlateCheck {
 public:
  ArrayChecks(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out)
      : PlateCheck(model, options, plates, out) {}

  void run() {
    elements();
    plates_overlap();
    if (options_.gap_given) plate_gaps();
  }

 private:
  // Elements of an array at one position: one finding per element that stands
  // where elements before it stand, naming the first of them and how many others.
  void elements() {
    for (const Found& f : elements_at_one_place()) {
      const Object& later = model_.objects[model_.clusters[f.later].object];
      std::string others;
      if (f.others > 0)
        others = " and " + std::to_string(f.others) + (f.others == 1 ? " other element" : " other elements") +
                 " before it";
      error(Check::ArrayPosition, Subject::of_object(model_.clusters[f.later].object), later.file, later.header_line,
            describe(model_, model_.clusters[f.later].object) + " stands at the same position as " +
                describe(model_, model_.clusters[f.first].object) + others + ", " + point_text(f.at) + " m");
    }
  }

  // An item (element or plate) that meets items before it: the first of them, how
  // many others, and where.
  struct Found {
    std::uint32_t first, later, others;
    V3 at;
  };
  static void pair_order(std::vector<Found>& found) {
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return std::tie(a.first, a.later) < std::tie(b.first, b.later); });
  }

  // The elements that stand where elements before them (lower clusters) stand, in
  // the order of the pairs (the first element, then the later one).
  std::vector<Found> elements_at_one_place() const {
    std::vector<Element> elements = element_positions();
    // The places: runs of elements at one point, each in the order of its clusters.
    std::sort(elements.begin(), elements.end(), [](const Element& a, const Element& b) {
      return std::tie(a.at.x, a.at.y, a.at.z, a.cluster) < std::tie(b.at.x, b.at.y, b.at.z, b.cluster);
    });
    std::vector<std::pair<std::size_t, std::size_t>> places;  // [first, end) in elements
    for (std::size_t i = 0; i < elements.size(); ++i)
      if (i == 0 || !(elements[i].at.x == elements[i - 1].at.x && elements[i].at.y == elements[i - 1].at.y &&
                      elements[i].at.z == elements[i - 1].at.z))
        places.emplace_back(i, i + 1);
      else
        places.back().second = i + 1;
    // Two places are one when within the tolerance of the one of lower x.
    auto at = [&](std::size_t g) { return elements[places[g].first].at; };
    auto around = [&](std::size_t g) {
      Box box;
      box.add(at(g));
      return box.grown(tolerance(max_abs(at(g)), 0));
    };
    double widest = 0;
    for (const Element& e : elements) widest = std::max(widest, tolerance(max_abs(e.at), 0));
    BoxGrid grid(2 * widest);
    for (std::uint32_t g = 0; g < places.size(); ++g) grid.insert(g, around(g));
    std::vector<Found> found;
    std::vector<std::uint32_t> with;
    for (std::uint32_t g = 0; g < places.size(); ++g) {
      grid.query(around(g), with);
      with.erase(std::remove_if(with.begin(), with.end(),
                                [&](std::uint32_t h) {
                                  return h != g && dist(at(g), at(h)) > tolerance(max_abs(at(std::min(g, h))), 0);
                                }),
                 with.end());
      for (std::size_t i = places[g].first; i < places[g].second; ++i) {
        const std::uint32_t later = elements[i].cluster;
        std::uint32_t count = 0, first = NONE;
        for (std::uint32_t h : with) {
          const auto from = elements.begin() + static_cast<std::ptrdiff_t>(places[h].first);
          const auto to = elements.begin() + static_cast<std::ptrdiff_t>(places[h].second);
          const auto before = static_cast<std::uint32_t>(
              std::lower_bound(from, to, later, [](const Element& e, std::uint32_t c) { return e.cluster < c; }) -
              from);
          count += before;
          if (before > 0) first = std::min(first, from->cluster);
        }
        if (count > 0) found.push_back(Found{first, later, count - 1, elements[i].at});
      }
    }
    pair_order(found);
    return found;
  }

  // An element of an array and where it stands.
  struct Element {
    std::uint32_t cluster;
    V3 at;
  };
  // The elements of an array: clusters named by another cluster; each stands
  // where the coordinate system of its first placed member has its origin.
  std::vector<Element> element_positions() const {
    std::vector<bool> member(model_.clusters.size(), false);
    for (const Cluster& c : model_.clusters)
      for (const Ref& r : c.members)
        if (r.target >= 0 && model_.objects[static_cast<std::size_t>(r.target)].kind == Kind::Cluster)
          member[model_.objects[static_cast<std::size_t>(r.target)].item] = true;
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
    return elements;
  }

  // Overlapping plates, one finding per plate that overlaps plates before it:
  // the first of them, the point where the two overlap and how many others it
  // overlaps.  Plates that are copies of each other (one piece of one mesh file
  // placed to the same points) are tested once for all of them.
  void plates_overlap() {
    group_copies();
    const double eps = tolerance(magnitude_, 0);
    double cell = 0;
    for (const std::vector<std::uint32_t>& c : copies_) cell = std::max(cell, plates_[c.front()].box.diagonal());
    BoxGrid grid(cell > 0 ? cell : 1.0);
    for (std::uint32_t c = 0; c < copies_.size(); ++c) grid.insert(c, plates_[copies_[c].front()].box.grown(eps));
    std::vector<Found> found;
    std::vector<Partner> partners;
    for (std::uint32_t c = 0; c < copies_.size(); ++c) {
      overlapping_copies(grid, c, eps, partners);
      if (partners.empty()) continue;
      for (std::uint32_t j : copies_[c]) {
        std::uint32_t count = 0, first = NONE;
        V3 at{};
        for (const Partner& p : partners) {
          const std::vector<std::uint32_t>& theirs = copies_[p.copies];
          const auto before =
              static_cast<std::uint32_t>(std::lower_bound(theirs.begin(), theirs.end(), j) - theirs.begin());
          count += before;
          if (before > 0 && theirs.front() < first) {
            first = theirs.front();
            at = p.at;
          }
        }
        if (count > 0) found.push_back(Found{first, j, count - 1, at});
      }
    }
    pair_order(found);
    for (const Found& f : found) {
      const auto [subject, file, line] = plate_place(plates_[f.later]);
      const std::string name = plate_name(plates_[f.later]);
      std::string message =
          "the plates " + plate_name(plates_[f.first]) + " and " + name + " overlap near " + point_text(f.at) + " m";
      if (f.others > 0)
        message += ", as do " + name + " and " + std::to_string(f.others) +
                   (f.others == 1 ? " other plate before it" : " other plates before it");
      error(Check::ArrayOverlap, subject, file, line, std::move(message));
    }
  }

  // The copies of each plate: copies_[c] the plates of copy c in increasing order,
  // the copies numbered in the order of their first plates.
  void group_copies() {
    copies_.clear();
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_hash;
    for (std::uint32_t i = 0; i < plates_.size(); ++i) {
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
  }

  // A hash of a plate's mesh file, piece and placed points, alike for its copies.
  std::uint64_t placed_hash(const Plate& p) const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(model_.mesh_uses[p.use].mesh < 0 ? 0 : static_cast<std::uint64_t>(model_.mesh_uses[p.use].mesh));
    mix(static_cast<std::uint64_t>(p.component));
    for (std::uint32_t n : topo(p).nodes[static_cast<std::size_t>(p.component)]) {
      const V3 x = node(p, n);
      for (double v : {x.x, x.y, x.z}) {
        std::uint64_t bits = 0;
        if (v != 0) std::memcpy(&bits, &v, sizeof bits);  // 0 and -0 alike
        mix(bits);
      }
    }
    return h;
  }

  // Whether two plates are the same piece of one mesh file placed to the same points.
  bool same_placement(const Plate& a, const Plate& b) const {
    if (model_.mesh_uses[a.use].mesh != model_.mesh_uses[b.use].mesh || a.component != b.component) return false;
    for (std::uint32_t n : topo(a).nodes[static_cast<std::size_t>(a.component)]) {
      const V3 x = node(a, n), y = node(b, n);
      if (!(x.x == y.x && x.y == y.y && x.z == y.z)) return false;
    }
    return true;
  }

  // A copy whose plates overlap those of another, and where a plate of it and a
  // later plate of the other overlap.
  struct Partner {
    std::uint32_t copies;
    V3 at;
  };
  // The copies whose plates overlap those of copy c: its own (when it has more than
  // one plate), every copy before it and those after it that have a plate before one
  // of c's.  The triangles of the earlier plate of a pair are tried on the later
  // one first.
  void overlapping_copies(const BoxGrid& grid, std::uint32_t c, double eps, std::vector<Partner>& out) {
    out.clear();
    const Plate& later = plates_[copies_[c].front()];
    grid.query(later.box.grown(eps), near_);
    for (std::uint32_t k : near_) {
      if (k == c ? copies_[c].size() < 2 : k > c && copies_[k].front() > copies_[c].back()) continue;
      const Plate& earlier = plates_[copies_[k].front()];
      near_triangles(earlier, later.box.grown(eps), tris_a_);
      near_triangles(later, earlier.box.grown(eps), tris_b_);
      V3 at;
      if (overlap(earlier, tris_a_, later, tris_b_, eps, at) || overlap(later, tris_b_, earlier, tris_a_, eps, at))
        out.push_back(Partner{k, at});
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
                  " leave a gap of " + num(value.first, 4) + " m near " + point_text(value.second) + " m, wider than " +
                  num(options_.gap, 4) + " m");
    }
  }

  std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<double, V3>> gap_;
  std::vector<Placed> tris_a_, tris_b_;
  std::vector<std::vector<std::uint32_t>> copies_;
  std::vector<std::uint32_t> near_;
  std::vector<std::pair<double, std::uint32_t>> by_distance_;
};

}  // namespace

void check_arrays(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out) {
  ArrayChecks(model, options, plates, out).run();
}

}  // namespace model::checking
