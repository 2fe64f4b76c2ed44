#include "gmgroud.h"

#include <string_view>

#include "f32.h"
#include "meshrec.h"
#include "units.h"

namespace {

using f32::d;
using f32::r;

constexpr int MAX_NODE = 265;

// The 7 by 7 grid of the central square: node numbers by row (y from 3s down to
// -3s) and column (x from -3s to 3s).
constexpr int SQUARE[7][7] = {
    {28, 27, 26, 13, 14, 15, 16}, {25, 24, 23, 9, 10, 11, 12}, {22, 21, 20, 5, 6, 7, 8},
    {19, 18, 17, 1, 2, 3, 4},     {32, 31, 30, 29, 41, 42, 43}, {36, 35, 34, 33, 44, 45, 46},
    {40, 39, 38, 37, 47, 48, 49},
};

// Inner point (a central-square node) of each station 0 to 23: once around the
// boundary of the central square.
constexpr int INNER[24] = {4,  8,  12, 16, 15, 14, 13, 26, 27, 28, 25, 22,
                           19, 32, 36, 40, 39, 38, 37, 47, 48, 49, 46, 43};

// Plate without cup: nodes 1/3 and 2/3 of the way out and the outline node of
// each station.
constexpr int PLAIN_STATION[24][3] = {
    {92, 93, 94},    {95, 96, 97},    {98, 99, 100},   {53, 57, 61},    {52, 56, 60},
    {51, 55, 59},    {50, 54, 58},    {62, 65, 68},    {63, 66, 69},    {64, 67, 70},
    {107, 108, 109}, {104, 105, 106}, {101, 102, 103}, {110, 111, 112}, {113, 114, 115},
    {74, 78, 82},    {73, 77, 81},    {72, 76, 80},    {71, 75, 79},    {83, 86, 89},
    {84, 87, 90},    {85, 88, 91},    {119, 120, 121}, {116, 117, 118},
};

// The four patches of the central square.
constexpr int SQUARE_PATCH[4][16] = {
    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
    {19, 18, 17, 1, 22, 21, 20, 5, 25, 24, 23, 9, 28, 27, 26, 13},
    {40, 39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 19, 18, 17, 1},
    {37, 47, 48, 49, 33, 44, 45, 46, 29, 41, 42, 43, 1, 2, 3, 4},
};

// The ring patches 5 to 12 of the plate without cup.
constexpr int PLAIN_PATCH[8][16] = {
    {13, 14, 15, 16, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61},
    {28, 27, 26, 13, 64, 63, 62, 50, 67, 66, 65, 54, 70, 69, 68, 58},
    {82, 81, 80, 79, 78, 77, 76, 75, 74, 73, 72, 71, 40, 39, 38, 37},
    {79, 89, 90, 91, 75, 86, 87, 88, 71, 83, 84, 85, 37, 47, 48, 49},
    {4, 92, 93, 94, 8, 95, 96, 97, 12, 98, 99, 100, 16, 53, 57, 61},
    {103, 102, 101, 19, 106, 105, 104, 22, 109, 108, 107, 25, 70, 67, 64, 28},
    {82, 78, 74, 40, 115, 114, 113, 36, 112, 111, 110, 32, 103, 102, 101, 19},
    {49, 85, 88, 91, 46, 119, 120, 121, 43, 116, 117, 118, 4, 92, 93, 94},
};

// The last node of each run of the plate without cup; each run starts after the
// previous one and is followed by its patch (5 to 12).
constexpr int PLAIN_RUN_END[8] = {61, 70, 82, 91, 100, 109, 115, 121};

// Stations of each quadrant in the order they are written: the mirror images of
// the first-quadrant stations 0 to 6, each axis station once.
constexpr int QUADRANT_STATIONS[4][7] = {
    {0, 1, 2, 3, 4, 5, 6}, {12, 11, 10, 9, 8, 7, -1}, {13, 14, 15, 16, 17, 18, -1},
    {23, 22, 21, 20, 19, -1, -1}};

// First-quadrant points of stations 0 to 6 (a point per station: x, y).
struct Station {
  float x[7];
  float y[7];
};

// The first-quadrant station that station u mirrors, and the signs of the mirror.
void mirror(int u, int& t, bool& negate_x, bool& negate_y) {
  if (u <= 6) {
    t = u, negate_x = false, negate_y = false;
  } else if (u <= 12) {
    t = 12 - u, negate_x = true, negate_y = false;
  } else if (u <= 18) {
    t = u - 12, negate_x = true, negate_y = true;
  } else {
    t = 24 - u, negate_x = false, negate_y = true;
  }
}

// Node coordinates by node number (index 0 unused).
struct NodeTable {
  float x[MAX_NODE + 1];
  float y[MAX_NODE + 1];
  float z[MAX_NODE + 1];

