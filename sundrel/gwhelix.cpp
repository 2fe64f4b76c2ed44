#include "gwhelix.h"

#include <cmath>
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "f32.h"
#include "fields.h"
#include "freeform.h"
#include "torwire.h"

using f32::d;

namespace {

// Allowance added to the main-section turns before they are counted in points.
constexpr float TURN_ALLOWANCE = 0.01f;

// Pi widened for the double expressions of the winding.
constexpr double PI = d(f32::PI);

// The helix points in the order written (index 0 is point 1), each with its wire
// radius.
struct HelixPoints {
  float x[HELIX_MAX_POINTS];
  float y[HELIX_MAX_POINTS];
  float z[HELIX_MAX_POINTS];
  float radius[HELIX_MAX_POINTS];
  int count = 0;

  float last_z() const { return z[count - 1]; }
};

// What every section of the winding shares.
struct Winding {
  double sigma;     // +1 for an odd sense (right hand), -1 for an even one (left hand)
  float R;          // D / 2, the radius of the initial and main sections
  float wire;       // the wire radius a of every point
  float tan_alpha;  // tangent of the main pitch angle, also that of the taper
};

void trace(std::string_view label, float x, int index, float y) {
  write_line(CONSOLE_OUT, FreeList().text(label).num(x).num(index).num(y).str());
}

// Adds the point at angle phi on a circle of radius `circle` about the axis, at
// height z, and traces it on the console: the label, x, the point's number and y.
void add_point(HelixPoints& h, const Winding& w, std::string_view label, double circle, float phi,
               float z) {
  const int k = h.count++;
  h.x[k] = f32::r(circle * d(f32::cos(d(phi))));
  h.y[k] = f32::r(circle * d(f32::sin(d(phi))));
  h.z[k] = z;
  h.radius[k] = w.wire;
  trace(label, h.x[k], h.count, h.y[k]);
}

// Initial impedance section: K0 points of delta0 over N0 turns at pitch angle
// alpha0, rising from the top of the feed probe at Lp.  Returns the angle of its
// last point.
float initial_section(HelixPoints& h, const Winding& w, float Lp, float alpha0, float delta0, int K0) {
  const float tan_alpha0 = f32::tan(d(alpha0) * d(f32::DEG));
  float phi = 0.0f;
  for (int k = 1; k <= K0; ++k) {
    phi = f32::r(w.sigma * k * d(delta0));
    add_point(h, w, " 15 x:", d(w.R), phi, f32::r(d(Lp) + k * (d(delta0) * d(w.R)) * d(tan_alpha0)));
  }
  return phi;
}

// Main section: the plan's M points, Np per turn at pitch angle alpha, going on
// from the K0 points of delta0 of the initial section; then one point for the
// partial turn left over.  Returns the angle of the last point.
float main_section(HelixPoints& h, const Winding& w, float D, int Np, const HelixPlan& plan, int K0,
                   float delta0, float phi_last) {
  const float delta = f32::r(2.0 * PI / Np);
  const float dz = f32::r(d(w.tan_alpha) * PI * d(D) / Np);
  const float zb = h.last_z();
  const int M = static_cast<int>(plan.main_points);
  for (int k = 1; k <= M; ++k) {
    phi_last = f32::r(w.sigma * (k * d(delta) + K0 * d(delta0)));
    add_point(h, w, " 5 x:", d(w.R), phi_last, f32::r(d(zb) + k * d(dz)));
  }
  if (plan.main_rest > 0.0f) {
    const float rest = plan.main_rest;
    phi_last = f32::r(d(phi_last) + w.sigma * 2.0 * PI * d(rest));
    add_point(h, w, " f t x:", d(w.R), phi_last,
              f32::r(d(h.last_z()) + d(w.tan_alpha) * 2.0 * PI * d(rest) * d(w.R)));
  }
  return phi_last;
}

// Taper: over Nt turns the diameter falls linearly to T percent of D, with twice
// the points per turn of the main section; then one point for the partial turn
// left over.
void taper_section(HelixPoints& h, const Winding& w, float D, float T, float Nt, int Np,
                   const HelixPlan& plan, float phi_last) {
  const int Q = static_cast<int>(plan.taper_points);
  const float f = f32::r(1.0 - d(T) / 100.0);
  write_line(CONSOLE_OUT, FreeList().text(" tfac:").num(f).str());
  for (int k = 1; k <= Q; ++k) {
    const float tau = f32::r(k / (2.0 * Np));
    const float dk = f32::r(d(D) * (1.0 - d(f) * d(tau) / d(Nt)));
    const float phi = f32::r(d(phi_last) + w.sigma * 2.0 * PI * d(tau));
    add_point(h, w, " 6 x:", d(dk) / 2.0, phi,
              f32::r(d(h.last_z()) + d(w.tan_alpha) * PI * d(dk) / (2.0 * Np)));
  }
  if (Q > 0) {
    const float tau = f32::r(Q / (2.0 * Np));
    phi_last = f32::r(d(phi_last) + w.sigma * 2.0 * PI * d(tau));
  }
  if (plan.taper_rest > 0.0f) {
    const float rest = plan.taper_rest;
    const float df = f32::r(d(D) * d(T) / 100.0);
    phi_last = f32::r(d(phi_last) + w.sigma * 2.0 * PI * d(rest));
    add_point(h, w, " f e x:", d(df) / 2.0, phi_last,
              f32::r(d(h.last_z()) + d(w.tan_alpha) * PI * d(rest) * d(df)));
  }
}

}  // namespace

