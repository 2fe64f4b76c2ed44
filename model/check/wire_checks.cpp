#include <algorithm>

#include "check_support.h"
#include "plates.h"

namespace model::checking {

namespace {

constexpr double SPEED_OF_LIGHT = 299792458.0;  // m/s

class WireChecks : PlateCheck {
 public:
  WireChecks(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out)
      : PlateCheck(model, options, plates, out) {}

  void run() {
    double ghz = 0;
    std::string source;
    const bool with_frequency = check_frequency(model_, options_, ghz, source);
    const double tenth = with_frequency && ghz > 0 ? SPEED_OF_LIGHT / (ghz * 1e9) / 10.0 : 0.0;
    std::vector<std::uint32_t> near;
    for (const Wire& w : model_.wires) {
      const Object& o = model_.objects[w.object];
      const WirePoint* pts = model_.wire_points.data() + w.first;
      // Names are built only for a finding.
      auto segment = [&](std::uint32_t k) {
        return describe(model_, w.object) + ": segment " + std::to_string(k + 1) + " (nodes " + std::to_string(k + 1) +
               " and " + std::to_string(k + 2) + ")";
      };
      // Short (and long) segments in a row make one finding: a helix section of
      // a hundred of them is one fault.
      struct Run {
        std::uint32_t first = NONE, last = 0;
        double lo = 0, hi = 0, radius = 0;
      };
      Run short_run, long_run;
      auto close_run = [&](Run& run, bool is_short) {
        if (run.first == NONE) return;
        std::string what =
            run.first == run.last
                ? segment(run.first) + " is " + num(run.lo, 4) + " m long"
                : describe(model_, w.object) + ": segments " + std::to_string(run.first + 1) + " to " +
                      std::to_string(run.last + 1) + " are " +
                      (num(run.lo, 4) == num(run.hi, 4) ? num(run.lo, 4) : num(run.lo, 4) + " to " + num(run.hi, 4)) +
                      " m long";
        if (is_short)
          warning(Check::WireSegment, Subject::wire_point(w.object, run.first + 1), o.file, pts[run.first + 1].line,
                  what + ", shorter than " + num(options_.min_segment_ratio) + " times the wire radius " +
                      num(run.radius, 4) + " m (the thin-wire model loses accuracy)");
        else
          warning(Check::WireFrequency, Subject::wire_point(w.object, run.first + 1), o.file, pts[run.first + 1].line,
                  what + ", chords of a curve longer than a tenth of the wavelength (" + num(tenth, 4) + " m at " +
                      num(ghz) + " GHz)");
        run = Run{};
      };
      auto extend = [&](Run& run, std::uint32_t k, double length, double radius) {
        if (run.first == NONE) {
          run.first = k;
          run.lo = run.hi = length;
          run.radius = radius;
        }
        run.last = k;
        run.lo = std::min(run.lo, length);
        run.hi = std::max(run.hi, length);
        run.radius = std::max(run.radius, radius);
      };
      if (tenth > 0) curve_segments(pts, w.count);
      for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
        const V3 a = v3(pts[k].local), b = v3(pts[k + 1].local);
        const double length = dist(a, b);
        const double radius = static_cast<double>(std::max(pts[k].radius, pts[k + 1].radius));
        if (length <= tolerance(std::max(max_abs(a), max_abs(b)), 0)) {
          close_run(short_run, true);
          close_run(long_run, false);
          error(Check::WireSegment, Subject::wire_point(w.object, k + 1), o.file, pts[k + 1].line,
                segment(k) + " has zero length");
          continue;
        }
        if (radius > 0 && length < options_.min_segment_ratio * radius)
          extend(short_run, k, length, radius);
        else
          close_run(short_run, true);
        if (tenth > 0 && length > tenth && on_curve_[k])
          extend(long_run, k, length, 0);
        else
          close_run(long_run, false);
      }
      close_run(short_run, true);
      close_run(long_run, false);
      if (w.count == 0 || plates_.empty()) continue;
      wire_and_plates(w, o, describe(model_, w.object), near);
    }
  }

