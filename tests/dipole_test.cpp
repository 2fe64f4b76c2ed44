// The dipole geometry: the crossed pair is one dipole turned by +90 degrees, and the
// axis-aligned dipoles of the reflector agree with the rotated ones at no rotation.

#include "dipole.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Dipole, SecondDipoleIsTheFirstTurnedByNinetyDegrees) {
  const DipoleShape shape = dipole_shape(1.3f, 0.7f, 25.0f, 2, 0.1f);
  for (float rotation : {0.0f, 30.0f, 90.0f, -135.0f}) {
    SCOPED_TRACE(rotation);
    DipoleWire first, second;
    rotated_dipoles(shape, rotation, first, second);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(second.x[i], -first.y[i]);
      EXPECT_EQ(second.y[i], first.x[i]);
      // Only the feed heights differ between the two.
      if (i == 0 || i == 4) {
        EXPECT_EQ(second.z[i], first.z[i]);
      }
    }
    EXPECT_FLOAT_EQ(first.z[2] - second.z[2], 0.1f);
  }
}

TEST(Dipole, AxisDipolesMatchTheUnrotatedOnesWithPlainZeros) {
  const DipoleShape shape = dipole_shape(0.5f, 0.25f, 30.0f, 2, 0.02f);
  DipoleWire rx, ry, ax, ay;
  rotated_dipoles(shape, 0.0f, rx, ry);
  axis_dipoles(shape, ax, ay);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ax.x[i], rx.x[i]);
    EXPECT_EQ(ay.y[i], ry.y[i]);
    EXPECT_EQ(ax.z[i], rx.z[i]);
    EXPECT_EQ(ay.z[i], ry.z[i]);
    // Off the dipole's own axis every coordinate is a plain (positive) zero.
    EXPECT_FALSE(std::signbit(ax.y[i]));
    EXPECT_FALSE(std::signbit(ay.x[i]));
  }
}

TEST(Dipole, OneDipoleUnlessTheCountIsTwo) {
  for (int count : {0, 1, 3, -2}) {
    const DipoleShape shape = dipole_shape(1.0f, 0.5f, 0.0f, count, 0.1f);
    EXPECT_FALSE(shape.crossed);
    EXPECT_EQ(shape.z_first, 0.5f);
  }
}

}  // namespace
