#include "fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fld {

namespace {

void fit(std::string& out, int w, const char* begin, const char* end) {
  std::size_t len = static_cast<std::size_t>(end - begin);
  if (w < 0) w = 0;
  std::size_t width = static_cast<std::size_t>(w);
  if (len > width) {
    out.append(width, '*');
    return;
  }
  // One append of the whole field, then the value over its right end.
  out.append(width, ' ');
  std::memcpy(out.data() + out.size() - len, begin, len);
}

// Exact powers of ten in double.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// |value| times 10^k rounded to a whole number, when double arithmetic decides the
// rounding for certain: the scaled value is formed with one rounding (a product or
// quotient of exact operands) and is not close to a half.  Returns false otherwise;
// the caller then takes the exact decimal expansion instead.
bool round_scaled(double magnitude, int k, std::uint64_t& n) {
  if (k > 22 || k < -22) return false;
  const double y = k >= 0 ? magnitude * POW10[k] : magnitude / POW10[-k];
  if (!(y < 1e15)) return false;
  const std::uint64_t whole = static_cast<std::uint64_t>(y);
  const double frac = y - static_cast<double>(whole);
  if (frac > 0.5 - 1e-6 && frac < 0.5 + 1e-6) return false;
  n = whole + (frac > 0.5 ? 1 : 0);
  return true;
}

// The two-digit pairs "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n, exactly `count` of them (leading zeros kept), two
// at a time.
template <typename Int>
char* put_digits_as(char* p, Int n, int count) {
  int i = count;
  while (i >= 2) {
    const Int pair = n % 100;
    n /= 100;
    i -= 2;
    std::memcpy(p + i, DIGIT_PAIRS + 2 * pair, 2);
  }
  if (i == 1) p[0] = static_cast<char>('0' + n % 10);
  return p + count;
}

// 32-bit division is the cheaper one, and enough for most fields.
char* put_digits(char* p, std::uint64_t n, int count) {
  if (n <= 0xffffffffu) return put_digits_as<std::uint32_t>(p, static_cast<std::uint32_t>(n), count);
  return put_digits_as<std::uint64_t>(p, n, count);
}

// Powers of ten from 1e-46 to 1e39 as doubles, the thresholds of the decimal
// exponent of a float.
struct DecadeTable {
  double at[86];
  DecadeTable() {
    for (int e = -46; e <= 39; ++e) at[e + 46] = std::pow(10.0, e);
  }
};
const DecadeTable DECADES;

// The decimal exponent of a nonzero float magnitude: a guess from the binary
// exponent (log10 2 = 0.30103), then one comparison with the next power of ten.
// Near a power of ten the caller's digit count corrects it.
int decimal_exponent(float value, double magnitude) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  int binary = static_cast<int>((bits >> 23) & 0xff) - 127;
  if (binary == -127) binary = -149 + (31 - __builtin_clz(bits & 0x7fffff));  // subnormal
  int e = (binary * 1233) >> 12;  // floor(binary * log10 2) for |binary| < 1000
  if (e + 1 + 46 < 86 && magnitude >= DECADES.at[e + 1 + 46]) ++e;
  return e;
}

// The mantissa digits and decimal exponent of a nonzero finite value rounded to
// `digits` significant digits, by the fast path; false when it cannot decide.
bool scientific_digits(float value, int digits, std::uint64_t& n, int& exponent) {
  if (digits < 1 || digits > 15) return false;
  const double magnitude = std::fabs(static_cast<double>(value));
  int e = decimal_exponent(value, magnitude);
  const std::uint64_t low = static_cast<std::uint64_t>(POW10[digits - 1]);
  const std::uint64_t high = static_cast<std::uint64_t>(POW10[digits]);
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (!round_scaled(magnitude, digits - 1 - e, n)) return false;
    if (n >= high) {
      ++e;  // the value rounds up into the next decade
      continue;
    }
    if (n < low) {
      --e;
      continue;
    }
    exponent = e;
    return true;
  }
  return false;
}

}  // namespace

void I(std::string& out, int w, long long value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  fit(out, w, buf, res.ptr);
}

void F(std::string& out, int w, int d, float value) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w < 0 ? 0 : w), '*');
    return;
  }
  if (value == 0.0f) value = 0.0f;  // no sign for a negative zero
  char buf[96];
  char* end = nullptr;
  std::uint64_t n = 0;
  if (d >= 0 && d <= 15 && round_scaled(std::fabs(static_cast<double>(value)), d, n)) {
    char* p = buf;
    if (value < 0.0f) *p++ = '-';
    // All digits of n (at least one before the point), then the point moved in.
    int count = d + 1;
    while (count < 16 && n >= static_cast<std::uint64_t>(POW10[count])) ++count;
    char digits[24];
    put_digits(digits, n, count);
    const int whole = count - d;
    std::memcpy(p, digits, static_cast<std::size_t>(whole));
    p += whole;
    *p++ = '.';
    std::memcpy(p, digits + whole, static_cast<std::size_t>(d));
    end = p + d;
  } else {
    auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, d);
    end = res.ptr;
    if (d == 0) *end++ = '.';
  }
  char* begin = buf;
  // A field too narrow for the leading zero drops it (".2500", "-.2500").
  if (end - begin > w) {
    if (begin[0] == '0' && begin[1] == '.') {
      ++begin;
    } else if (begin[0] == '-' && begin[1] == '0' && begin[2] == '.') {
      begin[1] = '-';
      ++begin;
    }
  }
  fit(out, w, begin, end);
}

void E(std::string& out, int w, int d, float value) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w < 0 ? 0 : w), '*');
    return;
  }
  char buf[96];
  char* end;
  std::uint64_t n = 0;
  int exponent = 0;
  if (value == 0.0f) {
    // Zero: "0." followed by d zeros, exponent +00.
    char* p = buf;
    *p++ = '0';
    *p++ = '.';
    for (int k = 0; k < d && p < buf + 80; ++k) *p++ = '0';
    *p++ = 'E';
    *p++ = '+';
    *p++ = '0';
    *p++ = '0';
    end = p;
  } else if (scientific_digits(value, d + 1, n, exponent)) {
    char* p = buf;
    if (value < 0.0f) *p++ = '-';
    // The d + 1 digits with the point after the first.
    put_digits(p + 1, n, d + 1);
    p[0] = p[1];
    p[1] = '.';
    p += d + 2;
    *p++ = 'E';
    *p++ = exponent < 0 ? '-' : '+';
    p = put_digits(p, static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent), 2);
    end = p;
  } else {
    auto res = std::to_chars(buf, buf + 80, value, std::chars_format::scientific, d);
    end = res.ptr;
    // to_chars writes "d.ddde+xx"; the field writes "d.dddE+xx" (and "d.E+xx" for d = 0).
    char* e = buf;
    while (e < end && *e != 'e') ++e;
    if (d == 0) {
      for (char* q = end; q > e; --q) *q = q[-1];
      *e++ = '.';
      ++end;
    }
    *e = 'E';
  }
  fit(out, w, buf, end);
}

void A(std::string& out, int w, std::string_view value) {
  std::size_t width = static_cast<std::size_t>(w < 0 ? 0 : w);
  if (value.size() >= width) {
    out.append(value.substr(0, width));
  } else {
    out.append(width - value.size(), ' ');
    out.append(value);
  }
}

void X(std::string& out, int n) { out.append(static_cast<std::size_t>(n < 0 ? 0 : n), ' '); }

std::string_view trim(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace fld