double HelixPlan::total(int initial_points) const {
  return 1.0 + initial_points + main_points + (main_rest > 0.0f ? 1 : 0) + taper_points +
         (taper_rest > 0.0f ? 1 : 0);
}

HelixPlan helix_plan(float N, float N0, float Nt, int Np) {
  HelixPlan plan;
  const float Nm = f32::r(d(N) - d(Nt) - d(N0));
  plan.main_points = std::trunc((d(Nm) + d(TURN_ALLOWANCE)) * Np);
  plan.main_rest = f32::r(d(N) - plan.main_points / Np - d(Nt) - d(N0));
  if (Nt > 0.0f) {
    plan.taper_points = std::trunc(2.0 * d(Nt) * Np);
    plan.taper_rest = f32::r(d(Nt) - plan.taper_points / (2.0 * Np));
  }
  return plan;
}

void GWHELIX(float D, float a, float Lp, float alpha0, float N0, int K0, float alpha, int sense,
             float N, float T, float Nt, int units, int input, std::string_view mesh_file, int Np) {
  const Winding w{(sense % 2 != 0) ? 1.0 : -1.0, f32::r(d(D) / 2.0), a,
                  f32::tan(d(alpha) * d(f32::DEG))};

  const std::string coor_sys = ask_name_on(input, " Wire Helix\n Enter coordinate system name ");
  std::string object = ask_name_on(input, " Enter ground plane object name ");
  write_tabulated_mesh(object, coor_sys, mesh_file);

  // The feed probe: a straight wire from the ground plane up to the first helix point.
  object = ask_name_on(input, " Enter feed probe object name ");
  const float probe_x[2] = {w.R, w.R};
  const float probe_y[2] = {0.0f, 0.0f};
  const float probe_z[2] = {0.0f, Lp};
  STRAITW(2, probe_x, probe_y, probe_z, a, units, object, coor_sys);

  // Point 1: the top of the feed probe.
  HelixPoints h;
  h.x[0] = w.R;
  h.y[0] = 0.0f;
  h.z[0] = Lp;
  h.radius[0] = a;
  h.count = 1;

  const float delta0 = f32::r(2.0 * PI * d(N0) / K0);
  float phi_last = initial_section(h, w, Lp, alpha0, delta0, K0);
  const HelixPlan plan = helix_plan(N, N0, Nt, Np);
  phi_last = main_section(h, w, D, Np, plan, K0, delta0, phi_last);
  if (Nt > 0.0f) taper_section(h, w, D, T, Nt, Np, plan, phi_last);

  const std::string summary = Line(" Helix length: ")
                                  .F(9, 3, h.last_z())
                                  .t(" Lines in Curve Object:")
                                  .I(4, h.count + 8)
                                  .nl()
                                  .t(" Enter object name for helix curved wire ")
                                  .str();
  object = ask_name_on(input, summary);
  CURVEW(h.count, h.x, h.y, h.z, h.radius, units, object, coor_sys);
}
