// The arc tangent with 32-bit results: the short series must give exactly the
// float of the library's atan2 for every argument pair, also where it leaves the
// decision to the library.  The decimal reader: the float nearest to the text.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdio>
#include <string>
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

namespace {

// The float nearest to a decimal text, as std::from_chars reads it (the reference
// of the reader), with D exponents read as E ones.
bool reference_real(std::string text, float& value) {
  for (char& c : text)
    if (c == 'd' || c == 'D') c = 'e';
  std::size_t start = text[0] == '+' || text[0] == '-' ? 1 : 0;
  const auto res = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
  if (text[0] == '-') value = -value;
  return true;
}

// The reader's fast path against the reference, on the texts the writers and the
// engineer write (fixed and exponent forms of random floats), on the decimal
// halfway between two floats, and at the edges of the fast path: 2^24 as the
// digits, 15 and 16 digits, powers of ten at 10^22 and beyond, three-digit
// exponents, subnormal and out-of-range results, signs and zeros.
TEST(ParseReal, TheFastPathGivesTheNearestFloat) {
  std::vector<std::string> texts = {
      "16777215", "16777216", "16777217", "1.6777217", "999999999999999", "9999999999999999", "0.000000000000001",
      "1e22", "1e23", "1e-22", "1e-23", "123456789012345e-22", "1.5e038", "3.4028235e38", "3.4028236e38",
      "1.1754944e-38", "1.1754942e-38", "1e-45", "7e-46", "-0", "+0.0", "-0e5", ".5", "5.", "-.25d1", "2.500000E-01",
      "1.2345678E+02", "8.3886075E+06", "0.33333334", "1D2", "1e+0", "1e-0"};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> bits;
  char buffer[64];
  for (int i = 0; i < 100000; ++i) {
    const float f = std::bit_cast<float>(bits(random));
    if (!std::isfinite(f)) continue;
    const char* formats[] = {"%.6E", "%.5E", "%.7E", "%.3f", "%.9g", "%.1f"};
    std::snprintf(buffer, sizeof buffer, formats[i % 6], static_cast<double>(f));
    texts.push_back(buffer);
    const float g = std::nextafter(f, INFINITY);
    std::snprintf(buffer, sizeof buffer, "%.9e", (static_cast<double>(f) + static_cast<double>(g)) / 2);
    texts.push_back(buffer);
  }
  for (const std::string& t : texts) {
    float want = 0.0f, got = 0.0f, fast = 0.0f;
    bool out_of_range = false;
    const bool ok = f32::parse_real(t, got, out_of_range);
    ASSERT_EQ(ok, reference_real(t, want)) << t;
    if (!ok) continue;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(want)) << t;
    // Where the fast path takes the whole text, it gives that float itself.
    if (f32::read_common_form(t, fast) == t.size()) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(fast), std::bit_cast<std::uint32_t>(want)) << t;
    }
  }
}

// What is not a real: no digits, a second point, an exponent without digits,
// other characters; and what is a real out of range.
TEST(ParseReal, RefusesWhatIsNotARealAndTellsTheRange) {
  for (const char* t : {"", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "1,5", "1 ", " 1", "0x10", "inf", "nan", "1e5x"}) {
    float v = 7.0f;
    bool out_of_range = true;
    EXPECT_FALSE(f32::parse_real(t, v, out_of_range)) << t;
    EXPECT_FALSE(out_of_range) << t;
    EXPECT_EQ(v, 7.0f) << t;
  }
  for (const char* t : {"1e39", "-4e38", "1e-46", "1e99999"}) {
    float v = 7.0f;
    bool out_of_range = false;
    EXPECT_FALSE(f32::parse_real(t, v, out_of_range)) << t;
    EXPECT_TRUE(out_of_range) << t;
  }
}

}  // namespace
