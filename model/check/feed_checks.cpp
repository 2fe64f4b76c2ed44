#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>

#include "check_support.h"
#include "tasks.h"

namespace model::checking {

namespace {

// Every feed point of every voltage generator on a wire of the model: within the
// wire's radius (or, without one, the tolerance of the wires' size) of one of
// its segments, where both stand.
// A piece of a wire: from one of its points to the next.
struct Piece {
  V3 a, b;
  double reach;  // how far from its axis a point still lies on it
  std::uint32_t wire;
};

// What the checks of a model's generators share, made once, when a feed first
// needs it: the pieces of every wire, their grid and their tree.
struct AllPieces {
  std::vector<Piece> pieces;
  double cell = 1.0;
  std::unique_ptr<BoxGrid> grid;
  std::unique_ptr<SegmentTree> tree;
  std::once_flag grid_made, tree_made;
};

class FeedChecks : CheckOf {
 public:
  FeedChecks(const Model& model, FindingList& out, AllPieces& all) : CheckOf(model, out), all_(all) {}

  // The generators [first, end).
  void run(std::size_t first, std::size_t end) {
    if (model_.feeds.empty()) return;
    // The tolerance of the wires' size: a feed far from them all (lengths in
    // another unit) neither widens every wire nor is on one.
    double magnitude = model_.wire_magnitude;
    eps_ = tolerance(std::isfinite(magnitude) ? magnitude : 0, 0);
    for (std::size_t i = first; i < end; ++i) {
      const VoltageGenerator& g = model_.generators[i];
      // Each generator of an array feeds the elements again from the first.
      last_wire_ = first_wire_;
      for (std::uint32_t k = 0; k < g.count; ++k) {
        feed(g, k);
        if (k == 0) first_wire_ = last_wire_;
      }
    }
  }

 private:
  // Piece k of a wire: from its point k to the next (a wire of one point: that
  // point); false past its last.
  bool piece_of(const Wire& wire, std::uint32_t k, Piece& piece) const {
    const std::uint32_t next = k + 1 < wire.count ? k + 1 : k;
    if (k >= wire.count || (next == k && wire.count > 1)) return false;
    const double radius = static_cast<double>(std::max({model_.radius(wire, k), model_.radius(wire, next), 0.0f}));
    piece = Piece{v3(model_.placed(wire, k).data()), v3(model_.placed(wire, next).data()), std::max(radius, eps_), 0};
    return true;
  }

  // As piece_of, from the pieces met last where it is one of them: the feeds
  // of a generator try the same few wires again and again.
  bool recent_piece_of(std::uint32_t w, std::uint32_t k, Piece& piece) {
    Recent& r = recent_[(std::size_t{w} * 4 + k) % RECENT];
    if (r.wire != w || r.k != k) {
      r.wire = w;
      r.k = k;
      r.ok = piece_of(model_.wires[w], k, r.piece);
    }
    piece = r.piece;
    return r.ok;
  }

  void collect_segments() {
    double length = 0;
    for (std::uint32_t w = 0; w < model_.wires.size(); ++w) {
      Piece piece;
      for (std::uint32_t k = 0; piece_of(model_.wires[w], k, piece); ++k) {
        piece.wire = w;
        all_.pieces.push_back(piece);
        length += dist(piece.a, piece.b);
      }
    }
    all_.cell = all_.pieces.empty() ? 1.0 : std::max(4 * eps_, length / static_cast<double>(all_.pieces.size()));
  }

  // The pieces of every wire and their grid, made when a feed first needs them.
  const BoxGrid& grid() {
    std::call_once(all_.grid_made, [this] {
      collect_segments();
      all_.grid = std::make_unique<BoxGrid>(std::isfinite(all_.cell) ? all_.cell : 1.0);
      for (std::uint32_t i = 0; i < all_.pieces.size(); ++i) all_.grid->insert(i, box_of(all_.pieces[i]));
    });
    return *all_.grid;
  }

  bool on_piece(V3 p, std::uint32_t i) const {
    const Piece& piece = all_.pieces[i];
    return segment_distance(p, piece.a, piece.b) <= piece.reach;
  }

  // The generators of an array feed its elements' wires in the order the wires
  // stand, so the wire the last feed lay on, and those just after it, come first.
  bool on_wire_near_last(V3 p) {
    const std::size_t wires = model_.wires.size();
    // The same wire, the next, then a few more on either side.
    static constexpr int STEPS[] = {0, 1, 2, 3, 4, 5, 6, 7, -1, -2};
    for (int step : STEPS) {
      const auto w = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(last_wire_) + step);
      if (w >= wires) continue;
      Piece piece;
      for (std::uint32_t k = 0; recent_piece_of(static_cast<std::uint32_t>(w), k, piece); ++k)
        if (segment_distance(p, piece.a, piece.b) <= piece.reach) {
          last_wire_ = w;
          return true;
        }
    }
    return false;
  }

