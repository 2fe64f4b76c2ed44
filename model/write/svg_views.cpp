#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>
#include <unordered_set>

#include "mesh.h"
#include "svg_sheet.h"
#include "tasks.h"

namespace model::picture {

namespace {

// The classes of a line of colour c ("c3"), and of a patch's face as well ("c3 f3"
// in front, "c3 b3" behind).
std::string line_class(int c) {
  std::string s = "c";
  s += std::to_string(c);
  return s;
}
std::string colour_classes(int c, bool front) {
  std::string s = line_class(c);
  s += front ? " f" : " b";
  s += std::to_string(c);
  return s;
}

// A line of a reduced view: its key (its ends and its class) and its ends in half pixels.
struct HalfLine {
  Segment key;
  std::int32_t ax, ay, bx, by;
  std::uint8_t cls;
};

class ViewPainter {
 public:
  ViewPainter(const Sheet& s, const Placed& v, std::string& out) : s_(s), v_(v), out_(out) {}
  void run() { view(v_); }

 private:
  // "x y z" of a direction of a view, each exact.
  void put_direction(const V3& d) {
    put_exact(out_, d.x);
    out_ += ' ';
    put_exact(out_, d.y);
    out_ += ' ';
    put_exact(out_, d.z);
  }

  void view(const Placed& v) {
    const ViewBox& f = v.frame;
    out_ += "<g id=\"" + std::string(v.view->id) + "\" class=\"view\" data-right=\"";
    put_direction(v.view->right);
    out_ += "\" data-up=\"";
    put_direction(v.view->up);
    out_ += "\" data-scale=\"";
    put_exact(out_, v.scale);
    out_ += "\" data-origin=\"";
    put_exact(out_, v.ox);
    out_ += ' ';
    put_exact(out_, v.oy);
    const bool large = &v == &s_.views.front();
    out_ += "\" stroke-width=\"";
    out_ += s_.reduced ? (large ? "1" : "0.8") : large ? "1.8" : "1.2";
    out_ += "\">\n";
    out_ += "<rect x=\"";
    put_fixed(out_, f.x, 2);
    out_ += "\" y=\"";
    put_fixed(out_, f.y, 2);
    out_ += "\" width=\"";
    put_fixed(out_, f.w, 2);
    out_ += "\" height=\"";
    put_fixed(out_, f.h, 2);
    out_ += "\" fill=\"none\" stroke=\"#bbbbbb\" stroke-width=\"1\"/>\n";
    s_.text_to(out_, f.x + 8, f.y + 15, v.view->label, nullptr, large ? 13 : 11);
    if (large && s_.reduced) s_.text_to(out_, f.x + 8, f.y + 32, xml_text(reduced_note()), "note", 12);
    if (s_.reduced)
      draw_reduced(v, large);
    else
      draw_full(v, large);
    rings(v, large);
    scale_bar(v, large);
    axes(v, large);
    out_ += "</g>\n";
  }

  std::string reduced_note() const {
    return "Reduced detail for " +
           plural(s_.scene.patches.size() + s_.scene.wire_segments + s_.scene.feeds.size(), "item", "items") +
           ": lines of one colour merged at half pixels, patches by their corners, one dot per pixel";
  }

  void point_pair(const Placed& v, V3 p, int decimals) {
    put_fixed(out_, v.sx(p), decimals);
    out_ += ' ';
    put_fixed(out_, v.sy(p), decimals);
  }

  // Whether a finding is about segment k of a wire: about the wire as a whole or
  // about one of the segment's ends.
  bool segment_marked(const SceneWire& w, std::uint32_t k) const {
    if (w.whole != Mark::None) return true;
    for (std::uint32_t i = w.marked_first; i < w.marked_first + w.marked_count; ++i) {
      const std::uint32_t p = s_.scene.marked_points[i];
      if (p == k || p == k + 1) return true;
    }
    return false;
  }

