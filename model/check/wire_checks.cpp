#include <algorithm>
#include <tuple>
#include <vector>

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
      segments(w, ghz, tenth);
      if (w.count == 0 || plates_.empty()) continue;
      wire_and_plates(w, model_.objects[w.object], describe(model_, w.object), near);
    }
  }

  // The segments of a wire: of zero length, short against its radius, and the
  // chords of a curve longer than a tenth of the wavelength (`tenth`, 0: none).
  void segments(const Wire& w, double ghz, double tenth) {
    const Object& o = model_.objects[w.object];
    const WirePoint* pts = model_.wire_points.data() + w.first;
    // Names and lines are found only for a finding.
    auto line = [&](std::uint32_t k) { return lines_.line(model_, w.object, k); };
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
        warning(Check::WireSegment, Subject::wire_point(w.object, run.first + 1), o.file,
                line(run.first + 1),
                what + ", shorter than " + num(options_.min_segment_ratio) + " times the wire radius " +
                    num(run.radius, 4) + " m (the thin-wire model loses accuracy)");
      else
        warning(Check::WireFrequency, Subject::wire_point(w.object, run.first + 1), o.file,
                line(run.first + 1),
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
      const double radius = static_cast<double>(std::max(model_.radius(w, k), model_.radius(w, k + 1)));
      if (length <= tolerance(std::max(max_abs(a), max_abs(b)), 0)) {
        close_run(short_run, true);
        close_run(long_run, false);
        error(Check::WireSegment, Subject::wire_point(w.object, k + 1), o.file, line(k + 1),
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
  }

  // A wire against the plates: where it passes through plates away from its ends,
  // and ends that touch a plate away from its nodes and sides.  One finding for
  // each (a wire, an end), naming the first plate and how many others; the plates
  // of a copy are tested once, on its first plate.
  void wire_and_plates(const Wire& w, const Object& o, const std::string& name, std::vector<std::uint32_t>& near) {
    double magnitude = 0;
    for (std::uint32_t k = 0; k < w.count; ++k) magnitude = std::max(magnitude, max_abs(v3(model_.placed(w, k).data())));
    const double eps = tolerance(std::max(magnitude, magnitude_), 0);
    crossings(w, eps, near);
    if (!crossed_.empty()) {
      // The first the wire meets from its start: on the lowest segment, nearest its
      // start, the lowest plate.
      const Met& first = *std::min_element(crossed_.begin(), crossed_.end(), [&](const Met& x, const Met& y) {
        return std::tie(x.segment, x.along, copies_[x.copies].front()) <
               std::tie(y.segment, y.along, copies_[y.copies].front());
      });
      error(Check::WirePlate, Subject::wire_point(w.object, first.segment + 1), o.file,
            lines_.line(model_, w.object, first.segment + 1),
            name + " passes through " + plate_name(plates_[copies_[first.copies].front()]) + " at " +
                point_text(first.at) + " m, away from its ends" + others(crossed_, ", and through "));
    }
    for (std::uint32_t e : {0u, w.count - 1}) {
      if (e == w.count - 1 && w.count == 1 && e != 0) break;
      const V3 at = v3(model_.placed(w, e).data());
      loose_end(at, std::max(static_cast<double>(model_.radius(w, e)), eps), eps, near);
      if (!touched_.empty())
        warning(Check::WireJunction, Subject::wire_point(w.object, e), o.file, lines_.line(model_, w.object, e),
                name + ": its end " + point_text(at) + " m is within one wire radius of " +
                    plate_name(plates_[copies_[touched_.front().copies].front()]) +
                    " but on no node or side of it (the analysis sees no junction there)" +
                    others(touched_, "; likewise with "));
      if (w.count == 1) break;
    }
  }

 private:
  // A copy of plates that a wire meets: on which segment, how far along it and where.
  struct Met {
    std::uint32_t copies, segment;
    double along;
    V3 at;
  };

  // The words after the first plate met: the lead and how many other plates (of
  // all the copies met) there are; nothing when there are none.
  std::string others(const std::vector<Met>& met, const char* lead) const {
    std::size_t count = 0;
    for (const Met& m : met) count += copies_[m.copies].size();
    if (count < 2) return "";
    return lead + std::to_string(count - 1) + (count == 2 ? " other plate" : " other plates");
  }

  // The copies whose plates the wire passes through away from its ends (farther
  // than its radius and the tolerance from them), each once, where it first does.
  void crossings(const Wire& w, double eps, std::vector<std::uint32_t>& near) {
    const V3 first = v3(model_.placed(w, 0).data()), last = v3(model_.placed(w, w.count - 1).data());
    crossed_.clear();
    for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
      const V3 p = v3(model_.placed(w, k).data()), q = v3(model_.placed(w, k + 1).data());
      const double radius = static_cast<double>(std::max({model_.radius(w, k), model_.radius(w, k + 1), 0.0f}));
      const double keep = std::max(radius, eps);
      Box sb;
      sb.add(p);
      sb.add(q);
      copy_grid_.query(sb.grown(eps), near, seen_);
      for (std::uint32_t c : near) {
        if (is_met(crossed_, c)) continue;
        triangles_near(plates_[copies_[c].front()], sb.grown(eps), [&](V3 a, V3 b, V3 cc, const Box&) {
          double s = 0;
          V3 x;
          if (!segment_crosses_triangle(p, q, a, b, cc, s, x)) return false;
          if (dist(x, first) <= keep || dist(x, last) <= keep) return false;
          crossed_.push_back(Met{c, k, s, x});
          return true;
        });
      }
    }
  }

  // The copies (not crossed) whose plates a wire's end at `at` lies within `within`
  // of, but on no node or side of them, in the order of their first plates.
  void loose_end(V3 at, double within, double eps, std::vector<std::uint32_t>& near) {
    touched_.clear();
    Box eb;
    eb.add(at);
    copy_grid_.query(eb.grown(within), near, seen_);
    for (std::uint32_t c : near) {
      if (is_met(crossed_, c)) continue;
      const Plate& plate = plates_[copies_[c].front()];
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
      if (!joined) touched_.push_back(Met{c, 0, 0, at});
    }
  }

  static bool is_met(const std::vector<Met>& met, std::uint32_t c) {
    return std::any_of(met.begin(), met.end(), [c](const Met& m) { return m.copies == c; });
  }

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
  ItemLines lines_;  // of the wire with a finding
  std::vector<Met> crossed_, touched_;
};

}  // namespace

void check_wires(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out) {
  WireChecks(model, options, plates, out).run();
}

}  // namespace model::checking
