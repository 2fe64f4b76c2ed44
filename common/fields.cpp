#include "fields.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

// Two halves: the digits core turns a float and a precision into decimal digits and
// an exponent (one fast path in double arithmetic, the exact expansion of the
// standard library where that path cannot decide); the field layouts put those
// digits into a field of w characters (blanks, sign, point, exponent, asterisks).
// The fields every writer uses (E15.7, E14.6, E13.5, F9.3, F8.4) have straight
// layouts of their own, on the same fast path.

// Every operation rounds to its own type: a target that evaluates in a wider format
// (x87 without SSE2 arithmetic) would round some values twice and move their digits
// (cmake/options.cmake asks for SSE2 arithmetic on 32-bit x86).
static_assert(FLT_EVAL_METHOD == 0, "float and double arithmetic must round to their own types");

namespace fld {

namespace {

// ===== Tables, each checked where it is made =====

// 10^k as whole numbers, k from 0 to 19.
constexpr std::uint64_t POW10_INT[] = {1ull,
                                       10ull,
                                       100ull,
                                       1000ull,
                                       10000ull,
                                       100000ull,
                                       1000000ull,
                                       10000000ull,
                                       100000000ull,
                                       1000000000ull,
                                       10000000000ull,
                                       100000000000ull,
                                       1000000000000ull,
                                       10000000000000ull,
                                       100000000000000ull,
                                       1000000000000000ull,
                                       10000000000000000ull,
                                       100000000000000000ull,
                                       1000000000000000000ull,
                                       10000000000000000000ull};
constexpr bool pow10_int_ok() {
  for (int k = 1; k < 20; ++k)
    if (POW10_INT[k] != POW10_INT[k - 1] * 10) return false;
  return true;
}
static_assert(POW10_INT[0] == 1 && pow10_int_ok());

// 10^k, k from POW10_LOW to POW10_HIGH, each the double nearest to it.
constexpr int POW10_LOW = -40;
constexpr int POW10_HIGH = 50;
constexpr double POW10_ANY[] = {
    1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35, 1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28,
    1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15,
    1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,  1e-4,  1e-3,  1e-2,
    1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,  1e11,
    1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,
    1e25,  1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,
    1e38,  1e39,  1e40,  1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50};
static_assert(sizeof POW10_ANY / sizeof POW10_ANY[0] == POW10_HIGH - POW10_LOW + 1);
constexpr double pow10(int k) { return POW10_ANY[k - POW10_LOW]; }
// The powers up to 10^19 are the whole numbers themselves (exact doubles up to 10^22).
constexpr bool pow10_any_ok() {
  for (int k = 0; k < 20; ++k)
    if (pow10(k) != static_cast<double>(POW10_INT[k])) return false;
  return true;
}
static_assert(pow10_any_ok());

// The product of a float's magnitude (24 bits) and 10^k = 2^k 5^k is exact in double
// while 5^k has at most 29 bits: for k from 0 to EXACT_SCALE.
constexpr int EXACT_SCALE = 12;
static_assert((POW10_INT[EXACT_SCALE] >> EXACT_SCALE) < (1ull << 29));

// Adding 2^52 to a y with 0 <= y < 2^52 rounds it to the nearest whole number, a
// half to the even one, which then stands in the low bits of the sum.
constexpr double TWO_52 = 4503599627370496.0;
static_assert(TWO_52 == static_cast<double>(1ull << 52));

// A scaled value formed with roundings (a product by a power of ten that is not
// exact) is decided only when it is further than MARGIN from a half and below
// INEXACT_LIMIT: there its error, at most two roundings of 2^-53 each and so below
// INEXACT_LIMIT * 2^-52, stays inside the margin.  Nine digits fit below the limit.
constexpr double MARGIN = 1e-6;
constexpr double INEXACT_LIMIT = 4294967296.0;  // 2^32
static_assert(INEXACT_LIMIT / TWO_52 < MARGIN);
static_assert(static_cast<double>(POW10_INT[9]) < INEXACT_LIMIT);
constexpr int FAST_DIGITS = 9;

// The two-digit pairs "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// By the biased exponent of a float (normal ones, 1 to 254): the decimal exponent of
// the binade's smallest magnitude 2^b, and the power of ten from which on its
// magnitudes have one more.  By decimal exponent e: the text "E+xx" as four bytes.
constexpr int FLOAT_E_LOW = -38;  // the decimal exponents of normal floats
constexpr int FLOAT_E_HIGH = 38;
struct BinadeTable {
  std::ptrdiff_t low[256];  // as wide as an index, which it becomes
  double next[256];
  std::uint32_t text[FLOAT_E_HIGH - FLOAT_E_LOW + 1];
  constexpr BinadeTable() : low{}, next{}, text{} {
    for (int biased = 1; biased < 255; ++biased) {
      const int e = ((biased - 127) * 1233) >> 12;  // a guess at floor(b log10 2)
      low[biased] = e;
      next[biased] = pow10(e + 1);
    }
    for (int e = FLOAT_E_LOW; e <= FLOAT_E_HIGH; ++e) {
      const int a = e < 0 ? -e : e;
      const std::uint32_t chars[4] = {std::uint32_t{'E'}, static_cast<std::uint32_t>(e < 0 ? '-' : '+'),
                                      static_cast<std::uint32_t>('0' + a / 10),
                                      static_cast<std::uint32_t>('0' + a % 10)};
      // The bytes in memory order, whatever the byte order of the target.
      std::uint32_t word = 0;
      for (int k = 0; k < 4; ++k)
        word |= chars[k] << (std::endian::native == std::endian::little ? 8 * k : 8 * (3 - k));
      text[e - FLOAT_E_LOW] = word;
    }
  }
};
constexpr BinadeTable BINADES;

// 2^b as a double, at compile time.
constexpr double two_to(int b) {
  double x = 1.0;
  for (; b > 0; --b) x *= 2.0;
  for (; b < 0; ++b) x /= 2.0;
  return x;
}
// For every biased exponent: the binade [2^b, 2^(b+1)) starts at or above 10^low,
// ends at or below 10^(low + 2), and so holds magnitudes of decimal exponent low and
// low + 1 only, split at `next`; every exponent that a binade reaches has its text.
constexpr bool binades_ok() {
  for (int biased = 1; biased < 255; ++biased) {
    const int b = biased - 127;
    const auto low = static_cast<int>(BINADES.low[biased]);
    if (!(pow10(low) <= two_to(b) && two_to(b + 1) <= pow10(low + 2))) return false;
    if (BINADES.next[biased] != pow10(low + 1)) return false;
    const int high = two_to(b + 1) > pow10(low + 1) ? low + 1 : low;
    if (low < FLOAT_E_LOW || high > FLOAT_E_HIGH) return false;
  }
  return true;
}
static_assert(binades_ok());

// ===== The digits core =====

// y (0 <= y < 2^52) rounded to the nearest whole number, a half to the even one.
[[gnu::always_inline]] inline std::uint64_t nearest_whole(double y) {
  return std::bit_cast<std::uint64_t>(y + TWO_52) - std::bit_cast<std::uint64_t>(TWO_52);
}

// The fast path: |value| (as a double) times 10^k rounded to a whole number n, when
// double arithmetic decides it for certain: a product that is exact (0 <= k <=
// EXACT_SCALE, below 2^52) is rounded as it stands, a half to the even one; any
// other below INEXACT_LIMIT when it is not within MARGIN of a half.  False
// otherwise (also for an infinite or NaN value): the exact path decides then.
[[gnu::always_inline]] inline bool fast_scaled(double magnitude, int k, std::uint64_t& n) {
  if (k >= 0 && k <= EXACT_SCALE) {
    const double y = magnitude * pow10(k);
    if (!(y < TWO_52)) return false;
    n = nearest_whole(y);
    return true;
  }
  if (k < POW10_LOW || k > POW10_HIGH) return false;
  const double y = magnitude * pow10(k);
  if (!(y < INEXACT_LIMIT)) return false;
  const double shifted = y + TWO_52;
  if (std::fabs(y - (shifted - TWO_52)) > 0.5 - MARGIN) return false;
  n = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(TWO_52);
  return true;
}

// The fast path for `digits` significant digits (1 to FAST_DIGITS) of a normal float:
// the whole number n of exactly that many digits and the decimal exponent e of the
// first, the value being n 10^(e + 1 - digits).  The exponent comes from the binade
// table, the digits from one scaling.
[[gnu::always_inline]] inline bool fast_significant(float value, int digits, std::uint64_t& n,
                                                    std::ptrdiff_t& e) {
  const auto biased = (std::bit_cast<std::uint32_t>(value) >> 23) & 0xff;
  if (biased - 1 >= 0xfe) return false;  // zero, subnormal, infinite or NaN
  const double magnitude = std::fabs(static_cast<double>(value));
  e = BINADES.low[biased] + (magnitude >= BINADES.next[biased] ? 1 : 0);
  if (!fast_scaled(magnitude, digits - 1 - static_cast<int>(e), n)) return false;
  if (n == POW10_INT[digits]) {
    // Rounded up into the next decade: 9.9999999 is 1.000000E+01.
    n = POW10_INT[digits - 1];
    ++e;
  }
  return n >= POW10_INT[digits - 1] && n < POW10_INT[digits];
}

// Writes the decimal digits of n, exactly Count of them (leading zeros kept), two
// at a time from the right, as straight code.
template <typename Int, int Count>
[[gnu::always_inline]] inline char* put_digits_as(char* p, Int n) {
  if constexpr (Count >= 2) {
    std::memcpy(p + Count - 2, DIGIT_PAIRS + 2 * (n % 100), 2);
    put_digits_as<Int, Count - 2>(p, n / 100);
  } else if constexpr (Count == 1) {
    p[0] = static_cast<char>('0' + n % 10);
  }
  return p + Count;
}

// 32-bit division is the cheaper one, and enough for up to nine digits.
template <int Count>
char* put_count(char* p, std::uint64_t n) {
  if (Count <= 9 || n <= 0xffffffffu)
    return put_digits_as<std::uint32_t, Count>(p, static_cast<std::uint32_t>(n));
  return put_digits_as<std::uint64_t, Count>(p, n);
}

// The decimal digits of n, exactly count of them (1 to 16).
char* put_digits(char* p, std::uint64_t n, int count) {
  switch (count) {
    case 1: return put_count<1>(p, n);
    case 2: return put_count<2>(p, n);
    case 3: return put_count<3>(p, n);
    case 4: return put_count<4>(p, n);
    case 5: return put_count<5>(p, n);
    case 6: return put_count<6>(p, n);
    case 7: return put_count<7>(p, n);
    case 8: return put_count<8>(p, n);
    case 9: return put_count<9>(p, n);
    case 10: return put_count<10>(p, n);
    case 11: return put_count<11>(p, n);
    case 12: return put_count<12>(p, n);
    case 13: return put_count<13>(p, n);
    case 14: return put_count<14>(p, n);
    case 15: return put_count<15>(p, n);
    default: return put_count<16>(p, n);
  }
}

// The number of decimal digits of n (at least one).
int digit_count(std::uint64_t n) {
  int count = 1;
  while (count < 19 && n >= POW10_INT[count]) ++count;
  return count;
}

// The largest precision the core gives; a field asking for more is asterisks.
constexpr int MAX_PRECISION = 80;

// A float's magnitude rounded to decimal digits.  Significant: exactly `precision`
// digits, the first of them worth 10^exponent.  Decimals: the digits of the
// magnitude rounded to `precision` places after the point, `exponent` of them
// before the point (at least one, a "0" for a magnitude below one).
struct Digits {
  char text[MAX_PRECISION + 48];
  int count = 0;
  int exponent = 0;
};
enum class Rounding { significant, decimals };

// The exact path: the standard library's decimal expansion of the float, rounded
// (a half to the even digit), read back into digits and exponent.
void exact_digits(float magnitude, Rounding mode, int precision, Digits& out) {
  char buf[MAX_PRECISION + 64];
  const auto format = mode == Rounding::significant ? std::chars_format::scientific
                                                    : std::chars_format::fixed;
  const int places = mode == Rounding::significant ? precision - 1 : precision;
  const char* end = std::to_chars(buf, buf + sizeof buf, magnitude, format, places).ptr;
  out.count = 0;
  int before_point = -1;
  const char* p = buf;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') before_point = out.count;
    else out.text[out.count++] = *p;
  }
  if (before_point < 0) before_point = out.count;
  if (mode == Rounding::decimals) {
    out.exponent = before_point;
    return;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p + 1 < end && p[1] == '+' ? 1 : 0), end, exponent);
  out.exponent = exponent;
}

