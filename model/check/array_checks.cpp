#include <algorithm>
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
    // Two places are one when within the tolerance of the one of lower x: each
    // place is looked for within the widest tolerance of a grid of the places.
    auto at = [&](std::size_t g) { return elements[places[g].first].at; };
    auto point = [&](std::size_t g) {
      Box box;
      box.add(at(g));
      return box;
    };
    double widest = 0;
    for (const Element& e : elements) widest = std::max(widest, tolerance(max_abs(e.at), 0));
    BoxGrid grid(2 * widest);
    for (std::uint32_t g = 0; g < places.size(); ++g) grid.insert(g, point(g));
    std::vector<Found> found;
    std::vector<std::uint32_t> with;
    BoxGrid::Seen seen;
    for (std::uint32_t g = 0; g < places.size(); ++g) {
      grid.query(point(g).grown(widest), with, seen);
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
    const double eps = tolerance(magnitude_, 0);
    std::vector<Found> found;
    std::vector<Partner> partners;
    for (std::uint32_t c = 0; c < copies_.size(); ++c) {
      overlapping_copies(c, eps, partners);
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
  void overlapping_copies(std::uint32_t c, double eps, std::vector<Partner>& out) {
    out.clear();
    const Plate& later = plates_[copies_[c].front()];
    copy_grid_.query(later.box.grown(eps), near_, seen_);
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

  // Plates that leave a gap wider than the one given, one finding per pair of
  // copies (a copy standing for all of its plates, and the plates of a copy
  // leaving no gap between them): for every side on the boundary of a plate,
  // the other plate straight in front of it (outward, in the plate's surface)
  // within the plate's own size.
  void plate_gaps() {
    const double eps = tolerance(magnitude_, 0);
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<double, V3>> gaps;  // by copies: the widest, where
    std::vector<std::uint32_t> near;
    for (std::uint32_t c = 0; c < copies_.size(); ++c) {
      const Plate& a = plates_[copies_[c].front()];
      const double reach = a.box.diagonal();
      copy_grid_.query(a.box.grown(reach), near, seen_);
      near.erase(std::remove(near.begin(), near.end(), c), near.end());
      if (near.empty()) continue;
      for (const Seg& s : topo(a).boundary[static_cast<std::size_t>(a.component)]) {
        std::uint32_t other = NONE;
        V3 at{};
        const double gap = side_gap(a, s, near, reach, eps, other, at);
        if (other == NONE || gap <= options_.gap) continue;
        const auto key = std::make_pair(std::min(c, other), std::max(c, other));
        auto it = gaps.find(key);
        if (it == gaps.end() || it->second.first < gap) gaps[key] = {gap, at};
      }
    }
    for (const auto& [key, value] : gaps) {
      const Plate& first = plates_[copies_[key.first].front()];
      const Plate& second = plates_[copies_[key.second].front()];
      const auto [subject, file, line] = plate_place(second);
      std::string message = "the plates " + plate_name(first) + " and " + plate_name(second) + " leave a gap of " +
                            num(value.first, 4) + " m near " + point_text(value.second) + " m, wider than " +
                            num(options_.gap, 4) + " m";
      const std::size_t others = copies_[key.first].size() + copies_[key.second].size() - 2;
      if (others > 0)
        message += ", as do " + std::to_string(others) + (others == 1 ? " other copy" : " other copies") +
                   " of them at the same places";
      warning(Check::ArrayGap, subject, file, line, std::move(message));
    }
  }

  // The gap in front of side s of plate a: a ray from the middle of the side,
  // straight out in the plate's surface, to the first side of a plate of the near
  // copies that it meets (within a quarter of the side's length across the ray);
  // the gap is how far it went.  Sets the copy met (NONE for none) and where.
  double side_gap(const Plate& a, const Seg& s, const std::vector<std::uint32_t>& near, double reach, double eps,
                  std::uint32_t& met, V3& at) {
    const MeshFile& mf = model_.meshes[static_cast<std::size_t>(model_.mesh_uses[a.use].mesh)];
    const V3 p = node(a, s.a), q = node(a, s.b);
    const V3 mid = 0.5 * (p + q);
    // The patch's own normal and centre give the outward direction.
    const MeshPatch& patch = mf.mesh.patches[s.patch];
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
    if (!(len > 0)) return INF;
    out = (1.0 / len) * out;
    if (dot(out, mid - centre) < 0) out = -1.0 * out;
    const double across = std::max(eps, 0.25 * dist(p, q));
    const V3 far = mid + reach * out;
    double best = INF;
    by_distance_.clear();
    for (std::uint32_t k : near) by_distance_.emplace_back(box_distance(plates_[copies_[k].front()].box, mid), k);
    std::sort(by_distance_.begin(), by_distance_.end());
    for (const auto& [box_d, k] : by_distance_) {
      if (box_d > reach || box_d >= best) break;
      const Plate& b = plates_[copies_[k].front()];
      if (box_d > eps && ahead(b.box, mid, out) <= eps) continue;
      for (const Seg& e : topo(b).boundary[static_cast<std::size_t>(b.component)]) {
        double along = 0;
        if (segments_distance(mid, far, node(b, e.a), node(b, e.b), &along, nullptr) > across) continue;
        const double d = along * reach;
        if (d >= best) continue;
        best = d;
        met = k;
        at = mid;
      }
    }
    return best;
  }

  std::vector<Placed> tris_a_, tris_b_;
  std::vector<std::uint32_t> near_;
  std::vector<std::pair<double, std::uint32_t>> by_distance_;
};

}  // namespace

void check_arrays(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out) {
  ArrayChecks(model, options, plates, out).run();
}

}  // namespace model::checking