  // A red ring around every point a finding is about, each pixel once.
  void rings(const Placed& v, bool large) {
    if (s_.scene.rings.empty()) return;
    const double r = large ? 7 : 5;
    std::unordered_set<std::int64_t> seen;
    std::string d;
    for (const SceneRing& ring : s_.scene.rings) {
      const auto x = static_cast<std::int64_t>(std::llround(std::clamp(v.sx(ring.at), -1e6, 1e6)));
      const auto y = static_cast<std::int64_t>(std::llround(std::clamp(v.sy(ring.at), -1e6, 1e6)));
      if (!seen.insert(x * 4194304 + y).second) continue;
      d += 'M';
      put_fixed(d, static_cast<double>(x) - r, 0);
      d += ' ';
      put_fixed(d, static_cast<double>(y), 0);
      // Two half circles of radius r.
      const std::string radius = std::to_string(static_cast<int>(r)), across = std::to_string(static_cast<int>(2 * r));
      for (const char* sign : {"", "-"}) {
        d += 'a';
        d += radius;
        d += ' ';
        d += radius;
        d += " 0 1 0 ";
        d += sign;
        d += across;
        d += " 0";
      }
    }
    out_ += "<path class=\"ring\" d=\"" + d + "\"/>\n";
  }

  // Every patch and wire segment on its own, from the back to the front.
  void draw_full(const Placed& v, bool large) {
    struct Item {
      double depth;
      std::uint32_t kind;  // 0 patch, 1 wire segment
      std::uint32_t index, segment;
    };
    std::vector<Item> items;
    const V3 toward = v.toward();
    for (std::uint32_t i = 0; i < s_.scene.patches.size(); ++i) {
      double d = 0;
      for (const V3& p : s_.outlines[i]) d += dot(p, toward);
      items.push_back({d / static_cast<double>(s_.outlines[i].size()), 0, i, 0});
    }
    for (std::uint32_t i = 0; i < s_.scene.wires.size(); ++i) {
      const std::uint32_t n = wire_count(s_.model, s_.scene.wires[i]);
      for (std::uint32_t k = 0; k + 1 < n; ++k) {
        const V3 a = wire_point(s_.model, s_.scene.wires[i], k), b = wire_point(s_.model, s_.scene.wires[i], k + 1);
        items.push_back({0.5 * (dot(a, toward) + dot(b, toward)), 1, i, k});
      }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
    for (const Item& it : items) {
      if (it.kind == 0) {
        const ScenePatch& sp = s_.scene.patches[it.index];
        const bool front = dot(s_.normals[it.index], toward) >= 0;
        const int c = s_.groups[s_.group_of[sp.part]].colour;
        out_ += "<path class=\"p ";
        out_ += colour_classes(c, front);
        if (sp.mark != Mark::None) out_ += " m";
        out_ += "\" d=\"";
        const std::vector<V3>& o = s_.outlines[it.index];
        for (std::size_t k = 0; k < o.size(); ++k) {
          out_ += k == 0 ? "M" : "L";
          point_pair(v, o[k], 2);
        }
        out_ += "Z\"/>\n";
      } else {
        // A segment with a finding: a wide red line under its line of its part's colour.
        const SceneWire& w = s_.scene.wires[it.index];
        const bool marked = segment_marked(w, it.segment);
        for (int pass = marked ? 0 : 1; pass < 2; ++pass) {
          out_ += "<path class=\"w ";
          out_ += pass == 0 ? std::string("mw") : line_class(s_.groups[s_.group_of[w.part]].colour);
          out_ += "\" d=\"M";
          point_pair(v, wire_point(s_.model, w, it.segment), 2);
          out_ += "L";
          point_pair(v, wire_point(s_.model, w, it.segment + 1), 2);
          out_ += "\"/>\n";
        }
      }
    }
    const double r = large ? 3.5 : 2.5;
    for (const SceneFeed& s : s_.scene.feeds) {
      const V3 p = feed_point(s_.model, s);
      out_ += "<circle class=\"";
      out_ += s.mark != Mark::None ? "dm" : "d";
      out_ += "\" cx=\"";
      put_fixed(out_, v.sx(p), 2);
      out_ += "\" cy=\"";
      put_fixed(out_, v.sy(p), 2);
      out_ += "\" r=\"";
      put_fixed(out_, r, 1);
      out_ += "\"/>\n";
    }
  }

  // The lines of one colour as one path at half-pixel positions, each line once;
  // the patches by their corners; the feed points one dot per pixel.
  void draw_reduced(const Placed& v, bool large) {
    reduced_patches(v);
    // On threads in the large view and the first small one (the top view, where
    // the lines of a flat array stand apart most); the other two are drawn
    // meanwhile.  There the dots are made beside the lines, and follow them.
    const bool on_threads = &v - &s_.views.front() < 2;
    if (!on_threads || s_.scene.wire_segments + s_.scene.feeds.size() < s_.options.parallel_from) {
      reduced_wires(v, on_threads);
      reduced_feeds(v, large);
      return;
    }
    std::string dots;
    ViewPainter beside(s_, v, dots);
    run_tasks({[&] { reduced_wires(v, true); }, [&] { beside.reduced_feeds(v, large); }}, true);
    out_ += dots;
  }

  static std::int64_t half(double x) { return static_cast<std::int64_t>(std::llround(std::clamp(x, -1e6, 1e6) * 2)); }
  static void put_half(std::string& s, std::int64_t h) { put_half_pixels(s, h); }

  // Patches: per colour, back faces, front faces; marked ones apart.
  void reduced_patches(const Placed& v) {
    const V3 toward = v.toward();
    // Per colour, back and front, then the same with findings (a red edge).
    const std::size_t classes = 4 * PALETTE_SIZE;
    std::vector<std::string> paths(classes);
    std::unordered_set<std::string> seen;
    std::string key;
    for (const ScenePatch& sp : s_.scene.patches) {
      const int kind = patch_kind(s_.model, sp);
      const std::vector<int>& corners = patch_corners(kind);
      V3 c[4];
      for (std::size_t k = 0; k < corners.size(); ++k) c[k] = patch_node(s_.model, sp, corners[k]);
      V3 n{};
      for (std::size_t k = 0; k < corners.size(); ++k) n = n + cross(c[k], c[(k + 1) % corners.size()]);
      const bool front = dot(n, toward) >= 0;
      key.clear();
      std::int64_t hx[4], hy[4];
      for (std::size_t k = 0; k < corners.size(); ++k) {
        hx[k] = half(v.sx(c[k]));
        hy[k] = half(v.sy(c[k]));
        key.append(reinterpret_cast<const char*>(&hx[k]), sizeof hx[k]);
        key.append(reinterpret_cast<const char*>(&hy[k]), sizeof hy[k]);
      }
      const std::size_t cls = (sp.mark != Mark::None ? 2 * PALETTE_SIZE : 0) +
                              2 * static_cast<std::size_t>(s_.groups[s_.group_of[sp.part]].colour) + (front ? 1 : 0);
      key += static_cast<char>(cls);
      if (!seen.insert(key).second) continue;
      std::string& d = paths[cls];
      for (std::size_t k = 0; k < corners.size(); ++k) {
        d += k == 0 ? "M" : "L";
        put_half(d, hx[k]);
        d += ' ';
        put_half(d, hy[k]);
      }
      d += 'Z';
    }
    for (std::size_t cls = 0; cls < classes; ++cls) {
      if (paths[cls].empty()) continue;
      const bool front = cls % 2 == 1;
      const std::size_t c = cls / 2 % PALETTE_SIZE;
      out_ += "<path class=\"p ";
      out_ += colour_classes(static_cast<int>(c), front);
      if (cls >= 2 * PALETTE_SIZE) out_ += " m";
      out_ += "\" d=\"" + paths[cls] + "\"/>\n";
    }
  }

  // The lines of the wires [from, to) in half pixels: each segment in its
  // colour's class, and again in the red class when a finding is about it (else
  // again in its colour's, the same line).
  void half_lines(const Placed& v, std::size_t from, std::size_t to, std::vector<HalfLine>& lines) const {
    for (std::size_t i = from; i < to; ++i) {
      const SceneWire& w = s_.scene.wires[i];
      const std::uint32_t n = wire_count(s_.model, w);
      const std::size_t colour = static_cast<std::size_t>(s_.groups[s_.group_of[w.part]].colour);
      // Each point once: the end of one segment is the start of the next.
      std::int64_t bx = 0, by = 0;
      for (std::uint32_t k = 0; k < n; ++k) {
        std::int64_t ax = bx, ay = by;
        const V3 b = wire_point(s_.model, w, k);
        bx = half(v.sx(b));
        by = half(v.sy(b));
        if (k == 0) continue;
        std::int64_t ex = bx, ey = by;
        if (std::tie(ex, ey) < std::tie(ax, ay)) {
          std::swap(ax, ex);
          std::swap(ay, ey);
        }
        const std::uint32_t segment = k - 1;
        for (const std::size_t cls : {colour, segment_marked(w, segment) ? PALETTE_SIZE : colour}) {
          const Segment s{((ax * 4194304 + ay) * 16) + static_cast<std::int64_t>(cls), ex * 4194304 + ey};
          lines.push_back({s, static_cast<std::int32_t>(ax), static_cast<std::int32_t>(ay), static_cast<std::int32_t>(ex),
                           static_cast<std::int32_t>(ey), static_cast<std::uint8_t>(cls)});
        }
      }
    }
  }

  // Wires: per colour; the marked ones also in one wide red path under them.
  // Each line is drawn where it is first met.  On threads, for a large model:
  // the lines of runs of the wires found, each line's first
  // meeting found by a thread for each share of the lines' hashes, and the text
  // of each run's lines made, at the same time; each class's path is then the
  // runs' texts in their order.
  void reduced_wires(const Placed& v, bool on_threads) {
    if (!on_threads || s_.scene.wire_segments < s_.options.parallel_from) return reduced_wires_here(v);
    constexpr bool at_once = true;
    const std::size_t runs = 4, wires = s_.scene.wires.size();
    std::vector<std::vector<HalfLine>> lines(runs);
    std::vector<std::vector<std::uint8_t>> first(runs);
    std::vector<std::function<void()>> tasks;
    for (std::size_t r = 0; r < runs; ++r)
      tasks.emplace_back([&, r] {
        lines[r].reserve(2 * s_.scene.wire_segments / runs + 16);
        half_lines(v, wires * r / runs, wires * (r + 1) / runs, lines[r]);
        first[r].assign(lines[r].size(), 0);
      });
    run_tasks(tasks, at_once);
    tasks.clear();
    for (std::size_t share = 0; share < runs; ++share)
      tasks.emplace_back([&, share] {
        SegmentSet seen(s_.scene.wire_segments / 4 / runs);
        for (std::size_t r = 0; r < runs; ++r)
          for (std::size_t i = 0; i < lines[r].size(); ++i) {
            const std::size_t h = SegmentSet::hash(lines[r][i].key);
            if ((h >> 32) % runs == share && seen.insert(lines[r][i].key, h)) first[r][i] = 1;
          }
      });
    run_tasks(tasks, at_once);
    std::vector<std::vector<std::string>> texts(runs, std::vector<std::string>(PALETTE_SIZE + 1));
    tasks.clear();
    for (std::size_t r = 0; r < runs; ++r)
      tasks.emplace_back([&, r] {
        for (std::size_t i = 0; i < lines[r].size(); ++i)
          if (first[r][i]) put_line(texts[r][lines[r][i].cls], lines[r][i]);
      });
    run_tasks(tasks, at_once);
    // The red one first, under the others.
    for (std::size_t k = 0; k <= PALETTE_SIZE; ++k) {
      const std::size_t cls = (k + PALETTE_SIZE) % (PALETTE_SIZE + 1);
      std::size_t size = 0;
      for (std::size_t r = 0; r < runs; ++r) size += texts[r][cls].size();
      if (size == 0) continue;
      out_ += "<path class=\"w ";
      out_ += cls == PALETTE_SIZE ? std::string("mw") : line_class(static_cast<int>(cls));
      out_ += "\" d=\"";
      for (std::size_t r = 0; r < runs; ++r) out_ += texts[r][cls];
      out_ += "\"/>\n";
    }
  }

  // The same on this thread alone, each line as it is met.
  void reduced_wires_here(const Placed& v) {
    std::vector<std::string> paths(PALETTE_SIZE + 1);
    SegmentSet seen(s_.scene.wire_segments / 4);
    std::vector<HalfLine> lines;
    for (std::size_t i = 0; i < s_.scene.wires.size(); ++i) {
      lines.clear();
      half_lines(v, i, i + 1, lines);
      for (const HalfLine& l : lines)
        if (seen.insert(l.key)) put_line(paths[l.cls], l);
    }
    // The red one first, under the others.
    for (std::size_t k = 0; k <= PALETTE_SIZE; ++k) {
      const std::size_t cls = (k + PALETTE_SIZE) % (PALETTE_SIZE + 1);
      if (paths[cls].empty()) continue;
      out_ += "<path class=\"w ";
      out_ += cls == PALETTE_SIZE ? std::string("mw") : line_class(static_cast<int>(cls));
      out_ += "\" d=\"" + paths[cls] + "\"/>\n";
    }
  }

  static void put_line(std::string& d, const HalfLine& l) {
    d += 'M';
    put_half(d, l.ax);
    d += ' ';
    put_half(d, l.ay);
    d += 'L';
    put_half(d, l.bx);
    d += ' ';
    put_half(d, l.by);
  }

  // Feed points: a round dot on the centre of each pixel that holds one.
  void reduced_feeds(const Placed& v, bool large) {
    std::string paths[2];
    SegmentSet seen(s_.scene.feeds.size() / 4);
    for (const SceneFeed& s : s_.scene.feeds) {
      const V3 p = feed_point(s_.model, s);
      const auto x = static_cast<std::int64_t>(std::floor(std::clamp(v.sx(p), -1e6, 1e6)));
      const auto y = static_cast<std::int64_t>(std::floor(std::clamp(v.sy(p), -1e6, 1e6)));
      // Every dot black; one with a finding on a wider red dot as well.
      for (int cls = 0; cls < (s.mark != Mark::None ? 2 : 1); ++cls) {
        if (!seen.insert(Segment{((x * 4194304) + y) * 2 + cls, 0})) continue;
        std::string& d = paths[cls];
        d += 'M';
        put_pixel_centre(d, x);
        d += ' ';
        put_pixel_centre(d, y);
        d += "h0";
      }
    }
    for (const int cls : {1, 0}) {
      if (paths[cls].empty()) continue;
      out_ += "<path class=\"";
      out_ += cls ? "dotsm" : "dots";
      out_ += "\" stroke-width=\"";
      out_ += cls ? (large ? "4.5" : "3.8") : large ? "2.5" : "1.8";
      out_ += "\" d=\"" + paths[cls] + "\"/>\n";
    }
  }

  // A bar of a round length in the engineer's unit (true length in the plane of
  // the picture).
  void scale_bar(const Placed& v, bool large) {
    const double metres_per_pixel = 1 / v.scale;
    const double want = 0.22 * v.aw * metres_per_pixel / s_.factor;  // in the unit
    if (!(want > 0) || !std::isfinite(want)) return;
    const double base = std::pow(10.0, std::floor(std::log10(want)));
    double nice = base;
    for (double m : {5.0, 2.0, 1.0})
      if (m * base <= want * (1 + 1e-9)) {
        nice = m * base;
        break;
      }
    const double px = nice * s_.factor * v.scale;
    const double x0 = v.frame.x + 12, y0 = v.frame.y + v.frame.h - (large ? 16 : 12);
    out_ += "<path fill=\"none\" stroke=\"#222222\" stroke-width=\"1.5\" d=\"M";
    put_fixed(out_, x0, 2);
    out_ += ' ';
    put_fixed(out_, y0 - 4, 2);
    out_ += 'v';
    out_ += '4';
    out_ += 'h';
    put_fixed(out_, px, 2);
    out_ += "v-4\"/>\n";
    s_.text_to(out_, x0 + px + 6, y0, xml_text(num(nice, 6) + " " + s_.unit), nullptr, large ? 12 : 10);
  }

  void axes(const Placed& v, bool large) {
    const double len = large ? 20 : 12;
    const double cx = v.frame.x + v.frame.w - (large ? 40 : 30), cy = v.frame.y + v.frame.h - v.frame.bottom / 2;
    static const char* const names[3] = {"x", "y", "z"};
    const V3 dirs[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
      const double dx = dot(dirs[k], v.view->right), dy = -dot(dirs[k], v.view->up);
      if (std::hypot(dx, dy) < 0.1) continue;  // along the line of sight
      out_ += "<path fill=\"none\" stroke=\"#222222\" stroke-width=\"1\" d=\"M";
      put_fixed(out_, cx, 2);
      out_ += ' ';
      put_fixed(out_, cy, 2);
      out_ += 'l';
      put_fixed(out_, dx * len, 2);
      out_ += ' ';
      put_fixed(out_, dy * len, 2);
      out_ += "\"/>\n";
      s_.text_to(out_, cx + dx * (len + 6) - 3, cy + dy * (len + 6) + 4, names[k], nullptr, 10);
    }
  }

  const Sheet& s_;
  const Placed& v_;
  std::string& out_;
};

}  // namespace

void draw_view(const Sheet& s, const Placed& v, std::string& out) { ViewPainter(s, v, out).run(); }

}  // namespace model::picture
