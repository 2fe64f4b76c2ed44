#include "f32.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace f32 {

namespace {

// The arc tangent near each point c = k/64 of [0, 1], k = 0 to 64, as its Taylor
// series in d = t - c: atan(c + d) = a[0] + a[1] d + ... + a[7] d^7, where
// a[n] = (-1)^(n-1) Im((c - i)^-n) / n for n >= 1 (the derivatives of atan come
// from those of (1/2i) log((1 + ix) / (1 - ix))).  Made once, at start.
struct ArcTangentSeries {
  static constexpr int POINTS = 64;
  static constexpr int TERMS = 8;
  double a[POINTS + 1][TERMS];
  ArcTangentSeries() {
    for (int k = 0; k <= POINTS; ++k) {
      const double c = static_cast<double>(k) / POINTS;
      a[k][0] = std::atan(c);
      // 1 / (c - i) = (c + i) / (c^2 + 1), raised to n by repeated products.
      const double norm = c * c + 1.0;
      const double base_re = c / norm;
      const double base_im = 1.0 / norm;
      double re = 1.0;
      double im = 0.0;
      for (int n = 1; n < TERMS; ++n) {
        const double next_re = re * base_re - im * base_im;
        im = re * base_im + im * base_re;
        re = next_re;
        a[k][n] = (n % 2 == 1 ? im : -im) / static_cast<double>(n);
      }
    }
  }
};
const ArcTangentSeries ARC_TANGENT;

constexpr double PI_DOUBLE = 0x1.921fb54442d18p+1;
constexpr double HALF_PI_DOUBLE = 0x1.921fb54442d18p+0;

// atan(t) for 0 <= t <= 1, with a relative error below 2^-45: c the nearest
// 64th and d = t - c (exact, |d| <= 1/128), the series to d^7 (the first term left
// out is below 2^-56 / 8), summed in pairs so that few of its steps wait on each
// other.
double atan_of_unit(double t) {
  const int k = static_cast<int>(t * ArcTangentSeries::POINTS + 0.5);
  const double* a = ARC_TANGENT.a[k];
  const double d = t - static_cast<double>(k) / ArcTangentSeries::POINTS;
  const double d2 = d * d;
  const double d4 = d2 * d2;
  const double low = (a[1] + a[2] * d) + d2 * (a[3] + a[4] * d);
  const double high = (a[5] + a[6] * d) + d2 * a[7];
  return a[0] + d * (low + d4 * high);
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
    // a is within 2^-44 a of the exact arc tangent, and the library's value closer
    // still; when every value within 2^-40 a rounds to the same float, so do both.
    const double margin = a * 0x1p-40;
    if (static_cast<float>(a - margin) == static_cast<float>(a + margin)) return r(y < 0.0 ? -a : a);
  }
  return r(std::atan2(y, x));
}

bool parse_real(std::string_view text, float& value, bool& out_of_range) {
  out_of_range = false;
  float common = 0.0f;
  if (!text.empty() && read_common_form(text, common) == text.size()) {
    value = common;
    return true;
  }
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
