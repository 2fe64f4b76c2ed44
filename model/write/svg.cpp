#include "svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
#include <unordered_set>

#include "checks.h"
#include "mesh.h"
#include "text.h"

namespace model {

namespace {

constexpr double WIDTH = 1200;
constexpr int PALETTE_SIZE = 10;
const char* const PALETTE[PALETTE_SIZE] = {"#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
                                           "#17becf", "#7f7f7f", "#bcbd22", "#e377c2", "#393b79"};
const char* const RED = "#d40000";
constexpr std::size_t LEGEND_ROWS = 10;
constexpr std::size_t FINDING_ROWS = 10;
constexpr std::size_t TEXT_CHARS = 100;

// ---- text ------------------------------------------------------------------

// A fixed-point number without trailing zeros ("12.5", "3", "-0.25"); "-0" is "0".
void put_fixed(std::string& out, double v, int decimals) {
  char buf[400];
  if (!std::isfinite(v)) v = 0;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    out += '0';
    return;
  }
  char* end = r.ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  std::string_view t(buf, static_cast<std::size_t>(end - buf));
  out += t == "-0" ? "0" : t;
}

// The shortest text that reads back as the same double.
void put_exact(std::string& out, double v) {
  char buf[64];
  if (!std::isfinite(v)) v = 0;
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Text for XML character data and attribute values: the markup characters as
// references, control characters and bytes that are no UTF-8 as U+FFFD, cut to
// at most `limit` characters (with "..." when cut).
std::string xml_text(std::string_view s, std::size_t limit = std::string::npos) {
  std::string out;
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (chars == limit) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    ++chars;
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
          if (c < 0x20 || c == 0x7f)
            out += "\xEF\xBF\xBD";
          else
            out += static_cast<char>(c);
      }
      continue;
    }
    // A multi-byte sequence: its length from the lead byte, then its continuation
    // bytes, no overlong form, no surrogate, nothing above U+10FFFF.
    int n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool ok = n > 0 && i + static_cast<std::size_t>(n) <= s.size();
    for (int k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
    if (ok && n >= 3) {
      const auto c1 = static_cast<unsigned char>(s[i + 1]);
      if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
        ok = false;
    }
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s.substr(i, static_cast<std::size_t>(n)));
    i += static_cast<std::size_t>(n);
  }
  return out;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  const std::string digits = std::to_string(n);
  // Thousands apart, for the large counts of arrays.
  std::string s;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) s.push_back(',');
    s.push_back(digits[k]);
  }
  s.push_back(' ');
  s.append(n == 1 ? one : many);
  return s;
}

