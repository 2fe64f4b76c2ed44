// The arc tangent with 32-bit results: the short series must give exactly the
// float of the library's atan2 for every argument pair, also where it leaves the
// decision to the library.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "f32.h"

namespace {

// The float of the library's own value, as every formula rounded it before.
float library_atan2(float y, float x) { return f32::r(std::atan2(f32::d(y), f32::d(x))); }

// Equal bit for bit (every NaN counts as one).
::testing::AssertionResult same_float(float y, float x) {
  const float got = f32::atan2(f32::d(y), f32::d(x));
  const float want = library_atan2(y, x);
  if (std::bit_cast<std::uint32_t>(got) == std::bit_cast<std::uint32_t>(want) ||
      (std::isnan(got) && std::isnan(want)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "atan2(" << std::hexfloat << y << ", " << x << ") gives " << got
                                       << ", the library " << want;
}

TEST(Atan2, AgreesWithTheLibraryOnRandomArguments) {
  std::mt19937_64 random(20261220);
  std::uniform_real_distribution<float> usual(-2.0f, 2.0f);
  for (int k = 0; k < 1000000; ++k) {
    // Any two bit patterns: every magnitude, sign and special value.
    const float y = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    ASSERT_TRUE(same_float(y, x));
    // The magnitudes of voltages and directions.
    ASSERT_TRUE(same_float(usual(random), usual(random)));
  }
}

TEST(Atan2, AgreesWithTheLibraryOnSpecialArguments) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float least = std::numeric_limits<float>::min();
  const float most = std::numeric_limits<float>::max();
  const std::vector<float> values = {0.0f,  -0.0f, 1.0f,  -1.0f, inf,   -inf,  nan,   tiny,  -tiny, least,
                                     -least, most, -most, 1e-30f, 1e30f, 0.5f, -2.0f, 3.0f, 1e-6f, 7.5e5f};
  for (float y : values)
    for (float x : values) EXPECT_TRUE(same_float(y, x));
}

TEST(Atan2, AgreesWithTheLibraryNextToARoundingHalf) {
  // Pairs whose arc tangent lies within 2^-42 of its own value of the halfway
  // point between two floats: the series cannot decide those roundings, and the
  // library's value is taken.
  const float pairs[][2] = {
      {0x1.a0b18p-10f, 1.0f}, {0x1.b48008p-8f, 1.0f}, {0x1.27e2cep-7f, 1.0f}, {0x1.68bcf6p-7f, 1.0f},
      {0x1.1878e2p-5f, 1.0f}, {0x1.2fa2c4p-5f, 1.0f}, {0x1.ea7f4ep-4f, 1.0f}, {0x1.2e1a9cp-2f, 1.0f},
      {0x1.7b725cp-1f, 1.0f}, {0x1.41a7fcp+4f, 1.0f}, {0x1.cd8338p+5f, 1.0f}, {0x1.2441bap-7f, -0.75f},
  };
  for (const auto& p : pairs) {
    EXPECT_TRUE(same_float(p[0], p[1]));
    EXPECT_TRUE(same_float(-p[0], p[1]));
    EXPECT_TRUE(same_float(p[1], p[0]));
  }
}

}  // namespace
