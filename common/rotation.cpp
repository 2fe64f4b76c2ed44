#include "rotation.h"

#include <cassert>
#include <cmath>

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
  // EULER(angles, (3, 2, 3)) written out.  The three AXRTA matrices are
  //   A1 = [c1 s1 0; -s1 c1 0; 0 0 1], A2 = [c2 0 n2; 0 1 0; -n2 0 c2] (n2 = -s2),
  //   A3 = [c3 s3 0; -s3 c3 0; 0 0 1],
  // and U = A2 * A1, R = A3 * U as MTMULT sums them: from +0, each step rounded.
  // Of a product with a factor 1 only the other factor remains.  A first step
  // that adds a product with a zero factor gives +0, so the sum really starts at
  // the first other step.  A later step that adds one (then_zero below) leaves the
  // sum as it was, unless a rounding took it to -0: so it stays.  That holds for
  // finite sines and cosines; other angles take EULER itself.
  const float c1 = f32::cos(f32::d(angles[0])), s1 = f32::sin(f32::d(angles[0]));
  const float c2 = f32::cos(f32::d(angles[1])), s2 = f32::sin(f32::d(angles[1]));
  const float c3 = f32::cos(f32::d(angles[2])), s3 = f32::sin(f32::d(angles[2]));
  if (!std::isfinite(c1 + s1 + c2 + s2 + c3 + s3)) {
    static const int axes[3] = {3, 2, 3};
    EULER(angles, axes, R);
    return;
  }
  // sum + 0 * x, rounded.
  const auto then_zero = [](float sum, double x) { return f32::r(f32::d(sum) + 0.0 * x); };
  const float n2 = -s2;
  const double m1 = -f32::d(s1), m2 = -f32::d(n2), m3 = -f32::d(s3);
  // U column by column: (U11, U21, U31), (U12, U22, U32), (U13, U23, U33).
  const float u11 = then_zero(then_zero(f32::r(0.0 + f32::d(c2) * f32::d(c1)), m1), f32::d(n2));
  const float u21 = f32::r(0.0 + m1);  // + 0 * 0, which changes no sum that is not -0
  const float u31 = then_zero(then_zero(f32::r(0.0 + m2 * f32::d(c1)), m1), f32::d(c2));
  const float u12 = then_zero(then_zero(f32::r(0.0 + f32::d(c2) * f32::d(s1)), f32::d(c1)), f32::d(n2));
  const float u22 = f32::r(0.0 + f32::d(c1));  // + 0 * 0 as for U21
  const float u32 = then_zero(then_zero(f32::r(0.0 + m2 * f32::d(s1)), f32::d(c1)), f32::d(c2));
  const float u13 = f32::r(0.0 + f32::d(n2));
  const float u23 = 0.0f;  // +0 + 0 * 0 + 0 * 1
  const float u33 = f32::r(0.0 + f32::d(c2));
  const float u[3][3] = {{u11, u21, u31}, {u12, u22, u32}, {u13, u23, u33}};
  for (int j = 0; j < 3; ++j) {
    const double first = f32::d(u[j][0]), second = f32::d(u[j][1]), third = f32::d(u[j][2]);
    const float r1 = f32::r(0.0 + f32::d(c3) * first);
    R[3 * j] = then_zero(f32::r(f32::d(r1) + f32::d(s3) * second), third);
    const float r2 = f32::r(0.0 + m3 * first);
    R[3 * j + 1] = then_zero(f32::r(f32::d(r2) + f32::d(c3) * second), third);
    // Row 3 of A3 is (0, 0, 1).
    R[3 * j + 2] = f32::r(0.0 + third);
  }
}

void grasp_place(const float* R, const float* p, const float* origin, float* result) {
  GraspPlacement(R, origin).place(p, result);
}