// The digits of a finite float's magnitude, by the fast path where it decides and
// the exact one elsewhere (precision at most MAX_PRECISION; at least one digit).
void decimal_digits(float value, Rounding mode, int precision, Digits& out) {
  const float magnitude = std::fabs(value);
  std::uint64_t n;
  if (mode == Rounding::significant) {
    std::ptrdiff_t e;
    if (precision <= FAST_DIGITS && fast_significant(magnitude, precision, n, e)) {
      put_digits(out.text, n, precision);
      out.count = precision;
      out.exponent = static_cast<int>(e);
      return;
    }
  } else if (fast_scaled(static_cast<double>(magnitude), precision, n) && n < POW10_INT[16]) {
    // At least one digit before the point: leading zeros up to precision + 1 digits.
    const int count = std::max(digit_count(n), precision + 1);
    if (count <= 16) {
      put_digits(out.text, n, count);
      out.count = count;
      out.exponent = count - precision;
      return;
    }
  }
  exact_digits(magnitude, mode, precision, out);
}

// ===== The field layouts =====

// w characters c at p.  Short runs are two overlapping stores rather than a call.
[[gnu::always_inline]] inline char* fill(char* p, int w, char c) {
  if (w <= 0) return p;
  const std::size_t n = static_cast<std::size_t>(w);
  if (n <= 16) {
    std::uint64_t run;
    std::memset(&run, c, sizeof run);
    if (n >= 8) {
      std::memcpy(p, &run, 8);
      std::memcpy(p + n - 8, &run, 8);
    } else if (n >= 4) {
      std::memcpy(p, &run, 4);
      std::memcpy(p + n - 4, &run, 4);
    } else {
      p[0] = c;
      p[n / 2] = c;
      p[n - 1] = c;
    }
  } else {
    std::memset(p, c, n);
  }
  return p + n;
}

