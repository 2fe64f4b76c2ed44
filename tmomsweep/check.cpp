/*
 * Reads a member's output files into one model and reduces its findings and its geometry to the
 * texts and counts of Figures. check_files adds the files and finishes the model before it runs
 * the checks and hands it to measure; the findings are sorted before they are tallied and searched
 * for the first error. The model is local to the call, so nothing is kept between two members.
 */
#include "check.h"

#include <algorithm>

#include "checks.h"
#include "geom.h"
#include "model.h"
#include "report.h"
#include "text.h"

namespace tmomsweep {

namespace {

model::V3 point(const float p[3]) { return model::widen(p[0], p[1], p[2]); }

// Counts and the box of the placed model, as tmomview's summary gives them.
void measure(const model::Model& m, Figures& f) {
  model::Box box;
  f.parts = m.objects.size();
  for (const model::MeshUse& use : m.mesh_uses) {
    if (use.mesh < 0) continue;
    // A mesh use without an object has no entry in m.objects, so it is counted here as a part of
    // its own.
    if (use.object < 0) ++f.parts;
    const model::MeshFile& mf = m.meshes[static_cast<std::size_t>(use.mesh)];
    f.patches += mf.mesh.patches.size();
    for (std::uint32_t n = 0; n < mf.mesh.nodes.size(); ++n) box.add(m.mesh_point(use, n));
  }
  double shortest = model::INF;
  f.wires = m.wires.size();
  for (const model::Wire& w : m.wires) {
    const model::WirePoint* pts = m.wire_points.data() + w.first;
    for (std::uint32_t k = 0; k < w.count; ++k) {
      box.add(point(m.placed(w, k).data()));
      if (k + 1 < w.count) {
        ++f.segments;
        // Lengths come from the local points, while the box takes the placed ones. A wire of n
        // points has n - 1 segments, so a single point adds none.
        shortest = std::min(shortest, model::dist(point(pts[k].local), point(pts[k + 1].local)));
      }
    }
  }
  for (const model::FeedPoint& feed : m.feeds) box.add(point(feed.placed));
  if (f.segments > 0) f.shortest = model::num(shortest);
  f.has_box = !box.empty();
  if (f.has_box) {
    const double v[6] = {box.lo.x, box.lo.y, box.lo.z, box.hi.x, box.hi.y, box.hi.z};
    for (int k = 0; k < 6; ++k) f.box[k] = model::num(v[k]);
  }
}

}  // namespace

Figures check_files(const std::vector<std::string>& paths) {
  model::Model m;
  for (const std::string& p : paths) m.add_file(p);
  m.finish();
  std::vector<model::Finding> findings = m.findings;
  // A model read only in part would give findings about what is missing.
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, model::CheckOptions{});
    findings.insert(findings.end(), checks.begin(), checks.end());
  }
  model::sort_findings(findings);
  Figures f;
  measure(m, f);
  const model::Tally t = model::tally(findings);
  f.errors = t.errors;
  f.warnings = t.warnings;
  for (const model::Finding& finding : findings)
    if (finding.severity == model::Severity::Error) {
      f.first_error = model::finding_line(m, finding);
      break;
    }
  return f;
}

}  // namespace tmomsweep
