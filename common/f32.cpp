#include "f32.h"

#include <charconv>
#include <string>

namespace f32 {

bool parse_real(std::string_view text, float& value, bool& out_of_range) {
  out_of_range = false;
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
