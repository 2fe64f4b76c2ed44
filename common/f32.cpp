#include "f32.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace f32 {

namespace {

// Powers of ten that a float holds exactly (5^10 < 2^24).
constexpr float EXACT_POW10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// A plain decimal ([sign] digits [. digits], no exponent) whose digits make a whole
// number below 2^24 with at most ten of them after the point: both the number and
// the power of ten are exact floats, so one float division rounds the value
// correctly.  False for anything else, which the general reader takes.
bool parse_short_decimal(std::string_view text, float& value) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t mantissa = 0;
  int digits = 0;
  int after_point = 0;
  bool point = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      mantissa = mantissa * 10 + static_cast<std::uint32_t>(c - '0');
      if (mantissa >= (1u << 24)) return false;
      ++digits;
      if (point) ++after_point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || after_point > 10) return false;
  const float v = static_cast<float>(mantissa) / EXACT_POW10[after_point];
  value = negative ? -v : v;
  return true;
}

// atan(k/16) for k = 0 to 16, each the double nearest to it.
constexpr double ATAN_SIXTEENTHS[17] = {
    0x0.0p+0,
    0x1.ff55bb72cfdeap-5,
    0x1.fd5ba9aac2f6ep-4,
    0x1.7b97b4bce5b02p-3,
    0x1.f5b75f92c80ddp-3,
    0x1.362773707ebccp-2,
    0x1.6f61941e4def1p-2,
    0x1.a64eec3cc23fdp-2,
    0x1.dac670561bb4fp-2,
    0x1.0657e94db30d0p-1,
    0x1.1e00babdefeb4p-1,
    0x1.345f01cce37bbp-1,
    0x1.4978fa3269ee1p-1,
    0x1.5d58987169b18p-1,
    0x1.700a7c5784634p-1,
    0x1.819d0b7158a4dp-1,
    0x1.921fb54442d18p-1,
};
constexpr double PI_DOUBLE = 0x1.921fb54442d18p+1;
constexpr double HALF_PI_DOUBLE = 0x1.921fb54442d18p+0;

// atan(t) for 0 <= t <= 1, with a relative error below 2^-46: c the nearest
// sixteenth, then atan(t) = atan(c) + atan(u) with u = (t - c) / (1 + t c), |u| <= 1/32,
// by its series up to u^11 (the first term left out is below 2^-65 / 13).
double atan_of_unit(double t) {
  const int k = static_cast<int>(t * 16.0 + 0.5);
  const double c = static_cast<double>(k) * 0.0625;
  const double u = (t - c) / (1.0 + t * c);
  const double u2 = u * u;
  const double series =
      u2 * (-1.0 / 3 + u2 * (1.0 / 5 + u2 * (-1.0 / 7 + u2 * (1.0 / 9 + u2 * (-1.0 / 11)))));
  return ATAN_SIXTEENTHS[k] + (u + u * series);
}

}  // namespace

float atan2(double y, double x) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  // Both magnitudes between 1e-150 and 1e150 (no zero, infinity or NaN): the
  // quotient below is a normal double.
  if (ax > 1e-150 && ax < 1e150 && ay > 1e-150 && ay < 1e150) {
    double a = ay <= ax ? atan_of_unit(ay / ax) : HALF_PI_DOUBLE - atan_of_unit(ax / ay);
    if (x < 0.0) a = PI_DOUBLE - a;
    // a is within 2^-46 a of the exact arc tangent, and so is the library's value;
    // when every value within 2^-40 a rounds to the same float, so do both.
    const double margin = a * 0x1p-40;
    if (static_cast<float>(a - margin) == static_cast<float>(a + margin)) return r(y < 0.0 ? -a : a);
  }
  return r(std::atan2(y, x));
}

bool parse_real(std::string_view text, float& value, bool& out_of_range) {
  out_of_range = false;
  if (parse_short_decimal(text, value)) return true;
  // Accept: [sign] digits [. digits] [(E|e|D|d) [sign] digits], at least one digit in
  // the mantissa.
  std::string t;
  t.reserve(text.size());
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t mantissa_digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    t += text[i++];
    ++mantissa_digits;
  }
  if (i < text.size() && text[i] == '.') {
    t += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      t += text[i++];
      ++mantissa_digits;
    }
  }
  if (mantissa_digits == 0) return false;
  if (i < text.size()) {
    char c = text[i];
    if (c != 'E' && c != 'e' && c != 'D' && c != 'd') return false;
    t += 'e';
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) t += text[i++];
    std::size_t exponent_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      t += text[i++];
      ++exponent_digits;
    }
    if (exponent_digits == 0 || i != text.size()) return false;
  }
  float v = 0.0f;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    out_of_range = true;
    return false;
  }
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace f32
