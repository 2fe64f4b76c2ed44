// Vector and rotation helpers.  Matrices are 3x3 (or L x N) arrays of 32-bit
// reals stored column by column: element (i, j), counted from 1, is at index
// (j - 1) * rows + (i - 1).  Axis codes are 1, 2, 3 for x, y, z; angles in radians.
#pragma once

#include "f32.h"

using Mat3 = float[9];
using Vec3 = float[3];

// R = rotation by angle about one axis, the transpose of the usual
// counter-clockwise rotation: it turns base coordinates into the coordinates of a
// system rotated by the angle.
void AXRTA(float angle, int axis, float* R);

// R = A3 * A2 * A1, each Ak the AXRTA matrix of angle k about axis k.
void EULER(const float* angles, const int* axes, float* R);

// R = A1 * A2 * A3 (the reverse order of EULER).
void ROTATE(const float* angles, const int* axes, float* R);

// P = A * B with A of L x M and B of M x N; each sum rounded to 32 bits after each
// step.  P must not share storage with A or B.
void MTMULT(const float* A, const float* B, float* P, int L, int M, int N);

// r = a * u + b * w, element by element; r may be u or w.
void VLINC(float a, const float* u, float b, const float* w, float* r);

// The rotation of a coordinate system given by its GRASP angles theta, phi, psi in
// degrees: EULER((phi, theta, psi - phi) * pi/180, (3, 2, 3)).
void grasp_rotation(float theta, float phi, float psi, float* R);

// A point p of that system placed in the base system: R^T * p + origin.
void grasp_place(const float* R, const float* p, const float* origin, float* result);

// grasp_place of many points with one rotation and origin, which are widened to
// double once for all of them.
class GraspPlacement {
 public:
  GraspPlacement(const float* R, const float* origin) {
    for (int k = 0; k < 9; ++k) r_[k] = f32::d(R[k]);
    for (int k = 0; k < 3; ++k) origin_[k] = f32::d(origin[k]);
  }
  // MTMULT(p, R, t, 1, 3, 3) and VLINC(1, t, 1, origin, result) written out, with
  // the same roundings in the same order (the sum starts at +0, as there).
  void place(const float* p, float* result) const {
    const double p0 = f32::d(p[0]), p1 = f32::d(p[1]), p2 = f32::d(p[2]);
    for (int j = 0; j < 3; ++j) {
      const double* column = r_ + 3 * j;
      float sum = f32::r(0.0 + p0 * column[0]);
      sum = f32::r(f32::d(sum) + p1 * column[1]);
      const float t = f32::r(f32::d(sum) + p2 * column[2]);
      result[j] = f32::r(f32::d(t) + origin_[j]);
    }
  }

 private:
  double r_[9];
  double origin_[3];
};