std::string lighter(const char* hex, double white) {
  auto part = [&](int k) {
    const int v = std::stoi(std::string(hex + 1 + 2 * k, 2), nullptr, 16);
    return static_cast<int>(std::lround(v + (255 - v) * white));
  };
  static const char* const digits = "0123456789abcdef";
  std::string s = "#";
  for (int k = 0; k < 3; ++k) {
    const int v = part(k);
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

// ---- the parts in the legend -------------------------------------------------

// Parts of one type whose names differ only in their trailing digits (the copies
// of an array's elements) form one entry of the legend and share a colour.
struct Group {
  std::string type, stem, first, last;
  std::size_t parts = 0, patches = 0, wires = 0, feeds = 0, marked = 0;
  int colour = 0;
};

std::string stem_of(const std::string& name) {
  std::size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  return name.substr(0, end);
}

// ---- views -------------------------------------------------------------------

struct ViewBox {
  double x, y, w, h;  // the view's box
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
V3 along(const std::vector<V3>& p, double t) {
  const std::size_t n = p.size();
  V3 sum{};
  for (std::size_t k = 0; k < n; ++k) {
    double w = 1;
    const double tk = static_cast<double>(k) / static_cast<double>(n - 1);
    for (std::size_t m = 0; m < n; ++m)
      if (m != k) w *= (t - static_cast<double>(m) / static_cast<double>(n - 1)) / (tk - static_cast<double>(m) / static_cast<double>(n - 1));
    sum = sum + w * p[k];
  }
  return sum;
}

struct Segment {
  std::int64_t a, b;
  bool operator==(const Segment& o) const { return a == o.a && b == o.b; }
};
struct SegmentHash {
  std::size_t operator()(const Segment& s) const {
    return std::hash<std::int64_t>()(s.a * 1000003 + s.b);
  }
};

class Picture {
 public:
  Picture(const Model& model, const Scene& scene, const std::vector<Finding>& findings, const SvgOptions& options)
      : model_(model), scene_(scene), findings_(findings), options_(options) {}

  std::string draw() {
    unit_ = engineer_unit(model_);
    factor_ = static_cast<double>(length_factor(unit_));
    if (!(factor_ > 0)) factor_ = 1;
    const std::size_t items = scene_.patches.size() + scene_.wire_segments + scene_.feeds.size();
    reduced_ = items > options_.full_detail_limit;
    make_groups();
    if (!reduced_) make_outlines();
    place_views();

    const std::size_t legend_rows = std::min(groups_.size(), LEGEND_ROWS) + (groups_.size() > LEGEND_ROWS ? 1 : 0);
    finding_lines();
    const std::size_t finding_rows = finding_text_.size();
    height_ = 700 + 24 + 16 * static_cast<double>(std::max<std::size_t>({legend_rows, finding_rows, 1})) + 12;

    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out_ += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    put_fixed(out_, WIDTH, 0);
    out_ += "\" height=\"";
    put_fixed(out_, height_, 0);
    out_ += "\" viewBox=\"0 0 ";
    put_fixed(out_, WIDTH, 0);
    out_ += ' ';
    put_fixed(out_, height_, 0);
    out_ += "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
    out_ += "<title>" + xml_text("tmomview: " + options_.title, 200) + "</title>\n";
    style();
    out_ += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    header();
    for (const Placed& v : views_) view(v);
    legend();
    findings();
    out_ += "</svg>\n";
    return std::move(out_);
  }

 private:
  // ---- set-up ----------------------------------------------------------------

  void make_groups() {
    group_of_.resize(scene_.parts.size());
    for (std::size_t p = 0; p < scene_.parts.size(); ++p) {
      const ScenePart& part = scene_.parts[p];
      const std::string stem = stem_of(part.name);
      // The parts of one group follow each other in the scene (meshes, wires,
      // generators in the order of the files), so the last group is the one to
      // try first.
      std::size_t g = groups_.size();
      if (!groups_.empty() && groups_.back().type == part.type && groups_.back().stem == stem) {
        g = groups_.size() - 1;
      } else {
        for (std::size_t k = 0; k < groups_.size(); ++k)
          if (groups_[k].type == part.type && groups_[k].stem == stem) g = k;
      }
      if (g == groups_.size()) {
        Group group;
        group.type = part.type;
        group.stem = stem;
        group.first = part.name;
        group.colour = static_cast<int>(groups_.size() % PALETTE_SIZE);
        groups_.push_back(std::move(group));
      }
      Group& group = groups_[g];
      group.last = part.name;
      ++group.parts;
      group.patches += part.patches;
      group.wires += part.wires;
      group.feeds += part.feeds;
      group_of_[p] = static_cast<std::uint32_t>(g);
    }
    for (const ScenePatch& p : scene_.patches)
      if (p.mark != Mark::None) ++groups_[group_of_[p.part]].marked;
    for (const SceneWire& w : scene_.wires)
      if (w.mark != Mark::None) ++groups_[group_of_[w.part]].marked;
    for (const SceneFeed& f : scene_.feeds)
      if (f.mark != Mark::None) ++groups_[group_of_[f.part]].marked;
  }

  // The outline of each patch through the nodes along its sides (the sides of
  // curved patches followed between their nodes), and its normal.
  void make_outlines() {
    outlines_.resize(scene_.patches.size());
    normals_.resize(scene_.patches.size());
    for (std::size_t i = 0; i < scene_.patches.size(); ++i) {
      const ScenePatch& sp = scene_.patches[i];
      const int kind = patch_kind(model_, sp);
      std::vector<V3>& o = outlines_[i];
      for (const std::vector<int>& side : patch_sides(kind)) {
        std::vector<V3> p;
        for (int k : side) p.push_back(patch_node(model_, sp, k));
        const std::size_t steps = p.size() >= 3 ? 3 * (p.size() - 1) : 1;
        for (std::size_t s = 0; s < steps; ++s)
          o.push_back(s == 0 ? p.front() : p.size() >= 3 ? along(p, static_cast<double>(s) / static_cast<double>(steps)) : p.back());
      }
      V3 n{};
      for (std::size_t k = 0; k < o.size(); ++k) n = n + cross(o[k], o[(k + 1) % o.size()]);
      normals_[i] = n;
    }
  }

  template <class F>
  void each_point(F&& f) const {
    for (const MeshUse& use : model_.mesh_uses) {
      if (use.mesh < 0) continue;
      const std::size_t n = model_.meshes[static_cast<std::size_t>(use.mesh)].mesh.nodes.size();
      for (std::size_t k = 0; k < n; ++k) f(finite_point(&model_.mesh_points[3 * (use.placed_first + k)]));
    }
    for (const SceneWire& w : scene_.wires)
      if (w.use < 0)
        for (std::uint32_t k = 0; k < wire_count(model_, w); ++k) f(wire_point(model_, w, k));
    for (const SceneFeed& s : scene_.feeds) f(feed_point(model_, s));
  }

  void place_views() {
    const std::vector<SvgView>& views = svg_views();
    const ViewBox frames[4] = {{8, 64, 784, 624, 40, 40},
                             {800, 64, 392, 200, 20, 30},
                             {800, 276, 392, 200, 20, 30},
                             {800, 488, 392, 200, 20, 30}};
    double lo[4][2], hi[4][2];
    for (int v = 0; v < 4; ++v) lo[v][0] = lo[v][1] = INF, hi[v][0] = hi[v][1] = -INF;
    each_point([&](V3 p) {
      for (int v = 0; v < 4; ++v) {
        const double a = dot(p, views[static_cast<std::size_t>(v)].right), b = dot(p, views[static_cast<std::size_t>(v)].up);
        lo[v][0] = std::min(lo[v][0], a), hi[v][0] = std::max(hi[v][0], a);
        lo[v][1] = std::min(lo[v][1], b), hi[v][1] = std::max(hi[v][1], b);
      }
    });
    double fit[4];
    for (int v = 0; v < 4; ++v) {
      Placed p;
      p.view = &views[static_cast<std::size_t>(v)];
      p.frame = frames[v];
      const double margin = 12;
      p.ax = p.frame.x + margin;
      p.aw = p.frame.w - 2 * margin;
      p.ay = p.frame.y + p.frame.top;
      p.ah = p.frame.h - p.frame.top - p.frame.bottom;
      if (!(lo[v][0] <= hi[v][0])) lo[v][0] = hi[v][0] = lo[v][1] = hi[v][1] = 0;  // nothing to draw
      const double er = hi[v][0] - lo[v][0], eu = hi[v][1] - lo[v][1];
      const double none = std::numeric_limits<double>::infinity();
      const double sr = er > 0 ? p.aw / er : none, su = eu > 0 ? p.ah / eu : none;
      fit[v] = std::min(sr, su);
      views_.push_back(p);
    }
    // The small views share one scale; a model that is one point fills a tenth
    // of a metre.
    auto finite_or = [](double s, double area) { return std::isfinite(s) ? s : area / 0.1; };
    views_[0].scale = finite_or(fit[0], std::min(views_[0].aw, views_[0].ah));
    const double small = std::min({fit[1], fit[2], fit[3]});
    for (int v = 1; v < 4; ++v) views_[static_cast<std::size_t>(v)].scale = finite_or(small, std::min(views_[1].aw, views_[1].ah));
    for (int v = 0; v < 4; ++v) {
      Placed& p = views_[static_cast<std::size_t>(v)];
      p.ox = p.ax + p.aw / 2 - p.scale * (lo[v][0] + hi[v][0]) / 2;
      p.oy = p.ay + p.ah / 2 + p.scale * (lo[v][1] + hi[v][1]) / 2;
    }
  }

  // ---- the file's parts ------------------------------------------------------

  void style() {
    out_ += "<style>\n";
    out_ += ".p{stroke-width:0.5;stroke-linejoin:round}\n";
    out_ += ".w{fill:none;stroke-linecap:round;stroke-linejoin:round}\n";
    out_ += ".d{fill:#000000;stroke:#ffffff;stroke-width:1}\n";
    out_ += ".dm{fill:" + std::string(RED) + ";stroke:#ffffff;stroke-width:1}\n";
    out_ += ".dots{fill:none;stroke:#000000;stroke-linecap:round}\n";
    out_ += ".dotsm{fill:none;stroke:" + std::string(RED) + ";stroke-linecap:round}\n";
    for (int c = 0; c < PALETTE_SIZE; ++c) {
      const std::string k = std::to_string(c);
      out_ += ".c" + k + "{stroke:" + PALETTE[c] + "}.f" + k + "{fill:" + lighter(PALETTE[c], 0.72) + "}.b" + k +
              "{fill:" + lighter(PALETTE[c], 0.9) + "}\n";
    }
    out_ += ".m{stroke:" + std::string(RED) + ";stroke-width:1.2}.mf{fill:#ffc8c8}.mb{fill:#ffe6e6}\n";
    out_ += ".mw{stroke:" + std::string(RED) + ";stroke-width:2.6}\n";
    out_ += ".ring{fill:none;stroke:" + std::string(RED) + ";stroke-width:1.5}\n";
    out_ += "text{fill:#222222}.small{font-size:11px}.note{fill:#a04000;font-size:12px}.red{fill:" +
            std::string(RED) + "}\n";
    out_ += "</style>\n";
  }

  void text(double x, double y, const std::string& s, const char* cls = nullptr, double size = 12,
            const char* extra = nullptr) {
    out_ += "<text x=\"";
    put_fixed(out_, x, 2);
    out_ += "\" y=\"";
    put_fixed(out_, y, 2);
    out_ += "\" font-size=\"";
    put_fixed(out_, size, 1);
    out_ += "\"";
    if (cls) out_ += std::string(" class=\"") + cls + "\"";
    if (extra) out_ += std::string(" ") + extra;
    out_ += ">" + s + "</text>\n";
  }

  std::string length_text(double metres) const { return num(metres / factor_, 4); }

  void header() {
    text(16, 26, xml_text("tmomview: " + options_.title, 150), nullptr, 18, "font-weight=\"bold\"");
    const Box& b = scene_.box;
    std::string info;
    if (b.empty()) {
      info = "nothing to draw";
    } else {
      info = "box " + length_text(b.hi.x - b.lo.x) + " \xC3\x97 " + length_text(b.hi.y - b.lo.y) + " \xC3\x97 " +
             length_text(b.hi.z - b.lo.z) + " " + unit_ + " (x \xC3\x97 y \xC3\x97 z)";
    }
    info += " \xC2\xB7 " + plural(scene_.patches.size(), "patch", "patches") + " \xC2\xB7 " +
            plural(scene_.wires.size(), "wire", "wires") + " (" + plural(scene_.wire_segments, "segment", "segments") +
            ") \xC2\xB7 " + plural(scene_.feeds.size(), "feed point", "feed points") + " \xC2\xB7 lengths in " + unit_;
    text(16, 48, xml_text(info), nullptr, 12);
  }

  void view(const Placed& v) {
    const ViewBox& f = v.frame;
    out_ += "<g id=\"" + std::string(v.view->id) + "\" class=\"view\" data-right=\"";
    put_exact(out_, v.view->right.x);
    out_ += ' ';
    put_exact(out_, v.view->right.y);
    out_ += ' ';
    put_exact(out_, v.view->right.z);
    out_ += "\" data-up=\"";
    put_exact(out_, v.view->up.x);
    out_ += ' ';
    put_exact(out_, v.view->up.y);
    out_ += ' ';
    put_exact(out_, v.view->up.z);
    out_ += "\" data-scale=\"";
    put_exact(out_, v.scale);
    out_ += "\" data-origin=\"";
    put_exact(out_, v.ox);
    out_ += ' ';
    put_exact(out_, v.oy);
    const bool large = v.view == &svg_views()[0];
    out_ += "\" stroke-width=\"";
    out_ += reduced_ ? (large ? "1" : "0.8") : large ? "1.8" : "1.2";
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
    text(f.x + 8, f.y + 15, v.view->label, nullptr, large ? 13 : 11);
    if (large && reduced_) text(f.x + 8, f.y + 32, xml_text(reduced_note()), "note", 12);
    if (reduced_)
      draw_reduced(v, large);
    else
      draw_full(v, large);
    rings(v, large);
    scale_bar(v, large);
    axes(v, large);
    out_ += "</g>\n";
  }

  std::string reduced_note() const {
    return "Reduced detail for " + plural(scene_.patches.size() + scene_.wire_segments + scene_.feeds.size(), "item", "items") +
           ": lines of one colour merged at half pixels, patches by their corners, one dot per pixel";
  }

  void point_pair(const Placed& v, V3 p, int decimals) {
    put_fixed(out_, v.sx(p), decimals);
    out_ += ' ';
    put_fixed(out_, v.sy(p), decimals);
  }

  // Whether a finding is about segment k of a wire: about the wire as a whole or
  // about one of the segment's ends.
  static bool segment_marked(const SceneWire& w, std::uint32_t k) {
    if (w.whole != Mark::None) return true;
    for (std::uint32_t p : w.marked_points)
      if (p == k || p == k + 1) return true;
    return false;
  }

  // A red ring around every point a finding is about, each pixel once.
  void rings(const Placed& v, bool large) {
    if (scene_.rings.empty()) return;
    const double r = large ? 7 : 5;
    std::unordered_set<std::int64_t> seen;
    std::string d;
    for (const SceneRing& ring : scene_.rings) {
      const auto x = static_cast<std::int64_t>(std::llround(std::clamp(v.sx(ring.at), -1e6, 1e6)));
      const auto y = static_cast<std::int64_t>(std::llround(std::clamp(v.sy(ring.at), -1e6, 1e6)));
      if (!seen.insert(x * 4194304 + y).second) continue;
      d += 'M';
      put_fixed(d, static_cast<double>(x) - r, 0);
      d += ' ';
      put_fixed(d, static_cast<double>(y), 0);
      d += "a" + std::to_string(static_cast<int>(r)) + " " + std::to_string(static_cast<int>(r)) + " 0 1 0 " +
           std::to_string(static_cast<int>(2 * r)) + " 0a" + std::to_string(static_cast<int>(r)) + " " +
           std::to_string(static_cast<int>(r)) + " 0 1 0 -" + std::to_string(static_cast<int>(2 * r)) + " 0";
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
    for (std::uint32_t i = 0; i < scene_.patches.size(); ++i) {
      double d = 0;
      for (const V3& p : outlines_[i]) d += dot(p, toward);
      items.push_back({d / static_cast<double>(outlines_[i].size()), 0, i, 0});
    }
    for (std::uint32_t i = 0; i < scene_.wires.size(); ++i) {
      const std::uint32_t n = wire_count(model_, scene_.wires[i]);
      for (std::uint32_t k = 0; k + 1 < n; ++k) {
        const V3 a = wire_point(model_, scene_.wires[i], k), b = wire_point(model_, scene_.wires[i], k + 1);
        items.push_back({0.5 * (dot(a, toward) + dot(b, toward)), 1, i, k});
      }
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.depth < b.depth; });
    for (const Item& it : items) {
      if (it.kind == 0) {
        const ScenePatch& sp = scene_.patches[it.index];
        const bool front = dot(normals_[it.index], toward) >= 0;
        const int c = groups_[group_of_[sp.part]].colour;
        out_ += "<path class=\"p ";
        out_ += sp.mark != Mark::None ? (front ? "m mf" : "m mb") : (front ? "c" : "c") + std::to_string(c) + (front ? " f" : " b") + std::to_string(c);
        out_ += "\" d=\"";
        const std::vector<V3>& o = outlines_[it.index];
        for (std::size_t k = 0; k < o.size(); ++k) {
          out_ += k == 0 ? "M" : "L";
          point_pair(v, o[k], 2);
        }
        out_ += "Z\"/>\n";
      } else {
        const SceneWire& w = scene_.wires[it.index];
        out_ += "<path class=\"w ";
        out_ += segment_marked(w, it.segment) ? std::string("mw") : "c" + std::to_string(groups_[group_of_[w.part]].colour);
        out_ += "\" d=\"M";
        point_pair(v, wire_point(model_, w, it.segment), 2);
        out_ += "L";
        point_pair(v, wire_point(model_, w, it.segment + 1), 2);
        out_ += "\"/>\n";
      }
    }
    const double r = large ? 3.5 : 2.5;
    for (const SceneFeed& s : scene_.feeds) {
      const V3 p = feed_point(model_, s);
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
    const V3 toward = v.toward();
    auto half = [](double x) { return static_cast<std::int64_t>(std::llround(std::clamp(x, -1e6, 1e6) * 2)); };
    auto put_half = [&](std::string& s, std::int64_t h) { put_fixed(s, static_cast<double>(h) / 2, 1); };
    // Patches: per colour, back faces, front faces; marked ones apart.
    {
      const std::size_t classes = 2 * PALETTE_SIZE + 2;
      std::vector<std::string> paths(classes);
      std::unordered_set<std::string> seen;
      std::string key;
      for (const ScenePatch& sp : scene_.patches) {
        const int kind = patch_kind(model_, sp);
        const std::vector<int>& corners = patch_corners(kind);
        V3 c[4];
        for (std::size_t k = 0; k < corners.size(); ++k) c[k] = patch_node(model_, sp, corners[k]);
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
        const std::size_t cls = sp.mark != Mark::None ? 2 * PALETTE_SIZE + (front ? 1 : 0)
                                                      : 2 * static_cast<std::size_t>(groups_[group_of_[sp.part]].colour) + (front ? 1 : 0);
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
        const std::size_t c = cls / 2;
        out_ += "<path class=\"p ";
        out_ += c == PALETTE_SIZE ? (front ? "m mf" : "m mb")
                                  : "c" + std::to_string(c) + (front ? " f" : " b") + std::to_string(c);
        out_ += "\" d=\"" + paths[cls] + "\"/>\n";
      }
    }
    // Wires: per colour; marked ones apart, last.
    {
      std::vector<std::string> paths(PALETTE_SIZE + 1);
      std::unordered_set<Segment, SegmentHash> seen;
      for (const SceneWire& w : scene_.wires) {
        const std::uint32_t n = wire_count(model_, w);
        for (std::uint32_t k = 0; k + 1 < n; ++k) {
          const std::size_t cls = segment_marked(w, k) ? PALETTE_SIZE : static_cast<std::size_t>(groups_[group_of_[w.part]].colour);
          const V3 a = wire_point(model_, w, k), b = wire_point(model_, w, k + 1);
          std::int64_t ax = half(v.sx(a)), ay = half(v.sy(a)), bx = half(v.sx(b)), by = half(v.sy(b));
          if (std::tie(bx, by) < std::tie(ax, ay)) {
            std::swap(ax, bx);
            std::swap(ay, by);
          }
          const Segment s{((ax * 4194304 + ay) * 16) + static_cast<std::int64_t>(cls), bx * 4194304 + by};
          if (!seen.insert(s).second) continue;
          std::string& d = paths[cls];
          d += 'M';
          put_half(d, ax);
          d += ' ';
          put_half(d, ay);
          d += 'L';
          put_half(d, bx);
          d += ' ';
          put_half(d, by);
        }
      }
      for (std::size_t cls = 0; cls <= PALETTE_SIZE; ++cls) {
        if (paths[cls].empty()) continue;
        out_ += "<path class=\"w ";
        out_ += cls == PALETTE_SIZE ? std::string("mw") : "c" + std::to_string(cls);
        out_ += "\" d=\"" + paths[cls] + "\"/>\n";
      }
    }
    // Feed points: a round dot on the centre of each pixel that holds one.
    {
      std::string paths[2];
      std::unordered_set<std::int64_t> seen;
      for (const SceneFeed& s : scene_.feeds) {
        const V3 p = feed_point(model_, s);
        const auto x = static_cast<std::int64_t>(std::floor(std::clamp(v.sx(p), -1e6, 1e6)));
        const auto y = static_cast<std::int64_t>(std::floor(std::clamp(v.sy(p), -1e6, 1e6)));
        const int cls = s.mark != Mark::None ? 1 : 0;
        if (!seen.insert(((x * 4194304) + y) * 2 + cls).second) continue;
        std::string& d = paths[cls];
        d += 'M';
        put_fixed(d, static_cast<double>(x) + 0.5, 1);
        d += ' ';
        put_fixed(d, static_cast<double>(y) + 0.5, 1);
        d += "h0";
      }
      for (int cls = 0; cls < 2; ++cls) {
        if (paths[cls].empty()) continue;
        out_ += "<path class=\"";
        out_ += cls ? "dotsm" : "dots";
        out_ += "\" stroke-width=\"";
        out_ += large ? "2.5" : "1.8";
        out_ += "\" d=\"" + paths[cls] + "\"/>\n";
      }
    }
  }

  // A bar of a round length in the engineer's unit (true length in the plane of
  // the picture).
  void scale_bar(const Placed& v, bool large) {
    const double metres_per_pixel = 1 / v.scale;
    const double want = 0.22 * v.aw * metres_per_pixel / factor_;  // in the unit
    if (!(want > 0) || !std::isfinite(want)) return;
    const double base = std::pow(10.0, std::floor(std::log10(want)));
    double nice = base;
    for (double m : {5.0, 2.0, 1.0})
      if (m * base <= want * (1 + 1e-9)) {
        nice = m * base;
        break;
      }
    const double px = nice * factor_ * v.scale;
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
    text(x0 + px + 6, y0, xml_text(num(nice, 6) + " " + unit_), nullptr, large ? 12 : 10);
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
      text(cx + dx * (len + 6) - 3, cy + dy * (len + 6) + 4, names[k], nullptr, 10);
    }
  }

  void legend() {
    double y = 716;
    text(16, y, "Parts", nullptr, 12, "font-weight=\"bold\"");
    y += 18;
    for (std::size_t g = 0; g < groups_.size() && g < LEGEND_ROWS; ++g, y += 16) {
      const Group& gr = groups_[g];
      const std::string c = std::to_string(gr.colour);
      out_ += "<g transform=\"translate(16 ";
      put_fixed(out_, y - 4, 2);
      out_ += ")\">";
      if (gr.feeds)
        out_ += "<circle class=\"d\" cx=\"8\" cy=\"0\" r=\"3.5\"/>";
      else if (gr.patches)
        out_ += "<rect class=\"p c" + c + " f" + c + "\" x=\"1\" y=\"-5\" width=\"14\" height=\"10\"/>";
      else
        out_ += "<path class=\"w c" + c + "\" stroke-width=\"2.5\" d=\"M0 0h16\"/>";
      out_ += "</g>\n";
      std::string s = gr.parts == 1 ? gr.first : gr.first + " \xE2\x80\xA6 " + gr.last;
      s += ": " + (gr.parts == 1 ? gr.type : plural(gr.parts, gr.type.c_str(), gr.type.c_str()));
      if (gr.patches) s += ", " + plural(gr.patches, "patch", "patches");
      if (gr.patches && gr.wires) s += ", " + plural(gr.wires, "wire", "wires");
      if (gr.feeds) s += ", " + plural(gr.feeds, "feed point", "feed points");
      std::string t = xml_text(s, TEXT_CHARS - 10);
      if (gr.marked) t += " <tspan class=\"red\">(" + plural(gr.marked, "item", "items") + " with findings)</tspan>";
      text(40, y, t, "small", 11, "xml:space=\"preserve\"");
    }
    if (groups_.size() > LEGEND_ROWS)
      text(40, y, xml_text("\xE2\x80\xA6 and " + plural(groups_.size() - LEGEND_ROWS, "more group", "more groups")), "small", 11);
    if (groups_.empty()) text(40, y, "nothing to draw", "small", 11);
  }

  // The findings' lines as rows of the picture: each in at most two rows, broken
  // at a blank, as many as fit.
  void finding_lines() {
    std::size_t shown = 0;
    for (const Finding& f : findings_) {
      std::string line = finding_line(model_, f);
      std::vector<std::string> rows;
      while (!line.empty()) {
        if (rows.size() == 1 || line.size() <= TEXT_CHARS) {
          rows.push_back(line);
          break;
        }
        std::size_t cut = line.rfind(' ', TEXT_CHARS);
        if (cut == std::string::npos || cut < TEXT_CHARS / 2) cut = TEXT_CHARS;
        rows.push_back(line.substr(0, cut));
        line = line.substr(cut + (line[cut] == ' ' ? 1 : 0));
        line.insert(0, "    ");
      }
      if (finding_text_.size() + rows.size() > FINDING_ROWS) break;
      for (const std::string& r : rows) finding_text_.push_back(xml_text(r, TEXT_CHARS + 4));
      ++shown;
    }
    if (shown < findings_.size())
      finding_text_.push_back(xml_text("\xE2\x80\xA6 and " + plural(findings_.size() - shown, "more", "more")));
  }

  void findings() {
    double y = 716;
    const double x = 610;
    std::size_t errors = 0, warnings = 0;
    for (const Finding& f : findings_) (f.severity == Severity::Error ? errors : warnings)++;
    if (findings_.empty()) {
      text(x, y, "Findings: none", nullptr, 12, "font-weight=\"bold\"");
      return;
    }
    text(x, y,
         xml_text("Findings: " + plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings") +
                  "; the items they touch are drawn in red"),
         "red", 12, "font-weight=\"bold\"");
    y += 18;
    for (const std::string& row : finding_text_) {
      text(x, y, row, "small red", 10, "xml:space=\"preserve\"");
      y += 14;
    }
  }

  const Model& model_;
  const Scene& scene_;
  const std::vector<Finding>& findings_;
  const SvgOptions& options_;
  std::string out_;
  std::string unit_;
  double factor_ = 1;
  bool reduced_ = false;
  double height_ = 0;
  std::vector<Group> groups_;
  std::vector<std::string> finding_text_;
  std::vector<std::uint32_t> group_of_;
  std::vector<std::vector<V3>> outlines_;
  std::vector<V3> normals_;
  std::vector<Placed> views_;
};

}  // namespace

const std::vector<SvgView>& svg_views() {
  static const double r2 = std::sqrt(0.5), r6 = 1 / std::sqrt(6.0);
  // The isometric view looks at the model from (1, 1, 1): x to the lower left,
  // y to the lower right, z up.
  static const std::vector<SvgView> views = {
      {"iso", "isometric, from (1, 1, 1)", {-r2, r2, 0}, {-r6, -r6, 2 * r6}},
      {"top", "top (x right, y up)", {1, 0, 0}, {0, 1, 0}},
      {"front", "front (x right, z up)", {1, 0, 0}, {0, 0, 1}},
      {"side", "side (y right, z up)", {0, 1, 0}, {0, 0, 1}},
  };
  return views;
}

std::string svg_text(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                     const SvgOptions& options) {
  return Picture(model, scene, findings, options).draw();
}

}  // namespace model