// The text [begin, end) right-aligned in a field of w characters at p, or w
// asterisks when it does not fit.
char* place(char* p, int w, const char* begin, const char* end) {
  const int len = static_cast<int>(end - begin);
  if (len > w) return fill(p, w, '*');
  p = fill(p, w - len, ' ');
  std::memcpy(p, begin, static_cast<std::size_t>(len));
  return p + len;
}

// Appends a field of w characters written by put(p).
template <typename Put>
void append_field(std::string& out, int w, Put put) {
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(w < 0 ? 0 : w));
  put(out.data() + at);
}

// Each writes one field of exactly w characters at p and returns the end of it.
char* put_I(char* p, int w, long long value) {
  if (value >= 0 && value < 1000000000 && w <= 16) {
    // The common case, straight: the digits right-aligned behind the blanks.
    const auto n = static_cast<std::uint64_t>(value);
    const int count = digit_count(n);
    if (count > w) return fill(p, w, '*');
    return put_digits(fill(p, w - count, ' '), n, count);
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return place(p, w, buf, res.ptr);
}

// Fw.d: the sign of a negative value (not of a zero), the digits before the point
// (a leading zero dropped when the field is too narrow for it: ".2500", "-.2500"),
// the point and d decimals.
[[gnu::noinline]] char* put_F_general(char* p, int w, int d, float value) {
  if (!std::isfinite(value) || d < 0 || d > MAX_PRECISION || d + 1 > w) return fill(p, w, '*');
  Digits digits;
  decimal_digits(value, Rounding::decimals, d, digits);
  const bool negative = value < 0.0f;  // not a negative zero
  const char* from = digits.text;
  int whole = digits.exponent;
  int len = (negative ? 1 : 0) + digits.count + 1;
  if (len > w && whole == 1 && from[0] == '0') {
    ++from;
    whole = 0;
    --len;
  }
  if (len > w) return fill(p, w, '*');
  char* q = fill(p, w - len, ' ');
  if (negative) *q++ = '-';
  std::memcpy(q, from, static_cast<std::size_t>(whole));
  q += whole;
  *q++ = '.';
  std::memcpy(q, from + whole, static_cast<std::size_t>(d));
  return q + d;
}

// Ew.d: the sign of a negative value in the last blank, one digit, the point, d
// digits and the exponent "E+xx" (a float's has two digits); zero is 0.000E+00.
[[gnu::noinline]] char* put_E_general(char* p, int w, int d, float value) {
  const int body = d + 6;
  if (!std::isfinite(value) || d < 0 || d + 1 > MAX_PRECISION || body > w) return fill(p, w, '*');
  char* q = p + (w - body);
  if (value == 0.0f) {
    // Zero, also a negative one: no sign.
    fill(p, w - body, ' ');
    q[0] = '0';
    q[1] = '.';
    fill(q + 2, d, '0');
    std::memcpy(q + 2 + d, "E+00", 4);
    return p + w;
  }
  const bool negative = value < 0.0f;
  if (negative && body == w) return fill(p, w, '*');
  Digits digits;
  decimal_digits(value, Rounding::significant, d + 1, digits);
  fill(p, w - body, ' ');
  if (negative) q[-1] = '-';
  q[0] = digits.text[0];
  q[1] = '.';
  std::memcpy(q + 2, digits.text + 1, static_cast<std::size_t>(d));
  const int e = digits.exponent;
  q[2 + d] = 'E';
  q[3 + d] = e < 0 ? '-' : '+';
  std::memcpy(q + 4 + d, DIGIT_PAIRS + 2 * (e < 0 ? -e : e), 2);
  return p + w;
}

// The straight layouts of the writers' fields.

// Texts of the numbers below 1000: right-aligned in three characters with the
// count of their digits as a fourth byte ("  7", 1), and with the point before
// them, zeros kept (".007").
struct ThousandTable {
  char whole[1000][4];
  char part[1000][4];
  constexpr ThousandTable() : whole{}, part{} {
    for (int i = 0; i < 1000; ++i) {
      const char digits[3] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                              static_cast<char>('0' + i % 10)};
      const int count = i >= 100 ? 3 : i >= 10 ? 2 : 1;
      for (int k = 0; k < 3; ++k) whole[i][k] = k < 3 - count ? ' ' : digits[k];
      whole[i][3] = static_cast<char>(count);
      part[i][0] = '.';
      for (int k = 0; k < 3; ++k) part[i][k + 1] = digits[k];
    }
  }
};
constexpr ThousandTable THOUSANDS;

