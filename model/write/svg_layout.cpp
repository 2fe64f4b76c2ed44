#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "mesh.h"
#include "svg_sheet.h"
#include "tasks.h"

namespace model::picture {

namespace {

class Layout {
 public:
  explicit Layout(Sheet& s) : s_(s) {}
  // The groups (and the outlines) and the extent of the model in each view: of a
  // large model, all at the same time.
  void run() {
    std::vector<std::function<void()>> tasks = {[this] {
      make_groups();
      if (!s_.reduced) make_outlines();
    }};
    for (int v = 0; v < 4; ++v) tasks.emplace_back([this, v] { extent(v); });
    run_tasks(tasks, s_.reduced);
    place_views();
  }

 private:
  void make_groups() {
    s_.group_of.resize(s_.scene.parts.size());
    std::vector<std::size_t> last;  // of each group, its last part
    for (std::size_t p = 0; p < s_.scene.parts.size(); ++p) {
      const ScenePart& part = s_.scene.parts[p];
      const std::string_view name = part_name(s_.model, part), type = part_type(s_.model, part);
      const std::string_view stem = stem_of(name);
      // The parts of one group follow each other in the scene (meshes, wires,
      // generators in the order of the files), so the last group is the one to
      // try first.
      std::size_t g = s_.groups.size();
      if (!s_.groups.empty() && s_.groups.back().type == type && s_.groups.back().stem == stem) {
        g = s_.groups.size() - 1;
      } else {
        for (std::size_t k = 0; k < s_.groups.size(); ++k)
          if (s_.groups[k].type == type && s_.groups[k].stem == stem) g = k;
      }
      if (g == s_.groups.size()) {
        Group group;
        group.type = type;
        group.stem = stem;
        group.first = name;
        group.colour = static_cast<int>(s_.groups.size() % PALETTE_SIZE);
        s_.groups.push_back(std::move(group));
      }
      Group& group = s_.groups[g];
      if (g == last.size()) last.push_back(p);
      last[g] = p;
      ++group.parts;
      group.patches += part.patches;
      group.wires += part.wires;
      group.feeds += part.feeds;
      s_.group_of[p] = static_cast<std::uint32_t>(g);
    }
    for (std::size_t g = 0; g < s_.groups.size(); ++g) s_.groups[g].last = part_name(s_.model, s_.scene.parts[last[g]]);
    for (const ScenePatch& p : s_.scene.patches)
      if (p.mark != Mark::None) ++s_.groups[s_.group_of[p.part]].marked;
    for (const SceneWire& w : s_.scene.wires)
      if (w.mark != Mark::None) ++s_.groups[s_.group_of[w.part]].marked;
    for (const SceneFeed& f : s_.scene.feeds)
      if (f.mark != Mark::None) ++s_.groups[s_.group_of[f.part]].marked;
  }

  // The outline of each patch through the nodes along its sides (the sides of
  // curved patches followed between their nodes), and its normal.
  void make_outlines() {
    s_.outlines.resize(s_.scene.patches.size());
    s_.normals.resize(s_.scene.patches.size());
    for (std::size_t i = 0; i < s_.scene.patches.size(); ++i) {
      const ScenePatch& sp = s_.scene.patches[i];
      const int kind = patch_kind(s_.model, sp);
      std::vector<V3>& o = s_.outlines[i];
      for (const std::vector<int>& side : patch_sides(kind)) {
        std::vector<V3> p;
        for (int k : side) p.push_back(patch_node(s_.model, sp, k));
        const std::size_t steps = p.size() >= 3 ? 3 * (p.size() - 1) : 1;
        for (std::size_t s = 0; s < steps; ++s)
          o.push_back(s == 0          ? p.front()
                      : p.size() >= 3 ? along(p, static_cast<double>(s) / static_cast<double>(steps))
                                      : p.back());
      }
      V3 n{};
      for (std::size_t k = 0; k < o.size(); ++k) n = n + cross(o[k], o[(k + 1) % o.size()]);
      s_.normals[i] = n;
    }
  }

  template <class F>
  void each_point(F&& f) const {
    for (const MeshUse& use : s_.model.mesh_uses) {
      if (use.mesh < 0) continue;
      const std::size_t n = s_.model.meshes[static_cast<std::size_t>(use.mesh)].mesh.nodes.size();
      for (std::size_t k = 0; k < n; ++k) f(finite_point(&s_.model.mesh_points[3 * (use.placed_first + k)]));
    }
    for (const SceneWire& w : s_.scene.wires)
      if (w.use < 0)
        for (std::uint32_t k = 0; k < wire_count(s_.model, w); ++k) f(wire_point(s_.model, w, k));
    for (const SceneFeed& s : s_.scene.feeds) f(feed_point(s_.model, s));
  }

  // The views in their order: the large one, then the three small ones.
  const SvgView* view(int v) const {
    const std::vector<SvgView>& defaults = svg_views();
    const SvgView* large = svg_view(s_.options.view);
    return v == 0 && large ? large : &defaults[static_cast<std::size_t>(v)];
  }

  void extent(int v) {
    // In values of this task's own: the views' extents share a cache line.
    double l0 = INF, l1 = INF, h0 = -INF, h1 = -INF;
    const SvgView* in = view(v);
    each_point([&](V3 p) {
      const double a = dot(p, in->right), b = dot(p, in->up);
      l0 = std::min(l0, a), h0 = std::max(h0, a);
      l1 = std::min(l1, b), h1 = std::max(h1, b);
    });
    lo_[v][0] = l0, lo_[v][1] = l1, hi_[v][0] = h0, hi_[v][1] = h1;
  }

  void place_views() {
    const ViewBox frames[4] = {{8, 64, 784, 624, 40, 40},
                               {800, 64, 392, 200, 20, 30},
                               {800, 276, 392, 200, 20, 30},
                               {800, 488, 392, 200, 20, 30}};
    auto& lo = lo_;
    auto& hi = hi_;
    double fit[4];
    for (int v = 0; v < 4; ++v) {
      Placed p;
      p.view = view(v);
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
      s_.views.push_back(p);
    }
    // The small views share one scale; a model that is one point fills a tenth
    // of a metre.
    auto finite_or = [](double s, double area) { return std::isfinite(s) ? s : area / 0.1; };
    s_.views[0].scale = finite_or(fit[0], std::min(s_.views[0].aw, s_.views[0].ah));
    const double small = std::min({fit[1], fit[2], fit[3]});
    for (int v = 1; v < 4; ++v)
      s_.views[static_cast<std::size_t>(v)].scale = finite_or(small, std::min(s_.views[1].aw, s_.views[1].ah));
    for (int v = 0; v < 4; ++v) {
      Placed& p = s_.views[static_cast<std::size_t>(v)];
      p.ox = p.ax + p.aw / 2 - p.scale * (lo[v][0] + hi[v][0]) / 2;
      p.oy = p.ay + p.ah / 2 + p.scale * (lo[v][1] + hi[v][1]) / 2;
    }
  }

  Sheet& s_;
  double lo_[4][2], hi_[4][2];  // the extent in each view
};

}  // namespace

void lay_out(Sheet& s) { Layout(s).run(); }

}  // namespace model::picture
