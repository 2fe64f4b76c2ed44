#include "clgroud.h"

#include "f32.h"
#include "meshrec.h"
#include "rotation.h"
#include "units.h"

namespace {

using f32::d;
using f32::r;

// Node offset from the centre node by grid position: row i from 3 down to -3,
// column j from -3 to 3.
constexpr int OFFSET[7][7] = {
    {34, 33, 32, 31, 30, 29, 28}, {35, 15, 14, 13, 12, 11, 27}, {36, 16, 4, 3, 2, 10, 26},
    {37, 17, 5, 0, 1, 9, 25},     {38, 18, 6, 7, 8, 24, 48},    {39, 19, 20, 21, 22, 23, 47},
    {40, 41, 42, 43, 44, 45, 46},
};

// Offsets in the order the nodes are written: the centre, the x axis, the y axis,
// the off-axis nodes in groups of mirror images, then the rest of the top and the
// bottom row.
constexpr int WRITE_ORDER[49] = {0,  1,  9,  25, 5,  17, 37, 3,  13, 31, 7,  21, 43,
                                 2,  4,  6,  8,  10, 16, 18, 24, 12, 14, 20, 22, 11,
                                 15, 19, 23, 26, 36, 38, 48, 27, 35, 39, 47, 28, 29,
                                 30, 32, 33, 34, 46, 45, 44, 42, 41, 40};

// The four quadrant patches, each row by row from lowest to highest local y.
constexpr int PATCH_OFFSETS[4][16] = {
    {0, 1, 9, 25, 3, 2, 10, 26, 13, 12, 11, 27, 31, 30, 29, 28},
    {37, 17, 5, 0, 36, 16, 4, 3, 35, 15, 14, 13, 34, 33, 32, 31},
    {40, 41, 42, 43, 39, 19, 20, 21, 38, 18, 6, 7, 37, 17, 5, 0},
    {43, 44, 45, 46, 21, 22, 23, 47, 7, 8, 24, 48, 0, 1, 9, 25},
};

}  // namespace

void CLGROUD(int q, int r_first, float y_width, float x_top, float x_centre, float theta, float phi,
             float psi, const float* position, int units) {
  const double F = d(unit_factor(units));
  const float hy = r(d(y_width) * F / 2.0);
  const float ht = r(d(x_top) * F / 2.0);
  const float hc = r(d(x_centre) * F / 2.0);
  const float origin[3] = {r(d(position[0]) * F), r(d(position[1]) * F), r(d(position[2]) * F)};

  const double third = d(f32::THIRD), two_thirds = d(f32::TWO_THIRDS);
  // Distances from the axes at |i| or |j| = 0, 1, 2, 3.
  const float ys[4] = {0.0f, r(d(hy) * third), r(d(hy) * two_thirds), hy};
  const float hcs[4] = {0.0f, r(d(hc) * third), r(d(hc) * two_thirds), hc};
  const float hts[4] = {0.0f, r(d(ht) * third), r(d(ht) * two_thirds), ht};
  // Weights of the centre width and the top width in the rows |i| = 1 and 2.
  const double centre_weight[3] = {1.0, two_thirds, third};
  const double top_weight[3] = {0.0, third, two_thirds};

  // Local coordinates of the grid by offset.
  float local_x[49], local_y[49];

  for (int row = 0; row < 7; ++row) {
    const int i = 3 - row;
    const int ai = i < 0 ? -i : i;
    for (int col = 0; col < 7; ++col) {
      const int j = col - 3;
      const int aj = j < 0 ? -j : j;
      // The outer columns sum the stored thirds of the half-widths (row 1:
      // 2·hc/3 + ht/3); the inner ones weight the column's thirds by the row.
      float x;
      if (ai == 0) {
        x = hcs[aj];
      } else if (ai == 3) {
        x = hts[aj];
      } else if (aj == 3) {
        x = r(d(hcs[3 - ai]) + d(hts[ai]));
      } else {
        x = r(d(hcs[aj]) * centre_weight[ai] + d(hts[aj]) * top_weight[ai]);
      }
      const int k = OFFSET[row][col];
      local_x[k] = j < 0 ? -x : x;
      local_y[k] = i < 0 ? -ys[ai] : ys[ai];
    }
  }

  float rotation[9];
  grasp_rotation(theta, phi, psi, rotation);

  for (int k : WRITE_ORDER) {
    const int node = q + k;
    if (k == 0) {
      WRNODE(node, origin[0], origin[1], origin[2]);
      continue;
    }
    const float p[3] = {local_x[k], local_y[k], 0.0f};
    float turned[3], placed[3];
    MTMULT(p, rotation, turned, 1, 3, 3);
    VLINC(1.0f, origin, 1.0f, turned, placed);
    WRNODE(node, placed[0], placed[1], placed[2]);
  }

  for (int p = 0; p < 4; ++p) {
    int nodes[16];
    for (int m = 0; m < 16; ++m) nodes[m] = q + PATCH_OFFSETS[p][m];
    PATCH16(r_first + p, nodes, 0, 0, NO_ATTRIBUTE);
  }
}