// Fw.d with d of 3 or 4 and at least three characters before the point (F9.3 and
// F8.4) of a value below 1000 in magnitude that fits: the whole part and the
// decimals each from a table, the sign before the first digit.  False, with nothing
// written, for anything else; put_F_general takes it then.
template <int W, int D>
[[gnu::always_inline]] inline bool put_F_fixed(char* p, float value) {
  constexpr int P = W - 1 - D;  // the characters before the point
  static_assert(P >= 3 && P <= 11 && (D == 3 || D == 4) && D <= EXACT_SCALE);
  std::uint64_t n;
  // D <= EXACT_SCALE: the fast path always decides, and fails for infinite and NaN.
  if (!fast_scaled(std::fabs(static_cast<double>(value)), D, n)) return false;
  constexpr auto scale = static_cast<std::uint32_t>(POW10_INT[D]);
  if (n >= 1000 * POW10_INT[D]) return false;
  const auto whole = static_cast<std::uint32_t>(n) / scale;
  const auto part = static_cast<std::uint32_t>(n) - whole * scale;
  const bool negative = value < 0.0f;  // not a negative zero
  const char* text = THOUSANDS.whole[whole];
  const int count = text[3];
  if (P == 3 && negative && count == 3) return false;  // no room for the sign
  if constexpr (P > 3) std::memcpy(p, "        ", 8);
  // The count byte lands on the point, which the decimals then write.
  std::memcpy(p + P - 3, text, 4);
  if (P > 3 || negative) p[P - 1 - count] = negative ? '-' : ' ';
  if constexpr (D == 3) {
    std::memcpy(p + P, THOUSANDS.part[part], 4);
  } else {
    p[P] = '.';
    std::memcpy(p + P + 1, DIGIT_PAIRS + 2 * (part / 100), 2);
    std::memcpy(p + P + 3, DIGIT_PAIRS + 2 * (part % 100), 2);
  }
  return true;
}

