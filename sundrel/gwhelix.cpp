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

// The point list of the helix (index 0 is point 1) and the feed probe ends; kept
// for the whole run.
float hx[HELIX_MAX_POINTS];
float hy[HELIX_MAX_POINTS];
float hz[HELIX_MAX_POINTS];
float hr[HELIX_MAX_POINTS];
float probe_x[2];
float probe_y[2];
float probe_z[2];

void trace(std::string_view label, float x, int index, float y) {
  write_line(CONSOLE_OUT, FreeList().text(label).num(x).num(index).num(y).str());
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
  const double pi = d(f32::PI);
  // +1 for an odd sense (right hand), -1 for an even one (left hand).
  const double sigma = (sense % 2 != 0) ? 1.0 : -1.0;
  const float R = f32::r(d(D) / 2.0);

  const std::string coor_sys =
      ask_name_on(input, " Wire Helix\n Enter coordinate system name ");
  std::string object = ask_name_on(input, " Enter ground plane object name ");
  write_tabulated_mesh(object, coor_sys, mesh_file);

  object = ask_name_on(input, " Enter feed probe object name ");
  probe_x[0] = R;
  probe_x[1] = R;
  probe_y[0] = 0.0f;
  probe_y[1] = 0.0f;
  probe_z[0] = 0.0f;
  probe_z[1] = Lp;
  const int probe_nodes = 2;
  STRAITW(probe_nodes, probe_x, probe_y, probe_z, a, units, object, coor_sys);

  // Point 1: the top of the feed probe.
  hx[0] = R;
  hy[0] = 0.0f;
  hz[0] = Lp;
  hr[0] = a;
  int np = 1;

  // Initial impedance section: K0 points over N0 turns at pitch angle alpha0.
  const float delta0 = f32::r(2.0 * pi * d(N0) / K0);
  const float tan_alpha0 = f32::tan(d(alpha0) * d(f32::DEG));
  float phi_last = 0.0f;
  for (int k = 1; k <= K0; ++k) {
    const float phi = f32::r(sigma * k * d(delta0));
    hx[np] = f32::r(d(R) * d(f32::cos(d(phi))));
    hy[np] = f32::r(d(R) * d(f32::sin(d(phi))));
    hz[np] = f32::r(d(Lp) + k * (d(delta0) * d(R)) * d(tan_alpha0));
    hr[np] = a;
    ++np;
    trace(" 15 x:", hx[np - 1], np, hy[np - 1]);
    phi_last = phi;
  }
  const float zb = hz[np - 1];

  // Main section: Np points per turn at pitch angle alpha.
  const HelixPlan plan = helix_plan(N, N0, Nt, Np);
  const float delta = f32::r(2.0 * pi / Np);
  const float tan_alpha = f32::tan(d(alpha) * d(f32::DEG));
  const float dz = f32::r(d(tan_alpha) * pi * d(D) / Np);
  const int M = static_cast<int>(plan.main_points);
  for (int k = 1; k <= M; ++k) {
    const float phi = f32::r(sigma * (k * d(delta) + K0 * d(delta0)));
    hx[np] = f32::r(d(R) * d(f32::cos(d(phi))));
    hy[np] = f32::r(d(R) * d(f32::sin(d(phi))));
    hz[np] = f32::r(d(zb) + k * d(dz));
    hr[np] = a;
    ++np;
    trace(" 5 x:", hx[np - 1], np, hy[np - 1]);
    phi_last = phi;
  }

  // The partial turn left at the end of the main section.
  if (plan.main_rest > 0.0f) {
    const float rest = plan.main_rest;
    phi_last = f32::r(d(phi_last) + sigma * 2.0 * pi * d(rest));
    hx[np] = f32::r(d(R) * d(f32::cos(d(phi_last))));
    hy[np] = f32::r(d(R) * d(f32::sin(d(phi_last))));
    hz[np] = f32::r(d(hz[np - 1]) + d(tan_alpha) * 2.0 * pi * d(rest) * d(R));
    hr[np] = a;
    ++np;
    trace(" f t x:", hx[np - 1], np, hy[np - 1]);
  }

  // Taper: the diameter falls linearly to T percent of D over Nt turns, with twice
  // the points per turn.
  if (Nt > 0.0f) {
    const int Q = static_cast<int>(plan.taper_points);
    const float f = f32::r(1.0 - d(T) / 100.0);
    write_line(CONSOLE_OUT, FreeList().text(" tfac:").num(f).str());
    for (int k = 1; k <= Q; ++k) {
      const float tau = f32::r(k / (2.0 * Np));
      const float dk = f32::r(d(D) * (1.0 - d(f) * d(tau) / d(Nt)));
      const float phi = f32::r(d(phi_last) + sigma * 2.0 * pi * d(tau));
      hx[np] = f32::r(d(dk) / 2.0 * d(f32::cos(d(phi))));
      hy[np] = f32::r(d(dk) / 2.0 * d(f32::sin(d(phi))));
      hz[np] = f32::r(d(hz[np - 1]) + d(tan_alpha) * pi * d(dk) / (2.0 * Np));
      hr[np] = a;
      ++np;
      trace(" 6 x:", hx[np - 1], np, hy[np - 1]);
    }
    if (Q > 0) {
      const float tau = f32::r(Q / (2.0 * Np));
      phi_last = f32::r(d(phi_last) + sigma * 2.0 * pi * d(tau));
    }
    if (plan.taper_rest > 0.0f) {
      const float rest = plan.taper_rest;
      const float df = f32::r(d(D) * d(T) / 100.0);
      phi_last = f32::r(d(phi_last) + sigma * 2.0 * pi * d(rest));
      hx[np] = f32::r(d(df) / 2.0 * d(f32::cos(d(phi_last))));
      hy[np] = f32::r(d(df) / 2.0 * d(f32::sin(d(phi_last))));
      hz[np] = f32::r(d(hz[np - 1]) + d(tan_alpha) * pi * d(rest) * d(df));
      hr[np] = a;
      ++np;
      trace(" f e x:", hx[np - 1], np, hy[np - 1]);
    }
  }

  const std::string summary = Line(" Helix length: ")
                                  .F(9, 3, hz[np - 1])
                                  .t(" Lines in Curve Object:")
                                  .I(4, np + 8)
                                  .nl()
                                  .t(" Enter object name for helix curved wire ")
                                  .str();
  object = ask_name_on(input, summary);
  CURVEW(np, hx, hy, hz, hr, units, object, coor_sys);
}