  static Box box_of(const Piece& piece) {
    Box b;
    b.add(piece.a);
    b.add(piece.b);
    return b.grown(piece.reach);
  }

  void feed(const VoltageGenerator& g, std::uint32_t k) {
    const FeedPoint& f = model_.feeds[g.first + k];
    const V3 p = v3(f.placed);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    if (on_wire_near_last(p)) return;
    Box at;
    at.add(p);
    grid().query(at, near_, seen_);
    for (std::uint32_t i : near_)
      if (on_piece(p, i)) {
        last_wire_ = all_.pieces[i].wire;
        return;
      }
    const Object& o = model_.objects[g.object];
    std::string message = describe(model_, g.object) + ": feed " + std::to_string(k + 1) + " at " + point_text(p) +
                          " m lies on no wire";
    std::uint32_t wire = 0;
    const double distance = nearest(p, wire);
    message += std::isfinite(distance) ? "; the nearest, " + describe(model_, model_.wires[wire].object) + ", is " +
                                             num(distance, 4) + " m away"
                                       : "; the model has none";
    error(Check::FeedOnWire, Subject::feed(g.object, k), o.file, lines_.line(model_, g.object, k), std::move(message));
  }

  // The distance from p to the axis of the nearest wire (and that wire): the
  // pieces within a box around p that grows until it holds one no farther than
  // its own half size; once the box spans many cells of the grid (a feed far
  // from every wire, as when its lengths are in another unit), the tree of the
  // pieces' boxes.
  double nearest(V3 p, std::uint32_t& wire) {
    double best = INF;
    grid();
    for (double half = 4 * eps_; !all_.pieces.empty(); half *= 2) {
      if (half > 8 * all_.cell) return nearest_in_tree(p, wire);
      Box around;
      around.add(p);
      grid().query(around.grown(half), near_, seen_);
      for (std::uint32_t i : near_) {
        const double d = segment_distance(p, all_.pieces[i].a, all_.pieces[i].b);
        if (d < best) {
          best = d;
          wire = all_.pieces[i].wire;
        }
      }
      if (best <= half || !std::isfinite(half)) break;
    }
    return best;
  }

  double nearest_in_tree(V3 p, std::uint32_t& wire) {
    std::call_once(all_.tree_made, [this] {
      std::vector<std::pair<V3, V3>> segments;
      segments.reserve(all_.pieces.size());
      for (const Piece& piece : all_.pieces) segments.emplace_back(piece.a, piece.b);
      all_.tree = std::make_unique<SegmentTree>(std::move(segments));
    });
    std::uint32_t piece = 0;
    const double d = all_.tree->nearest(p, piece);
    if (std::isfinite(d)) wire = all_.pieces[piece].wire;
    return d;
  }

  AllPieces& all_;
  ItemLines lines_;  // of the feeds of a generator with a finding
  struct Recent {
    std::uint32_t wire = NONE, k = 0;
    bool ok = false;
    Piece piece{};
  };
  static constexpr std::size_t RECENT = 64;
  std::vector<Recent> recent_ = std::vector<Recent>(RECENT);
  std::size_t last_wire_ = 0;   // the wire the last feed lay on
  std::size_t first_wire_ = 0;  // the one the first feed of the last generator lay on
  BoxGrid::Seen seen_;
  double eps_ = 0;
  std::vector<std::uint32_t> near_;
};

}  // namespace

void check_feeds(const Model& model, std::size_t parallel_from, FindingList& out) {
  // The generators of a large model in two runs at the same time, the first
  // with as many feeds as the other or more, which share the pieces of the
  // wires: where a feed is looked for first makes it found sooner, never
  // another finding.
  const std::size_t count = model.generators.size();
  std::size_t half = 0;
  for (std::uint64_t feeds = 0; half < count && 2 * feeds < model.feeds.size(); ++half)
    feeds += model.generators[half].count;
  AllPieces all;
  if (model.feeds.size() < parallel_from || half >= count) {
    FeedChecks(model, out, all).run(0, count);
    return;
  }
  FindingList second;
  run_tasks({[&] { FeedChecks(model, out, all).run(0, half); }, [&] { FeedChecks(model, second, all).run(half, count); }},
            true);
  out.findings.insert(out.findings.end(), std::make_move_iterator(second.findings.begin()),
                      std::make_move_iterator(second.findings.end()));
}

}  // namespace model::checking