// The D digits after the first of a mantissa n < 10^(D + 1), as a fixed-point number
// n / 10^D with FRACTION_BITS bits of fraction, rounded up: each product of the
// fraction by 100 brings the next pair of digits above the fraction.
constexpr int FRACTION_BITS = 57;
constexpr std::uint64_t FRACTION_MASK = (1ull << FRACTION_BITS) - 1;
template <int D>
constexpr std::uint64_t MANTISSA_SCALE = (1ull << FRACTION_BITS) / POW10_INT[D] + 1;
// The pairs are exact when the fraction is above that of n / 10^D (a multiple of
// 100^-pairs) by less than 100^-pairs; the rounding up adds less than
// 10^(D+1) (scale 10^D - 2^bits) / 10^D units of 2^-bits.  Neither the product nor a
// fraction times 100 leaves 64 bits.
template <int D>
constexpr bool mantissa_scale_ok() {
  constexpr int pairs = (D + 1) / 2;
  const std::uint64_t excess = MANTISSA_SCALE<D> * POW10_INT[D] - (1ull << FRACTION_BITS);
  const bool exact = 10 * excess * POW10_INT[2 * pairs] < (1ull << FRACTION_BITS);
  const bool fits = MANTISSA_SCALE<D> <= UINT64_MAX / POW10_INT[D + 1] && FRACTION_MASK <= UINT64_MAX / 100;
  return exact && fits;
}

