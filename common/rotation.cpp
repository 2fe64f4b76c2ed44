#include "rotation.h"

#include <cassert>

#include "f32.h"

namespace {
inline float& at(float* m, int i, int j) { return m[(j - 1) * 3 + (i - 1)]; }
}  // namespace

void AXRTA(float angle, int axis, float* R) {
  assert(axis >= 1 && axis <= 3);
  float ca = f32::cos(f32::d(angle));
  float sa = f32::sin(f32::d(angle));
  if (axis == 2) sa = -sa;
  // The sine above the diagonal, its negative below, the cosine on it; then the
  // row and column of the axis as in the identity.
  at(R, 1, 1) = ca;
  at(R, 1, 2) = sa;
  at(R, 1, 3) = sa;
  at(R, 2, 1) = -sa;
  at(R, 2, 2) = ca;
  at(R, 2, 3) = sa;
  at(R, 3, 1) = -sa;
  at(R, 3, 2) = -sa;
  at(R, 3, 3) = ca;
  for (int i = 1; i <= 3; ++i) {
    at(R, i, axis) = 0.0f;
    at(R, axis, i) = 0.0f;
  }
  at(R, axis, axis) = 1.0f;
}

namespace {

// MTMULT of two 3 x 3 matrices: the same sums in the same order, as straight code.
void multiply3(const float* A, const float* B, float* P) {
  for (int j = 0; j < 3; ++j) {
    const double b0 = f32::d(B[3 * j]), b1 = f32::d(B[3 * j + 1]), b2 = f32::d(B[3 * j + 2]);
    for (int i = 0; i < 3; ++i) {
      float sum = f32::r(0.0 + f32::d(A[i]) * b0);
      sum = f32::r(f32::d(sum) + f32::d(A[3 + i]) * b1);
      P[3 * j + i] = f32::r(f32::d(sum) + f32::d(A[6 + i]) * b2);
    }
  }
}

// MTMULT of a row of three and a 3 x 3 matrix (a point turned): the same sums in
// the same order.
void multiply_row3(const float* A, const float* B, float* P) {
  for (int j = 0; j < 3; ++j) {
    float sum = f32::r(0.0 + f32::d(A[0]) * f32::d(B[3 * j]));
    sum = f32::r(f32::d(sum) + f32::d(A[1]) * f32::d(B[3 * j + 1]));
    P[j] = f32::r(f32::d(sum) + f32::d(A[2]) * f32::d(B[3 * j + 2]));
  }
}

}  // namespace

void MTMULT(const float* A, const float* B, float* P, int L, int M, int N) {
  // Every rotation is a product of 3 x 3 matrices, and every point turned one of a
  // row of three and such a matrix.
  if (L == 3 && M == 3 && N == 3) return multiply3(A, B, P);
  if (L == 1 && M == 3 && N == 3) return multiply_row3(A, B, P);
  for (int i = 1; i <= L; ++i) {
    for (int j = 1; j <= N; ++j) {
      float sum = 0.0f;
      for (int k = 1; k <= M; ++k)
        sum = f32::r(f32::d(sum) + f32::d(A[(k - 1) * L + (i - 1)]) * f32::d(B[(j - 1) * M + (k - 1)]));
      P[(j - 1) * L + (i - 1)] = sum;
    }
  }
}

// The working matrices T and U of EULER and ROTATE are written before they are
// read, so nothing of one call reaches the next.
void EULER(const float* angles, const int* axes, float* R) {
  float T[9], U[9];
  AXRTA(angles[0], axes[0], R);
  AXRTA(angles[1], axes[1], T);
  MTMULT(T, R, U, 3, 3, 3);
  AXRTA(angles[2], axes[2], T);
  MTMULT(T, U, R, 3, 3, 3);
}

void ROTATE(const float* angles, const int* axes, float* R) {
  float T[9], U[9];
  AXRTA(angles[0], axes[0], R);
  AXRTA(angles[1], axes[1], T);
  MTMULT(R, T, U, 3, 3, 3);
  AXRTA(angles[2], axes[2], T);
  MTMULT(U, T, R, 3, 3, 3);
}

void VLINC(float a, const float* u, float b, const float* w, float* r) {
  for (int i = 0; i < 3; ++i) r[i] = f32::r(f32::d(a) * f32::d(u[i]) + f32::d(b) * f32::d(w[i]));
}

void grasp_rotation(float theta, float phi, float psi, float* R) {
  const float angles[3] = {f32::rad(phi), f32::rad(theta),
                           f32::r((f32::d(psi) - f32::d(phi)) * f32::d(f32::DEG))};
  static const int axes[3] = {3, 2, 3};
  EULER(angles, axes, R);
}

void grasp_place(const float* R, const float* p, const float* origin, float* result) {
  // MTMULT(p, R, t, 1, 3, 3) and VLINC(1, t, 1, origin, result) written out, with
  // the same roundings in the same order (the sum starts at +0, as there).  Feed
  // points are placed once per feed of every element, so this is one of the most
  // frequent computations of an array.
  float t[3];
  for (int j = 0; j < 3; ++j) {
    const float* column = R + 3 * j;
    float sum = f32::r(0.0 + f32::d(p[0]) * f32::d(column[0]));
    sum = f32::r(f32::d(sum) + f32::d(p[1]) * f32::d(column[1]));
    t[j] = f32::r(f32::d(sum) + f32::d(p[2]) * f32::d(column[2]));
  }
  for (int i = 0; i < 3; ++i) result[i] = f32::r(f32::d(t[i]) + f32::d(origin[i]));
}
