/*
 * Measures distances and crossings between points, segments and triangles, and indexes boxes and
 * segments so that a search can skip most distant ones. BoxGrid files a box under the cells it
 * spans, or in a list of large ones, and a query draws candidates from both. It compares boxes
 * only, so the exact test is left to the caller. SegmentTree is built once, in its constructor,
 * and then searched for the segment nearest a point.
 */
#include "geom.h"

namespace model {

V3 nearest_on_triangle(V3 p, V3 a, V3 b, V3 c) {
  // By the regions of the triangle's plane (corners, sides, inside).
  const V3 ab = b - a, ac = c - a, ap = p - a;
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const V3 bp = p - b;
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  // Up to a common factor, vc, vb and va are the weights of c, b and a at the projection of p; one
  // that is not positive puts the projection on or beyond the opposite side.
  const double vc = d1 * d4 - d3 * d2;
  // For a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 = 4, d3 = -12 and vc = -128, so
  // the result lies 4/16 along ab, at (1,0,0).
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + (d1 / (d1 - d3)) * ab;
  const V3 cp = p - c;
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + (d2 / (d2 - d6)) * ac;
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + ((d4 - d3) / ((d4 - d3) + (d5 - d6))) * (c - b);
  const double sum = va + vb + vc;
  if (!(sum > 0)) return a;  // a triangle without area
  const double v = vb / sum, w = vc / sum;
  return a + v * ab + w * ac;
}

double segments_distance(V3 a0, V3 a1, V3 b0, V3 b1, double* s_out, double* t_out) {
  const V3 d1 = a1 - a0, d2 = b1 - b0, r = a0 - b0;
  const double a = dot(d1, d1), e = dot(d2, d2), f = dot(d2, r);
  double s = 0, t = 0;
  if (s_out) *s_out = 0;
  if (t_out) *t_out = 0;
  if (a <= 0 && e <= 0) return dist(a0, b0);
  if (a <= 0) {
    t = std::clamp(f / e, 0.0, 1.0);
  } else {
    const double c = dot(d1, r);
    if (e <= 0) {
      s = std::clamp(-c / a, 0.0, 1.0);
    } else {
      const double b = dot(d1, d2), denom = a * e - b * b;
      // Parallel segments have no single nearest pair, so s starts at 0 and t is fitted to it.
      s = denom > 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
      t = (b * s + f) / e;
      // Once t is clamped, s must be found again for that end of the second segment. From
      // (0,0,0)-(4,0,0) to (1,1,0)-(1,3,0), t comes out as -0.5 and becomes 0, s is 4/16, and the
      // distance is 1.
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0, 1.0);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0, 1.0);
      }
    }
  }
  if (s_out) *s_out = s;
  if (t_out) *t_out = t;
  return dist(a0 + s * d1, b0 + t * d2);
}

bool segment_crosses_triangle(V3 p, V3 q, V3 a, V3 b, V3 c, double& t, V3& at) {
  const V3 n = cross(b - a, c - a);
  const double n_len = norm(n);
  const V3 d = q - p;
  const double d_len = norm(d);
  if (!(n_len > 0) || !(d_len > 0)) return false;
  const double dp = dot(n, p - a) / n_len, dq = dot(n, q - a) / n_len;  // signed heights
  // Both ends on one side, or the segment in the plane.
  if ((dp > 0 && dq > 0) || (dp < 0 && dq < 0)) return false;
  // Also catches both heights being zero, which would make the division below 0/0.
  if (std::fabs(dp - dq) <= 1e-12 * d_len) return false;
  // Heights 3 and -1 give t = 0.75. Both t and at are written before the inside test, so they mean
  // a crossing only when the result is true.
  t = dp / (dp - dq);
  at = p + t * d;
  // Inside the triangle: the point's barycentric weights are all non-negative.
  const V3 e0 = b - a, e1 = c - a, w = at - a;
  const double d00 = dot(e0, e0), d01 = dot(e0, e1), d11 = dot(e1, e1);
  const double d20 = dot(w, e0), d21 = dot(w, e1);
  const double den = d00 * d11 - d01 * d01;
  if (!(den > 0)) return false;
  const double v = (d11 * d20 - d01 * d21) / den, u = (d00 * d21 - d01 * d20) / den;
  return v >= 0 && u >= 0 && v + u <= 1;
}

// Rounds down, so -0.25 cells falls in cell -1, not 0. The limits keep the cast and the later cell
// counts within 64 bits; the negated comparisons send NaN to the lower one.
std::int64_t BoxGrid::cell_of(double v) const {
  const double k = std::floor(v / cell_);
  if (!(k > -4e15)) return static_cast<std::int64_t>(-4e15);
  if (!(k < 4e15)) return static_cast<std::int64_t>(4e15);
  return static_cast<std::int64_t>(k);
}

void BoxGrid::insert(std::uint32_t item, const Box& box) {
  if (box.empty()) return;
  const auto entry = static_cast<std::uint32_t>(items_.size());
  items_.push_back(item);
  boxes_.push_back(box);
  const std::int64_t x0 = cell_of(box.lo.x), x1 = cell_of(box.hi.x);
  const std::int64_t y0 = cell_of(box.lo.y), y1 = cell_of(box.hi.y);
  const std::int64_t z0 = cell_of(box.lo.z), z1 = cell_of(box.hi.z);
  const double cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) *
                       static_cast<double>(z1 - z0 + 1);
  // A box over 4 x 4 x 4 cells is still filed by cell, while one over 5 x 4 x 4 goes to large_,
  // which every query with a nonempty box goes through.
  if (cells > 64) {
    large_.push_back(entry);
    return;
  }
  for (std::int64_t x = x0; x <= x1; ++x)
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t z = z0; z <= z1; ++z) cells_[Key{x, y, z}].push_back(entry);
}

