// The geometry core of the checks: 3-vectors in double, boxes, distances between
// points, segments and triangles, crossings of segments and triangles, and a grid
// of cells that finds the boxes near a box.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace model {

struct V3 {
  double x = 0, y = 0, z = 0;
};

inline constexpr double INF = std::numeric_limits<double>::infinity();

// A point of 32-bit coordinates, widened to double.
inline V3 widen(float x, float y, float z) {
  return {static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)};
}

inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double norm(V3 a) { return std::sqrt(dot(a, a)); }
inline double dist(V3 a, V3 b) { return norm(a - b); }
inline double max_abs(V3 a) { return std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)}); }

struct Box {
  V3 lo{INF, INF, INF};
  V3 hi{-INF, -INF, -INF};
  bool empty() const { return lo.x > hi.x; }
  void add(V3 p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
  void add(const Box& b) {
    if (b.empty()) return;
    add(b.lo);
    add(b.hi);
  }
  // The box of the points of both, as if b's points were added one by one (a
  // coordinate that is no number counts in neither).
  void join(const Box& b) {
    lo = {std::min(lo.x, b.lo.x), std::min(lo.y, b.lo.y), std::min(lo.z, b.lo.z)};
    hi = {std::max(hi.x, b.hi.x), std::max(hi.y, b.hi.y), std::max(hi.z, b.hi.z)};
  }
  Box grown(double d) const { return empty() ? *this : Box{lo - V3{d, d, d}, hi + V3{d, d, d}}; }
  bool meets(const Box& b) const {
    return !empty() && !b.empty() && lo.x <= b.hi.x && b.lo.x <= hi.x && lo.y <= b.hi.y && b.lo.y <= hi.y &&
           lo.z <= b.hi.z && b.lo.z <= hi.z;
  }
  double diagonal() const { return empty() ? 0.0 : dist(lo, hi); }
  V3 centre() const { return 0.5 * (lo + hi); }
};

inline double triangle_area(V3 a, V3 b, V3 c) { return 0.5 * norm(cross(b - a, c - a)); }

// The point of segment ab nearest to p.
inline V3 nearest_on_segment(V3 p, V3 a, V3 b) {
  const V3 d = b - a;
  const double l2 = dot(d, d);
  double t = l2 > 0 ? dot(p - a, d) / l2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return a + t * d;
}
inline double segment_distance(V3 p, V3 a, V3 b) { return dist(p, nearest_on_segment(p, a, b)); }

// The point of triangle abc nearest to p.
V3 nearest_on_triangle(V3 p, V3 a, V3 b, V3 c);

// The distance between two segments, and where along each (0 to 1) their nearest
// points lie.
double segments_distance(V3 a0, V3 a1, V3 b0, V3 b1, double* s_out = nullptr, double* t_out = nullptr);

// Where segment pq crosses the plane of triangle abc inside the triangle: the
// parameter t along pq (0 at p, 1 at q) and the point.  False when the segment
// lies (nearly) in the plane or misses the triangle.
bool segment_crosses_triangle(V3 p, V3 q, V3 a, V3 b, V3 c, double& t, V3& at);

// A grid of cubic cells over the boxes of items: which items' boxes may meet a box.
class BoxGrid {
 public:
  explicit BoxGrid(double cell) : cell_(cell > 0 && std::isfinite(cell) ? cell : 1.0) {}
  void insert(std::uint32_t item, const Box& box);
  // Which entries a query has met: each query of a grid that several threads
  // search at once has its own.
  struct Seen {
    std::vector<std::uint32_t> marks;
    std::uint32_t stamp = 0;
  };
  // The items whose boxes meet `box` (each once, in increasing order).
  void query(const Box& box, std::vector<std::uint32_t>& out, Seen& seen) const;

 private:
  struct Key {
    std::int64_t x, y, z;
    bool operator==(const Key& o) const { return x == o.x && y == o.y && z == o.z; }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const {
      return static_cast<std::size_t>(k.x * 73856093LL ^ k.y * 19349663LL ^ k.z * 83492791LL);
    }
  };
  std::int64_t cell_of(double v) const;
  double cell_;
  std::unordered_map<Key, std::vector<std::uint32_t>, Hash> cells_;
  std::vector<std::uint32_t> large_;  // entries of boxes over too many cells
  std::vector<Box> boxes_;            // per entry
  std::vector<std::uint32_t> items_;  // per entry
};

// The distance from p to a box (0 inside it).
inline double box_distance(const Box& b, V3 p) {
  const double dx = std::max({b.lo.x - p.x, 0.0, p.x - b.hi.x});
  const double dy = std::max({b.lo.y - p.y, 0.0, p.y - b.hi.y});
  const double dz = std::max({b.lo.z - p.z, 0.0, p.z - b.hi.z});
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Segments in a tree of boxes (each box split in two along its longest side),
// to find the segment nearest to a point however far it lies from them all.
class SegmentTree {
 public:
  explicit SegmentTree(std::vector<std::pair<V3, V3>> segments);
  // The distance from p to the nearest segment and that segment's place in the
  // list given (the first of those as near); INF when there is none.
  double nearest(V3 p, std::uint32_t& segment) const;

 private:
  struct Node {
    Box box;
    std::uint32_t first = 0, count = 0;  // its segments in order_ (a leaf: no children)
    std::uint32_t left = 0, right = 0;
  };
  std::uint32_t build(std::uint32_t first, std::uint32_t count);
  std::vector<std::pair<V3, V3>> segments_;
  std::vector<std::uint32_t> order_;
  std::vector<Node> nodes_;
};

}  // namespace model
