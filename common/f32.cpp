#include "f32.h"

#include <charconv>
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

}  // namespace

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
