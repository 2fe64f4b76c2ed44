// The helix wire model over the ground plane: the mesh reference object, the
// vertical feed probe and the helix through its initial, main and taper sections,
// written to the TOR channel 41.
#pragma once

#include <string_view>

// The most points the helix point list holds.
inline constexpr int HELIX_MAX_POINTS = 501;

// Point counts of the main and taper sections and their leftover partial turns.
// The counts are whole numbers kept as doubles so that answers far out of range
// can be judged before anything is converted.
struct HelixPlan {
  double main_points = 0;    // M = trunc((Nm + 0.01) * Np), Nm = N - Nt - N0
  float main_rest = 0;       // r = N - M / Np - Nt - N0; one more point when > 0
  double taper_points = 0;   // Q = trunc(2 * Nt * Np) when Nt > 0, else 0
  float taper_rest = 0;      // r = Nt - Q / (2 Np) when Nt > 0; one more point when > 0

  // All points of the helix: point 1, the initial section, the main and taper
  // sections and the leftover points.
  double total(int initial_points) const;
};

// The counts for N turns in all, N0 initial turns, Nt taper turns and Np points per
// turn (Np at least 4).
HelixPlan helix_plan(float N, float N0, float Nt, int Np);

// Asks the coordinate-system name and the three object names on the input channel `input`
// and writes the tabulated_mesh reference to `mesh_file`, the feed probe and the
// helix.  Prints a trace line for every helix point after the first.  Expects
// K0 >= 1, Np >= 4 and a plan whose main count is not negative and whose total
// fits the point list.
void GWHELIX(float D, float a, float Lp, float alpha0, float N0, int K0, float alpha, int sense,
             float N, float T, float Nt, int units, int input, std::string_view mesh_file, int Np);
