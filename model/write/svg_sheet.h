// The parts of the picture of a model (svg.h): what every part draws on and from
// (the sheet), the layout of the views (svg_layout.cpp), the drawing of one view
// (svg_views.cpp), and the header, legend and findings around them (svg.cpp).
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "svg.h"
#include "text.h"

namespace model::picture {

inline constexpr double WIDTH = 1200;
inline constexpr int PALETTE_SIZE = 10;
inline const char* const PALETTE[PALETTE_SIZE] = {"#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                                                  "#17becf", "#7f7f7f", "#bcbd22", "#e377c2", "#393b79"};
inline const char* const RED = "#d40000";
inline constexpr std::size_t LEGEND_ROWS = 10;
inline constexpr std::size_t FINDING_ROWS = 10;
inline constexpr std::size_t TEXT_CHARS = 100;

// ---- text ---------------------------------------------------------------------

// A fixed-point number without trailing zeros ("12.5", "3", "-0.25"); "-0" is "0".
void put_fixed(std::string& out, double v, int decimals);
// The shortest text that reads back as the same double.
void put_exact(std::string& out, double v);
// A count of half pixels h as put_fixed writes h / 2 with one decimal ("61.5",
// "-61", "0"), and the centre x + 0.5 of pixel x so ("61.5", "-0.5"): from the
// integers, at a fraction of the cost.
void put_half_pixels(std::string& out, std::int64_t h);
void put_pixel_centre(std::string& out, std::int64_t x);
// Text for XML character data and attribute values: the markup characters as
// references, control characters and bytes that are no UTF-8 as U+FFFD, cut to
// at most `limit` characters (with "..." when cut).
std::string xml_text(std::string_view s, std::size_t limit = std::string::npos);
// "1 item", "2,500 items".
std::string plural(std::size_t n, const char* one, const char* many);
// A colour "#rrggbb" mixed with white.
std::string lighter(const char* hex, double white);

// ---- the parts in the legend -------------------------------------------------

// Parts of one type whose names differ only in their trailing digits (the copies
// of an array's elements) form one entry of the legend and share a colour.
struct Group {
  std::string type, stem, first, last;
  std::size_t parts = 0, patches = 0, wires = 0, feeds = 0, marked = 0;
  int colour = 0;
};

inline std::string_view stem_of(std::string_view name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  return name.substr(0, end);
}

// ---- views -------------------------------------------------------------------

struct ViewBox {
  double x, y, w, h;   // the view's box
  double top, bottom;  // bands for its label and for its scale bar and axes
};

struct Placed {
  const SvgView* view;
  ViewBox frame;
  double ax, ay, aw, ah;  // the drawing area
  double scale = 1, ox = 0, oy = 0;
  double sx(V3 p) const { return ox + scale * dot(p, view->right); }
  double sy(V3 p) const { return oy - scale * dot(p, view->up); }
  V3 toward() const { return cross(view->right, view->up); }
};

// Lagrange interpolation through n equally spaced points of [0, 1] at t.
inline V3 along(const std::vector<V3>& p, double t) {
  const std::size_t n = p.size();
  V3 sum{};
  for (std::size_t k = 0; k < n; ++k) {
    double w = 1;
    const double tk = static_cast<double>(k) / static_cast<double>(n - 1);
    for (std::size_t m = 0; m < n; ++m)
      if (m != k)
        w *= (t - static_cast<double>(m) / static_cast<double>(n - 1)) /
             (tk - static_cast<double>(m) / static_cast<double>(n - 1));
    sum = sum + w * p[k];
  }
  return sum;
}

struct Segment {
  std::int64_t a, b;
  bool operator==(const Segment& o) const { return a == o.a && b == o.b; }
};
// The segments (or points: b 0) a reduced view has drawn, each once: a table of
// open addressing, which grows to stay at most half full.  No key has an `a` of
// the smallest 64-bit value (every coordinate is clamped far from it).
class SegmentSet {
 public:
  explicit SegmentSet(std::size_t expected = 0) {
    std::size_t size = 1024;
    while (size < expected) size *= 2;
    slots_.assign(size, Segment{EMPTY, 0});
  }
  // Whether `s` is new (it is now in the set).
  bool insert(const Segment& s) { return insert(s, hash(s)); }
  // The same with its hash.
  bool insert(const Segment& s, std::size_t h) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    if (!place(slots_, s, h)) return false;
    ++count_;
    return true;
  }

  static std::size_t hash(const Segment& s) {
    std::uint64_t h = static_cast<std::uint64_t>(s.a) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(s.b);
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h);
  }

 private:
  static constexpr std::int64_t EMPTY = INT64_MIN;
  static bool place(std::vector<Segment>& slots, const Segment& s, std::size_t h) {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = h & mask;; k = (k + 1) & mask) {
      if (slots[k].a == EMPTY) {
        slots[k] = s;
        return true;
      }
      if (slots[k] == s) return false;
    }
  }
  void grow() {
    std::vector<Segment> wider(2 * slots_.size(), Segment{EMPTY, 0});
    for (const Segment& s : slots_)
      if (s.a != EMPTY) place(wider, s, hash(s));
    slots_.swap(wider);
  }
  std::vector<Segment> slots_;
  std::size_t count_ = 0;
};

// What the parts of the picture draw from, and the text they write.
struct Sheet {
  Sheet(const Model& m, const Scene& s, const std::vector<Finding>& f, const SvgOptions& o)
      : model(m), scene(s), findings(f), options(o) {}
  const Model& model;
  const Scene& scene;
  const std::vector<Finding>& findings;
  const SvgOptions& options;
  std::string out;
  std::string unit;  // the engineer's length unit, and its factor to metres
  double factor = 1;
  bool reduced = false;  // drawn at reduced detail
  double height = 0;
  std::vector<Group> groups;              // the legend's entries
  std::vector<std::uint32_t> group_of;    // per part
  std::vector<std::vector<V3>> outlines;  // per patch, at full detail
  std::vector<V3> normals;
  std::vector<Placed> views;

  void text(double x, double y, const std::string& s, const char* cls = nullptr, double size = 12,
            const char* extra = nullptr);
  void text_to(std::string& to, double x, double y, const std::string& s, const char* cls = nullptr,
               double size = 12, const char* extra = nullptr) const;
  std::string length_text(double metres) const { return num(metres / factor, 4); }
};

// Groups, outlines and the placed views.
void lay_out(Sheet& s);
// One view with its frame, items, rings, scale bar and axes, written to `out`
// (the views of one sheet may be drawn at the same time).
void draw_view(const Sheet& s, const Placed& v, std::string& out);

}  // namespace model::picture