template <int Count>
[[gnu::always_inline]] inline void put_fraction_pairs(char* p, std::uint64_t fraction) {
  if constexpr (Count > 0) {
    const std::uint64_t t = fraction * 100;
    std::memcpy(p, DIGIT_PAIRS + 2 * (t >> FRACTION_BITS), 2);
    put_fraction_pairs<Count - 1>(p + 2, t & FRACTION_MASK);
  }
}

// Ew.d with d of 5 to 7 (E13.5, E14.6 and E15.7) of a normal float that fits its
// field: the digits from the fast path, the first one and the rest two at a time from
// a fixed-point fraction, the exponent text from a table.  False, with nothing
// written, for anything else and wherever the fast path cannot decide; put_E_general
// takes it then.
template <int D>
[[gnu::always_inline]] inline bool put_E_short(char* p, int w, float value) {
  static_assert(D >= 5 && D <= 7 && D + 1 <= FAST_DIGITS && mantissa_scale_ok<D>());
  const bool negative = std::signbit(value);
  constexpr int body = D + 6;
  const int pad = w - body;
  // The blanks, eight at once, and the sign fit.
  if (pad < (negative ? 1 : 0) || pad > 9) return false;
  std::uint64_t n;
  std::ptrdiff_t e;
  if (!fast_significant(value, D + 1, n, e)) return false;
  char* q = p + pad;
  if (pad > 0) {
    std::memcpy(p, "        ", 8);
    q[-1] = negative ? '-' : ' ';
  }
  const std::uint64_t t = n * MANTISSA_SCALE<D>;
  q[0] = static_cast<char>('0' + (t >> FRACTION_BITS));
  q[1] = '.';
  // The digit beyond the last pair for an odd D is a zero, covered by the exponent.
  put_fraction_pairs<(D + 1) / 2>(q + 2, t & FRACTION_MASK);
  std::memcpy(q + 2 + D, &BINADES.text[e - FLOAT_E_LOW], 4);
  return true;
}

