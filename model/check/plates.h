// The plates of a model for the checks: every connected piece of a placed mesh
// (patches joined through shared nodes), with its triangles, its sides and its
// boundary where it stands; the copies among them (plates at the same points),
// and a grid of the copies' boxes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "check_support.h"

namespace model::checking {

class Plates {
 public:
  struct Tri {
    std::uint32_t a, b, c;
  };
  struct Seg {
    std::uint32_t a, b, patch;
  };
  // The triangles, sides and boundary of each plate (connected patches) of a mesh file.
  struct Topology {
    std::vector<std::vector<Tri>> tris;              // per component
    std::vector<std::vector<Seg>> boundary;          // per component: sides used by one patch
    std::vector<std::vector<Seg>> edges;             // per component: every side segment
    std::vector<std::vector<std::uint32_t>> nodes;   // per component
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

  explicit Plates(const Model& model) : model_(model) {
    build_plates();
    group_copies();
  }
  const std::vector<Plate>& all() const { return plates_; }
  // The copies of the plates: copies()[c] the plates that are one piece of one
  // mesh file placed to the same points, in increasing order, the copies numbered
  // in the order of their first plates.  A check tests a copy once, on its first
  // plate, for all of its plates: its time grows with the number of copies at one
  // place, not with the number of their pairs.
  const std::vector<std::vector<std::uint32_t>>& copies() const { return copies_; }
  // The copies whose boxes (grown by the tolerance) may meet a box, by number.
  const BoxGrid& copy_grid() const { return copy_grid_; }
  double magnitude() const { return magnitude_; }  // the largest coordinate of any plate

  const Topology& topo(const Plate& p) const {
    return topology_[static_cast<std::size_t>(model_.mesh_uses[p.use].mesh)];
  }
  V3 node(const Plate& p, std::uint32_t n) const { return model_.mesh_point(model_.mesh_uses[p.use], n); }

  std::string plate_name(const Plate& p) const;
  // Where a finding about a plate stands: its object, or its first patch.
  struct Place {
    Subject subject;
    std::uint32_t file, line;
  };
  Place plate_place(const Plate& p) const;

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
  double plate_distance(const Plate& p, V3 q, double within, V3* nearest = nullptr) const;
  double boundary_distance(const Plate& p, V3 q) const;

 private:
  void build_topology(const MeshFile& mf, Topology& t);

  void build_plates();
  void group_copies();
  std::uint64_t placed_hash(const Plate& p) const;
  bool same_placement(const Plate& a, const Plate& b) const;

  const Model& model_;
  std::vector<Topology> topology_;
  std::vector<Plate> plates_;
  std::vector<Box> boxes_;  // the patches of each plate where it stands
  std::vector<std::vector<std::uint32_t>> copies_;
  BoxGrid copy_grid_{1.0};
  double magnitude_ = 0;
};

// A check over a model and its plates: the plates' names and geometry at hand.
class PlateCheck : public CheckOf {
 public:
  using Plate = Plates::Plate;
  using Seg = Plates::Seg;
  using Topology = Plates::Topology;

 protected:
  PlateCheck(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out)
      : CheckOf(model, out),
        options_(options),
        plates_all_(plates),
        plates_(plates.all()),
        copies_(plates.copies()),
        copy_grid_(plates.copy_grid()),
        magnitude_(plates.magnitude()) {}

  const Topology& topo(const Plate& p) const { return plates_all_.topo(p); }
  V3 node(const Plate& p, std::uint32_t n) const { return plates_all_.node(p, n); }
  std::string plate_name(const Plate& p) const { return plates_all_.plate_name(p); }
  Plates::Place plate_place(const Plate& p) const { return plates_all_.plate_place(p); }
  template <typename F>
  void triangles_near(const Plate& plate, const Box& zone, F f) const {
    plates_all_.triangles_near(plate, zone, f);
  }
  double plate_distance(const Plate& p, V3 q, double within) const { return plates_all_.plate_distance(p, q, within); }
  double boundary_distance(const Plate& p, V3 q) const { return plates_all_.boundary_distance(p, q); }

  const CheckOptions& options_;
  const Plates& plates_all_;
  const std::vector<Plate>& plates_;
  const std::vector<std::vector<std::uint32_t>>& copies_;
  const BoxGrid& copy_grid_;
  BoxGrid::Seen seen_;  // this check's own queries of the shared grid
  const double magnitude_;
};

}  // namespace model::checking