  void wire_and_plates(const Wire& w, const Object& o, const std::string& name, std::vector<std::uint32_t>& near) {
    const WirePoint* pts = model_.wire_points.data() + w.first;
    const V3 first = v3(pts[0].placed), last = v3(pts[w.count - 1].placed);
    double magnitude = 0;
    for (std::uint32_t k = 0; k < w.count; ++k) magnitude = std::max(magnitude, max_abs(v3(pts[k].placed)));
    const double eps = tolerance(std::max(magnitude, magnitude_), 0);
    // Crossings away from the wire's ends, once per plate.
    std::vector<std::uint32_t> crossed;
    for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
      const V3 p = v3(pts[k].placed), q = v3(pts[k + 1].placed);
      const double radius = static_cast<double>(std::max({pts[k].radius, pts[k + 1].radius, 0.0f}));
      const double keep = std::max(radius, eps);
      Box sb;
      sb.add(p);
      sb.add(q);
      plate_grid_.query(sb.grown(eps), near);
      for (std::uint32_t pi : near) {
        if (std::find(crossed.begin(), crossed.end(), pi) != crossed.end()) continue;
        const Plate& plate = plates_[pi];
        triangles_near(plate, sb.grown(eps), [&](V3 a, V3 b, V3 c, const Box&) {
          double s = 0;
          V3 x;
          if (!segment_crosses_triangle(p, q, a, b, c, s, x)) return false;
          if (dist(x, first) <= keep || dist(x, last) <= keep) return false;
          error(Check::WirePlate, Subject::wire_point(w.object, k + 1), o.file, pts[k + 1].line,
                name + " passes through " + plate_name(plate) + " at " + point_text(x) + " m, away from its ends");
          crossed.push_back(pi);
          return true;
        });
      }
    }
    // Ends that touch a plate away from its nodes and sides.
    for (std::uint32_t e : {0u, w.count - 1}) {
      if (e == w.count - 1 && w.count == 1 && e != 0) break;
      const WirePoint& end = pts[e];
      const V3 at = v3(end.placed);
      const double within = std::max(static_cast<double>(end.radius), eps);
      Box eb;
      eb.add(at);
      plate_grid_.query(eb.grown(within), near);
      for (std::uint32_t pi : near) {
        if (std::find(crossed.begin(), crossed.end(), pi) != crossed.end()) continue;
        const Plate& plate = plates_[pi];
        if (plate_distance(plate, at, within) > within) continue;
        const Topology& t = topo(plate);
        bool joined = false;
        for (std::uint32_t n : t.nodes[static_cast<std::size_t>(plate.component)])
          if (dist(at, node(plate, n)) <= eps) {
            joined = true;
            break;
          }
        if (!joined)
          for (const Seg& s : t.edges[static_cast<std::size_t>(plate.component)])
            if (segment_distance(at, node(plate, s.a), node(plate, s.b)) <= eps) {
              joined = true;
              break;
            }
        if (!joined)
          warning(Check::WireJunction, Subject::wire_point(w.object, e), o.file, end.line,
                  name + ": its end " + point_text(at) + " m is within one wire radius of " + plate_name(plate) +
                      " but on no node or side of it (the analysis sees no junction there)");
      }
      if (w.count == 1) break;
    }
  }

 private:
  // Which segments of a wire are chords of a curve: those next to a node where
  // the wire turns that has another such node beside it (a single bend joins two
  // straight pieces, which the analysis divides itself).
  void curve_segments(const WirePoint* pts, std::uint32_t count) {
    constexpr double TURN = 0.9998476951563913;  // the cosine of one degree
    turns_.assign(count + 2, false);               // turns_[j + 1]: the wire turns at node j
    for (std::uint32_t j = 1; j + 1 < count; ++j) {
      const V3 a = v3(pts[j - 1].local), b = v3(pts[j].local), c = v3(pts[j + 1].local);
      const double la = dist(a, b), lc = dist(b, c);
      if (!(la > 0) || !(lc > 0)) continue;
      turns_[j + 1] = dot(b - a, c - b) / (la * lc) < TURN;
    }
    on_curve_.assign(count, false);
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
      const bool at_start = turns_[k + 1], at_end = turns_[k + 2];
      on_curve_[k] = (at_start && (turns_[k] || at_end)) || (at_end && turns_[k + 3]);
    }
  }

  std::vector<bool> turns_, on_curve_;
};

}  // namespace

void check_wires(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out) {
  WireChecks(model, options, plates, out).run();
}

}  // namespace model::checking
