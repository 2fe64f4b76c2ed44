#include "rotation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "f32.h"

namespace {

float at(const float* m, int i, int j) { return m[(j - 1) * 3 + (i - 1)]; }

void expect_matrix(const float* m, const float (&rows)[3][3], float tol, const char* what) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(m, i, j), rows[i - 1][j - 1], tol) << what << " (" << i << "," << j << ")";
}

TEST(Rotation, AxrtaOfZeroIsTheIdentityForEveryAxis) {
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int axis = 1; axis <= 3; ++axis) {
    float R[9];
    AXRTA(0.0f, axis, R);
    expect_matrix(R, identity, 0.0f, "axis");
  }
}

TEST(Rotation, AxrtaPlacesTheSinesAsTheTransposedRotation) {
  const float half_pi = 1.5707964f;
  const float ca = static_cast<float>(std::cos(static_cast<double>(half_pi)));
  float R[9];
  AXRTA(half_pi, 3, R);
  const float z[3][3] = {{ca, 1, 0}, {-1, ca, 0}, {0, 0, 1}};
  expect_matrix(R, z, 0.0f, "z");
  EXPECT_NE(ca, 0.0f);  // about -4.4e-8, the cosine of the 32-bit pi/2

  const float a = 0.5f;
  const float c = f32::cos(0.5), s = f32::sin(0.5);
  AXRTA(a, 2, R);
  const float y[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  expect_matrix(R, y, 0.0f, "y");
  AXRTA(a, 1, R);
  const float x[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
  expect_matrix(R, x, 0.0f, "x");
}

TEST(Rotation, EulerComposesThreeRotations) {
  const int axes[3] = {3, 2, 3};
  float R[9], A[9];
  const float zero[3] = {0, 0, 0};
  EULER(zero, axes, R);
  const float identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  expect_matrix(R, identity, 0.0f, "zero angles");

  const float one[3] = {0.7f, 0, 0};
  EULER(one, axes, R);
  AXRTA(0.7f, 3, A);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(R[k], A[k]);

  // ROTATE multiplies the same matrices in the opposite order: with rotations about
  // x then z the two differ.
  const float angles[3] = {0.3f, 0.0f, 0.4f};
  const int xz[3] = {1, 2, 3};
  float E[9], Q[9];
  EULER(angles, xz, E);
  ROTATE(angles, xz, Q);
  float A1[9], A3[9], P[9];
  AXRTA(0.3f, 1, A1);
  AXRTA(0.4f, 3, A3);
  MTMULT(A1, A3, P, 3, 3, 3);
  // A2 is the identity, so A1 * A2 is A1 to the bit and ROTATE is A1 * A3 exactly.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(Q[k], P[k]) << k;
  EXPECT_GT(std::fabs(E[3] - Q[3]) + std::fabs(E[2] - Q[2]), 1e-3f);
}

TEST(Rotation, MtmultAndVlinc) {
  float R[9];
  AXRTA(0.5f, 1, R);
  const float v[3] = {1, 0, 0};
  float t[3];
  MTMULT(v, R, t, 1, 3, 3);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(t[j - 1], at(R, 1, j));

  float w[3] = {1.5f, -2.0f, 0.25f};
  VLINC(1.0f, w, 1.0f, w, w);
  EXPECT_EQ(w[0], 3.0f);
  EXPECT_EQ(w[1], -4.0f);
  EXPECT_EQ(w[2], 0.5f);

  float P[4] = {5, 5, 5, 5};
  MTMULT(v, R, P, 1, 0, 3);  // M < 1: all zero
  EXPECT_EQ(P[0], 0.0f);
  EXPECT_EQ(P[2], 0.0f);
  EXPECT_EQ(P[3], 5.0f);
}

// Every placed coordinate to the bit.  The expected values come from a separate
// calculation in double precision with a rounding to 32 bits after every sum step
// of MTMULT, of each cosine and sine and of each named value
// (tests/support/reference.py); "within rounding" of the textbook values shows in
// the last bits: the cosine of the 32-bit pi/2 is -4.371139e-8, not 0.
TEST(Rotation, GraspAnglePlacementToTheBit) {
  struct Case {
    float theta, phi, psi;
    float p[3];
    float origin[3];
    float expected[3];
  } cases[] = {
      {90, 0, 0, {0, 0, 1}, {0, 0, 0}, {1, 0, -0x1.777a5cp-25f}},
      {0, 30, 0, {0.3f, -0.2f, 0.7f}, {0, 0, 0}, {0.3f, -0.2f, 0.7f}},
      {0, 30, 30, {1, 0, 0}, {0, 0, 0}, {0x1.bb67aep-1f, 0.5f, 0}},
      {0, 0, 90, {1, 0, 0}, {0, 0, 0}, {-0x1.777a5cp-25f, 1, 0}},
      {90, 0, 0, {0, 0, 0.1f}, {1, 0, 0}, {0x1.19999ap+0f, 0, -0x1.2c61e4p-28f}},
      {37.5f, -121.25f, 63.125f, {0.0123f, -0.0456f, 0.0789f}, {1.5f, -2.25f, 0.125f},
       {0x1.85067ap+0f, -0x1.26d89cp+1f, 0x1.93d2a8p-3f}},
      {12.5f, 200, -45.75f, {-0.25f, 0.125f, 0.0625f}, {0, 0, 0},
       {-0x1.90e35ep-4f, 0x1.0bdbe8p-2f, 0x1.03f0f4p-4f}},
      // Summed in double without the rounding after each step, all three
      // coordinates would come out one unit in the last place away.
      {114.38f, -11.28f, -8.93f, {-0.6450f, -0.8436f, -0.7023f}, {0, 0, 0},
       {-0x1.19d8c4p-1f, -0x1.8da6f2p-1f, 0x1.b0d61cp-1f}},
  };
  for (const auto& c : cases) {
    float R[9], out[3];
    grasp_rotation(c.theta, c.phi, c.psi, R);
    grasp_place(R, c.p, c.origin, out);
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(out[k], c.expected[k]) << c.theta << " " << c.phi << " " << c.psi << " coordinate " << k;
  }
}

// grasp_rotation is EULER of its angles to the bit, for angles where sines and
// cosines are zero or one, of either sign, or so small that products of them
// round to zero, for any others, and for angles that EULER itself has to take.
TEST(Rotation, GraspRotationIsEulerOfItsAngles) {
  const float special[] = {0.0f, -0.0f, 90.0f, -90.0f, 180.0f, -180.0f, 270.0f, 360.0f, 45.0f, 1e-30f, -1e-30f,
                           1e30f, -3e38f, 3e38f, 12.5f, -121.25f, 1e-40f, -1e-40f, 1e-44f,
                           std::numeric_limits<float>::infinity()};
  std::vector<float> angles(std::begin(special), std::end(special));
  std::uint32_t state = 2024;
  for (int k = 0; k < 60; ++k) {
    state = state * 1664525u + 1013904223u;
    angles.push_back(static_cast<float>(static_cast<double>(state) / 4294967296.0 * 720.0 - 360.0));
  }
  const int axes[3] = {3, 2, 3};
  int compared = 0;
  for (float theta : angles)
    for (float phi : angles)
      for (std::size_t k = 0; k < angles.size(); k += 7) {
        const float psi = angles[(k + static_cast<std::size_t>(compared)) % angles.size()];
        const float euler_angles[3] = {f32::rad(phi), f32::rad(theta),
                                       f32::r((f32::d(psi) - f32::d(phi)) * f32::d(f32::DEG))};
        float want[9], got[9];
        EULER(euler_angles, axes, want);
        grasp_rotation(theta, phi, psi, got);
        for (int m = 0; m < 9; ++m)
          ASSERT_EQ(std::bit_cast<std::uint32_t>(got[m]), std::bit_cast<std::uint32_t>(want[m]))
              << theta << " " << phi << " " << psi << " element " << m;
        ++compared;
      }
  EXPECT_GT(compared, 50000);
}

// The portable form of the rounding gives the same floats as the one in use, also
// in a loop the optimiser may vectorise.
TEST(Rotation, BothRoundingFormsAgree) {
  std::uint32_t state = 99;
  double a[64], b[64];
  for (int k = 0; k < 64; ++k) {
    state = state * 1664525u + 1013904223u;
    a[k] = static_cast<double>(state) / 4294967296.0 - 0.5;
    state = state * 1664525u + 1013904223u;
    b[k] = static_cast<double>(state) / 4294967296.0 * 3.0;
  }
  float in_use[64], portable[64];
  for (int k = 0; k < 64; ++k) {
    in_use[k] = f32::r(f32::d(f32::r(a[k] * b[k])) + a[k]);
    portable[k] = f32::r_volatile(f32::d(f32::r_volatile(a[k] * b[k])) + a[k]);
  }
  for (int k = 0; k < 64; ++k) EXPECT_EQ(in_use[k], portable[k]) << k;
}

}  // namespace