  // Node n at the point of station u mirrored from first-quadrant point t, at
  // height h.
  void place(int n, int u, const Station& p, float h) {
    int t;
    bool nx, ny;
    mirror(u, t, nx, ny);
    x[n] = nx ? -p.x[t] : p.x[t];
    y[n] = ny ? -p.y[t] : p.y[t];
    z[n] = h;
  }
  void write(int n) const { WRNODE(n, x[n], y[n], z[n]); }
};

// The point 1/3 of the way from P to Q (which = 1) or 2/3 of the way (which = 2),
// for every first-quadrant station.
Station between(const Station& P, const Station& Q, int which) {
  const double wp = which == 1 ? d(f32::TWO_THIRDS) : d(f32::THIRD);
  const double wq = which == 1 ? d(f32::THIRD) : d(f32::TWO_THIRDS);
  Station s{};
  for (int t = 0; t <= 6; ++t) {
    s.x[t] = r(wp * d(P.x[t]) + wq * d(Q.x[t]));
    s.y[t] = r(wp * d(P.y[t]) + wq * d(Q.y[t]));
  }
  return s;
}

void write_patch(int patch, const int (&nodes)[16]) { PATCH16(patch, nodes, 0, 0, NO_ATTRIBUTE); }

// The title line: rectangular when the top and centre widths are equal, else
// hexagonal; with or without the cup.
std::string_view plate_title(bool rectangular, bool with_cup) {
  if (rectangular)
    return with_cup ? " MoM Mesh Rectangular ground plane with Cup"
                    : " MoM Mesh Rectangular ground plane without Cup";
  return with_cup ? " MoM Mesh Hexangular ground plane with Cup"
                  : " MoM Mesh Hexangular ground plane without Cup";
}

// First-quadrant points of the circle of radius R, every 15 degrees from the x axis.
Station cup_circle(float R) {
  Station circle{};
  circle.x[0] = R, circle.y[0] = 0.0f;
  for (int t = 1; t <= 5; ++t) {
    const double angle = 15.0 * t * d(f32::DEG);
    circle.x[t] = r(d(R) * d(f32::cos(angle)));
    circle.y[t] = r(d(R) * d(f32::sin(angle)));
  }
  circle.x[6] = 0.0f, circle.y[6] = R;
  return circle;
}

// First-quadrant points of the plate's outline: half-widths C at the centre and T
// along the top, H across.
Station plate_outline(float C, float T, float H) {
  const double third = d(f32::THIRD), two_thirds = d(f32::TWO_THIRDS);
  return Station{{C, r(two_thirds * d(C) + third * d(T)), r(third * d(C) + two_thirds * d(T)), T,
                  r(two_thirds * d(T)), r(third * d(T)), 0.0f},
                 {0.0f, r(third * d(H)), r(two_thirds * d(H)), H, H, H, H}};
}

// The central square of side 6s (a = 3s): nodes 1 to 49, each quarter's nodes
// followed by its patch (1 to 4).
void write_square(NodeTable& nodes, float s, float s2, float a) {
  const float grid[7] = {-a, -s2, -s, 0.0f, s, s2, a};
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 7; ++col) {
      const int n = SQUARE[row][col];
      nodes.x[n] = grid[col];
      nodes.y[n] = grid[6 - row];
      nodes.z[n] = 0.0f;
    }
  }
  constexpr int SQUARE_RUN_END[4] = {16, 28, 40, 49};
  for (int p = 0, n = 1; p < 4; ++p) {
    for (; n <= SQUARE_RUN_END[p]; ++n) nodes.write(n);
    write_patch(p + 1, SQUARE_PATCH[p]);
  }
}

// The plate without cup: one ring from the square out to the outline, with its
// stations 1/3 and 2/3 of the way and on the outline: nodes 50 to 121, each run
// followed by its patch (5 to 12).
void write_plain_ring(NodeTable& nodes, const Station& inner, const Station& outline) {
  const Station one_third = between(inner, outline, 1);
  const Station two_thirds = between(inner, outline, 2);
  for (int u = 0; u < 24; ++u) {
    nodes.place(PLAIN_STATION[u][0], u, one_third, 0.0f);
    nodes.place(PLAIN_STATION[u][1], u, two_thirds, 0.0f);
    nodes.place(PLAIN_STATION[u][2], u, outline, 0.0f);
  }
  for (int p = 0, n = 50; p < 8; ++p) {
    for (; n <= PLAIN_RUN_END[p]; ++n) nodes.write(n);
    write_patch(p + 5, PLAIN_PATCH[p]);
  }
}