char* put_F(char* p, int w, int d, float value) {
  if (w == 9 && d == 3 && put_F_fixed<9, 3>(p, value)) return p + w;
  if (w == 8 && d == 4 && put_F_fixed<8, 4>(p, value)) return p + w;
  return put_F_general(p, w, d, value);
}

char* put_E(char* p, int w, int d, float value) {
  switch (d) {
    case 5: if (put_E_short<5>(p, w, value)) return p + w; break;
    case 6: if (put_E_short<6>(p, w, value)) return p + w; break;
    case 7: if (put_E_short<7>(p, w, value)) return p + w; break;
    default: break;
  }
  return put_E_general(p, w, d, value);
}

}  // namespace

void I(std::string& out, int w, long long value) {
  append_field(out, w, [&](char* p) { put_I(p, w, value); });
}

void F(std::string& out, int w, int d, float value) {
  append_field(out, w, [&](char* p) { put_F(p, w, d, value); });
}

void E(std::string& out, int w, int d, float value) {
  append_field(out, w, [&](char* p) { put_E(p, w, d, value); });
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

}  // namespace fld

// The renderers of the fields of a FixedLine: straight ones for the fields the
// writers use, the general ones for any other.
struct FixedLine::Renderers {
  template <int W, int D>
  static void E(char* text, const Field& f, float value) {
    char* p = text + f.at;
    if (!fld::put_E_short<D>(p, W, value)) fld::put_E_general(p, W, D, value);
  }
  template <int W, int D>
  static void F(char* text, const Field& f, float value) {
    char* p = text + f.at;
    if (!fld::put_F_fixed<W, D>(p, value)) fld::put_F_general(p, W, D, value);
  }
  static void any_E(char* text, const Field& f, float value) { fld::put_E(text + f.at, f.w, f.d, value); }
  static void any_F(char* text, const Field& f, float value) { fld::put_F(text + f.at, f.w, f.d, value); }
  [[noreturn]] static void not_real(char*, const Field&, float) { std::abort(); }
};

FixedLine& FixedLine::field(Kind kind, int w, int d) {
  if (w < 0) std::abort();  // widths are the writers' own constants
  PutReal real = Renderers::not_real;
  if (kind == Kind::E) {
    if (w == 15 && d == 7) real = Renderers::E<15, 7>;
    else if (w == 14 && d == 6) real = Renderers::E<14, 6>;
    else if (w == 13 && d == 5) real = Renderers::E<13, 5>;
    else real = Renderers::any_E;
  } else if (kind == Kind::F) {
    if (w == 9 && d == 3) real = Renderers::F<9, 3>;
    else if (w == 8 && d == 4) real = Renderers::F<8, 4>;
    else real = Renderers::any_F;
  }
  fields_.push_back(Field{text_.size(), w, d, real});
  text_.append(static_cast<std::size_t>(w), ' ');
  return *this;
}

void FixedLine::put(char* text, const Field& f, int value) {
  if (f.real != Renderers::not_real) std::abort();
  fld::put_I(text + f.at, f.w, value);
}