void BoxGrid::query(const Box& box, std::vector<std::uint32_t>& out, Seen& seen) const {
  out.clear();
  if (box.empty()) return;
  if (seen.marks.size() < items_.size()) seen.marks.resize(items_.size(), 0);
  // A new stamp makes all earlier marks stale without clearing them. When it wraps to 0, the marks
  // are reset, since old ones could otherwise match again.
  if (++seen.stamp == 0) {
    std::fill(seen.marks.begin(), seen.marks.end(), 0);
    seen.stamp = 1;
  }
  const std::uint32_t stamp = seen.stamp;
  std::uint32_t* marks = seen.marks.data();
  auto take = [&](std::uint32_t entry) {
    if (marks[entry] == stamp) return;
    marks[entry] = stamp;
    if (boxes_[entry].meets(box)) out.push_back(items_[entry]);
  };
  for (std::uint32_t entry : large_) take(entry);
  const std::int64_t x0 = cell_of(box.lo.x), x1 = cell_of(box.hi.x);
  const std::int64_t y0 = cell_of(box.lo.y), y1 = cell_of(box.hi.y);
  const std::int64_t z0 = cell_of(box.lo.z), z1 = cell_of(box.hi.z);
  const double cells = static_cast<double>(x1 - x0 + 1) * static_cast<double>(y1 - y0 + 1) *
                       static_cast<double>(z1 - z0 + 1);
  // With 100 occupied cells, a query over 10 x 10 x 10 cells exceeds 164, and testing each entry
  // is cheaper than looking up mostly empty cells.
  if (cells > static_cast<double>(cells_.size()) + 64) {
    for (std::uint32_t entry = 0; entry < items_.size(); ++entry) take(entry);
  } else {
    for (std::int64_t x = x0; x <= x1; ++x)
      for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t z = z0; z <= z1; ++z) {
          auto it = cells_.find(Key{x, y, z});
          if (it == cells_.end()) continue;
          for (std::uint32_t entry : it->second) take(entry);
        }
  }
  // Marks are kept per entry, so an item inserted with several boxes can still appear twice.
  // Ascending order also makes the result independent of the cell walk.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

SegmentTree::SegmentTree(std::vector<std::pair<V3, V3>> segments) : segments_(std::move(segments)) {
  order_.resize(segments_.size());
  for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  if (!order_.empty()) build(0, static_cast<std::uint32_t>(order_.size()));
}

std::uint32_t SegmentTree::build(std::uint32_t first, std::uint32_t count) {
  constexpr std::uint32_t LEAF = 8;
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(Node{});
  Box box;
  for (std::uint32_t k = first; k < first + count; ++k) {
    box.add(segments_[order_[k]].first);
    box.add(segments_[order_[k]].second);
  }
  // Nodes are reached by index because the recursive calls grow nodes_, which could leave a
  // reference dangling.
  nodes_[index].box = box;
  if (count <= LEAF) {
    nodes_[index].first = first;
    nodes_[index].count = count;
    return index;
  }
  // Split at the median of the segments' middles along the box's longest side.
  const V3 size = box.hi - box.lo;
  const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
  auto middle = [&](std::uint32_t i) {
    const V3 m = 0.5 * (segments_[i].first + segments_[i].second);
    return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
  };
  const std::uint32_t half = count / 2;
  const auto at = order_.begin() + first;
  // Equal middles are ordered by index, and splitting by count keeps both halves filled even when
  // all middles coincide: 9 segments give 4 and 5.
  std::nth_element(at, at + half, at + count, [&](std::uint32_t a, std::uint32_t b) {
    const double ma = middle(a), mb = middle(b);
    return ma < mb || (ma == mb && a < b);
  });
  const std::uint32_t left = build(first, half);
  const std::uint32_t right = build(first + half, count - half);
  nodes_[index].left = left;
  nodes_[index].right = right;
  return index;
}

double SegmentTree::nearest(V3 p, std::uint32_t& segment) const {
  double best = INF;
  std::uint32_t best_segment = 0xFFFFFFFFu;
  // With no segments the distance is INF and `segment` is left as the caller had it.
  if (nodes_.empty()) return best;
  std::vector<std::uint32_t> open{0};
  while (!open.empty()) {
    const Node& n = nodes_[open.back()];
    open.pop_back();
    // A box farther than the best yet holds nothing nearer (nor as near).
    if (box_distance(n.box, p) > best) continue;
    if (n.count > 0 || n.left == n.right) {
      for (std::uint32_t k = n.first; k < n.first + n.count; ++k) {
        const std::uint32_t i = order_[k];
        const double d = segment_distance(p, segments_[i].first, segments_[i].second);
        // Ties go to the lowest index, whatever order the tree is walked in; this is why a box
        // exactly as far as the best is still opened.
        if (d < best || (d == best && i < best_segment)) {
          best = d;
          best_segment = i;
        }
      }
      continue;
    }
    // The nearer child is looked into first.
    const bool left_first = box_distance(nodes_[n.left].box, p) <= box_distance(nodes_[n.right].box, p);
    // The last node pushed is popped first, so the farther child waits below, where a smaller best
    // may rule it out.
    open.push_back(left_first ? n.right : n.left);
    open.push_back(left_first ? n.left : n.right);
  }
  segment = best_segment;
  return best;
}

}  // namespace model