// One quadrant of a ring of the plate with cup, the floor ring (base 50) or the
// outer ring (base 122): its nodes station by station, then its two patches.
void write_ring_quadrant(const NodeTable& nodes, int base, int quadrant, int first_patch) {
  for (int u : QUADRANT_STATIONS[quadrant]) {
    if (u < 0) break;
    for (int k = 0; k < 3; ++k) nodes.write(base + 3 * u + k);
  }
  for (int q = 2 * quadrant; q <= 2 * quadrant + 1; ++q) {
    int patch[16];
    for (int m = 0; m < 4; ++m) {
      const int u = (3 * q + m) % 24;
      patch[4 * m] = base == 50 ? INNER[u] : 52 + 3 * u;
      for (int k = 0; k < 3; ++k) patch[4 * m + 1 + k] = base + 3 * u + k;
    }
    write_patch(first_patch + q, patch);
  }
}

// The plate with a cup of height h on the circle: the floor ring from the square
// to the circle (nodes 50 to 121, patches 5 to 12), the outer ring from the
// circle to the outline (nodes 122 to 193, patches 13 to 20), both quadrant by
// quadrant, then the cup's wall in three levels above the circle (nodes 194 to
// 265, patches 21 to 28).
void write_cup_rings(NodeTable& nodes, const Station& inner, const Station& circle,
                     const Station& outline, float h) {
  const Station cup_1 = between(inner, circle, 1);
  const Station cup_2 = between(inner, circle, 2);
  const Station outer_1 = between(circle, outline, 1);
  const Station outer_2 = between(circle, outline, 2);
  const float h3 = r(d(h) * d(f32::THIRD));
  const float h23 = r(2.0 * d(h3));
  for (int u = 0; u < 24; ++u) {
    nodes.place(50 + 3 * u, u, cup_1, 0.0f);
    nodes.place(51 + 3 * u, u, cup_2, 0.0f);
    nodes.place(52 + 3 * u, u, circle, 0.0f);
    nodes.place(122 + 3 * u, u, outer_1, 0.0f);
    nodes.place(123 + 3 * u, u, outer_2, 0.0f);
    nodes.place(124 + 3 * u, u, outline, 0.0f);
    nodes.place(194 + 3 * u, u, circle, h3);
    nodes.place(195 + 3 * u, u, circle, h23);
    nodes.place(196 + 3 * u, u, circle, h);
  }

  for (int quadrant = 0; quadrant < 4; ++quadrant) write_ring_quadrant(nodes, 50, quadrant, 5);
  for (int quadrant = 0; quadrant < 4; ++quadrant) write_ring_quadrant(nodes, 122, quadrant, 13);

  for (int level = 0; level < 3; ++level)
    for (int u = 0; u < 24; ++u) nodes.write(194 + 3 * u + level);
  for (int q = 0; q < 8; ++q) {
    int patch[16];
    for (int m = 0; m < 4; ++m) {
      const int u = (3 * q + m) % 24;
      patch[4 * m] = 52 + 3 * u;
      for (int k = 0; k < 3; ++k) patch[4 * m + 1 + k] = 194 + 3 * u + k;
    }
    write_patch(21 + q, patch);
  }
}

}  // namespace

void GMGROUD(float antenna, float y_width, float x_top, float x_centre, int cup, float cup_diameter,
             float cup_height, int units) {
  const double f = d(unit_factor(units));
  const float w = r(d(antenna) * f);
  const float W = r(d(y_width) * f);
  const float Xt = r(d(x_top) * f);
  const float Xc = r(d(x_centre) * f);
  const float D = r(d(cup_diameter) * f);
  const float h = r(d(cup_height) * f);

  const float s = r(d(w) / 6.0);
  const float s2 = r(2.0 * d(s));
  const float a = r(3.0 * d(s));
  const float C = r(d(Xc) / 2.0);
  const float T = r(d(Xt) / 2.0);
  const float H = r(d(W) / 2.0);
  const float R = r(d(D) * d(1.002862f) / 2.0);
  const bool with_cup = cup == 1;

  // First-quadrant points of stations 0 to 6 on the square's boundary and on the
  // outline (and on the cup's circle, for the plate with cup).
  const Station inner{{a, a, a, a, s2, s, 0.0f}, {0.0f, s, s2, a, a, a, a}};
  const Station outline = plate_outline(C, T, H);

  mesh_opening(plate_title(x_top == x_centre, with_cup));
  NodeTable nodes;
  write_square(nodes, s, s2, a);
  if (with_cup)
    write_cup_rings(nodes, inner, cup_circle(R), outline, h);
  else
    write_plain_ring(nodes, inner, outline);
}
