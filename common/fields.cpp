#include "fields.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace fld {

namespace {

// Exact powers of ten in double.
constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                            1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Adding 2^52 to a y with 0 <= y < 2^52 rounds it to the nearest whole number, a
// half to the even one, which then stands in the low bits of the sum.
constexpr double TWO_52 = 4503599627370496.0;

// y (0 <= y < 2^52) rounded to the nearest whole number, a half to the even one.
[[gnu::always_inline]] inline std::uint64_t nearest_whole(double y) {
  return std::bit_cast<std::uint64_t>(y + TWO_52) - std::bit_cast<std::uint64_t>(TWO_52);
}

// y (0 <= y < 2^52) rounded to a whole number n, when y is not within 1e-6 of a
// half: away from a half that is the rounding wanted whatever error y carries;
// near one the caller decides otherwise.
[[gnu::always_inline]] inline bool round_clear(double y, std::uint64_t& n) {
  const double shifted = y + TWO_52;
  if (std::fabs(y - (shifted - TWO_52)) > 0.5 - 1e-6) return false;
  n = std::bit_cast<std::uint64_t>(shifted) - std::bit_cast<std::uint64_t>(TWO_52);
  return true;
}

// |value| times 10^k rounded to a whole number, when double arithmetic decides the
// rounding for certain: the scaled value is formed with one rounding (a product or
// quotient of exact operands) and is not close to a half.  Returns false otherwise;
// the caller then takes the exact decimal expansion instead.
bool round_scaled(double magnitude, int k, std::uint64_t& n) {
  if (k > 22 || k < -22) return false;
  const double y = k >= 0 ? magnitude * POW10[k] : magnitude / POW10[-k];
  if (!(y < 1e15)) return false;
  return round_clear(y, n);
}

// The same powers as whole numbers, up to 10^16.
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
                                       10000000000000000ull};

// The two-digit pairs "00" to "99".
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

// The digits of n with a point before the last D of them: `whole` digits before it
// (n has no more; none for a leading zero dropped), the point, then D digits.
template <int D>
char* put_point_digits(char* p, std::uint32_t n, int whole) {
  constexpr auto scale = static_cast<std::uint32_t>(POW10_INT[D]);
  const std::uint32_t integer = n / scale;
  // At most nine digits in all.
  switch (whole) {
    case 0: break;
    case 1: p = put_digits_as<std::uint32_t, 1>(p, integer); break;
    case 2: p = put_digits_as<std::uint32_t, 2>(p, integer); break;
    case 3: p = put_digits_as<std::uint32_t, 3>(p, integer); break;
    case 4: p = put_digits_as<std::uint32_t, 4>(p, integer); break;
    case 5: p = put_digits_as<std::uint32_t, 5>(p, integer); break;
    default: p = put_digits_as<std::uint32_t, 9 - D>(p, integer); break;
  }
  *p++ = '.';
  return put_digits_as<std::uint32_t, D>(p, n - integer * scale);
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

__extension__ typedef unsigned __int128 Wide;

// The first Count pairs of digits after the point of a fraction of 64 bits: each
// product by 100 brings the next pair into the high word.  They are exact when the
// fraction is a multiple of 100^-Count, or above one by less than 100^-Count, as
// the fraction of n / 10^D rounded up is for n < 10^8 (by less than 2^-37).
template <int Count>
[[gnu::always_inline]] inline void put_fraction_pairs(char* p, std::uint64_t fraction) {
  if constexpr (Count > 0) {
    const Wide t = Wide{fraction} * 100;
    std::memcpy(p, DIGIT_PAIRS + 2 * static_cast<std::uint64_t>(t >> 64), 2);
    put_fraction_pairs<Count - 1>(p + 2, static_cast<std::uint64_t>(t));
  }
}

// Powers of ten from 1e50 down to 1e-40, each the double nearest to it.
constexpr double POWERS_DOWN[] = {
    1e50, 1e49, 1e48, 1e47, 1e46, 1e45, 1e44, 1e43, 1e42, 1e41, 1e40, 1e39, 1e38, 1e37, 1e36, 1e35,
    1e34, 1e33, 1e32, 1e31, 1e30, 1e29, 1e28, 1e27, 1e26, 1e25, 1e24, 1e23, 1e22, 1e21, 1e20, 1e19,
    1e18, 1e17, 1e16, 1e15, 1e14, 1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7, 1e6, 1e5, 1e4, 1e3, 1e2,
    1e1, 1e0, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11, 1e-12, 1e-13,
    1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24, 1e-25, 1e-26,
    1e-27, 1e-28, 1e-29, 1e-30, 1e-31, 1e-32, 1e-33, 1e-34, 1e-35, 1e-36, 1e-37, 1e-38, 1e-39,
    1e-40};

// What the straight Ew.d path looks up, all in one place: by the biased exponent
// of a float, the decimal exponent of its smallest magnitudes and the magnitude
// from which on the exponent is one more (as decimal_exponent decides it); by
// decimal exponent e, the text "E+xx" as four bytes and 10^-e.
struct ExponentTable {
  double next[256];
  std::ptrdiff_t low[256];  // as wide as an index, which it becomes
  std::uint32_t text[86];   // exponents -46 to 39
  double down[91];          // 10^-e at e + 50, e from -50 to 40
  ExponentTable() {
    for (int biased = 0; biased < 256; ++biased) {
      const int e = ((biased - 127) * 1233) >> 12;
      low[biased] = e;
      next[biased] = e + 1 + 46 < 86 ? DECADES.at[e + 1 + 46] : HUGE_VAL;
    }
    for (int e = -46; e <= 39; ++e) {
      const int a = e < 0 ? -e : e;
      const char chars[4] = {'E', e < 0 ? '-' : '+', static_cast<char>('0' + a / 10),
                             static_cast<char>('0' + a % 10)};
      std::memcpy(&text[e + 46], chars, 4);
    }
    for (int i = 0; i < 91; ++i) down[i] = POWERS_DOWN[i];
  }
};
const ExponentTable EXPONENTS;

// The mantissa digits and decimal exponent of a nonzero finite value rounded to
// `digits` significant digits, by the fast path; false when it cannot decide.
bool scientific_digits(float value, int digits, std::uint64_t& n, int& exponent) {
  if (digits < 1 || digits > 15) return false;
  const double magnitude = std::fabs(static_cast<double>(value));
  int e = decimal_exponent(value, magnitude);
  const std::uint64_t low = POW10_INT[digits - 1];
  const std::uint64_t high = POW10_INT[digits];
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
    int count = 1;
    while (count < 9 && n >= POW10_INT[count]) ++count;
    if (count > w) return fill(p, w, '*');
    return put_digits(fill(p, w - count, ' '), n, count);
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return place(p, w, buf, res.ptr);
}

// Fw.d with d of 3 or 4 (F9.3 and F8.4, the fields of every program) of a finite
// value with at most nine digits, straight, as put_F_general writes it.  False, with
// nothing written, for anything else and wherever the rounding is not certain.
template <int D>
bool put_F_short(char* p, int w, float value) {
  if (!std::isfinite(value)) return false;
  // The product of a float and 10^D (D <= 12) is exact in double.
  const double y = std::fabs(static_cast<double>(value)) * POW10[D];
  std::uint64_t n;
  if (!(y < 1e15) || !round_clear(y, n) || n >= POW10_INT[9]) return false;
  int count = D + 1;
  while (count < 9 && n >= POW10_INT[count]) ++count;
  const bool negative = value < 0.0f;  // not a negative zero
  int whole = count - D;
  int len = (negative ? 1 : 0) + count + 1;
  if (len > w) {
    // A field too narrow for the leading zero drops it (".2500", "-.2500").
    if (whole != 1 || n >= POW10_INT[D] || len - 1 > w) return false;
    --len;
    whole = 0;
  }
  // The blanks, eight at once: a field narrower than eight or with more blanks goes
  // the general way.
  if (w < 8 || w - len > 8) return false;
  char* q = p + (w - len);
  std::memcpy(p, "        ", 8);
  if (negative) *q++ = '-';
  put_point_digits<D>(q, static_cast<std::uint32_t>(n), whole);
  return true;
}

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
// F8.4, the fields of every program) of a value below 1000 in magnitude that fits,
// straight: the whole part and the decimals each from a table, the sign before the
// first digit.  False, with nothing written, for anything else.
template <int W, int D>
[[gnu::always_inline]] inline bool put_F_fixed(char* p, float value) {
  constexpr int P = W - 1 - D;  // the characters before the point
  static_assert(P >= 3 && P <= 11 && (D == 3 || D == 4));
  // The product of a float and 10^D (D <= 12) is exact in double.
  const double y = std::fabs(static_cast<double>(value)) * POW10[D];
  if (!(y < 1000 * POW10[D])) return false;  // also infinite and NaN values
  // y is exact, so its nearest whole number, a half to the even one, is the
  // rounding the exact conversion makes.
  const std::uint64_t n = nearest_whole(y);
  constexpr auto scale = static_cast<std::uint32_t>(POW10_INT[D]);
  const auto whole = static_cast<std::uint32_t>(n) / scale;
  const auto part = static_cast<std::uint32_t>(n) - whole * scale;
  if (whole >= 1000) return false;  // rounded up to 1000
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

// Every other Fw.d.
[[gnu::noinline]] char* put_F_general(char* p, int w, int d, float value) {
  if (!std::isfinite(value)) return fill(p, w, '*');
  if (value == 0.0f) value = 0.0f;  // no sign for a negative zero
  std::uint64_t n = 0;
  if (d >= 0 && d <= 15 && round_scaled(std::fabs(static_cast<double>(value)), d, n)) {
    // All digits of n (at least one before the point), then the point moved in.
    int count = d + 1;
    while (count < 16 && n >= POW10_INT[count]) ++count;
    const bool negative = value < 0.0f;
    int whole = count - d;
    int len = (negative ? 1 : 0) + count + 1;
    // A field too narrow for the leading zero drops it (".2500", "-.2500").
    const bool drop_zero = len > w && whole == 1 && n < POW10_INT[d];
    if (drop_zero) --len;
    if (len > w) return fill(p, w, '*');
    char* q = fill(p, w - len, ' ');
    if (negative) *q++ = '-';
    char digits[24];
    put_digits(digits, n, count);
    const char* from = digits;
    if (drop_zero) {
      ++from;
      whole = 0;
    }
    std::memcpy(q, from, static_cast<std::size_t>(whole));
    q += whole;
    *q++ = '.';
    std::memcpy(q, from + whole, static_cast<std::size_t>(d));
    return q + d;
  }
  char buf[96];
  auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, d);
  char* end = res.ptr;
  if (d == 0) *end++ = '.';
  char* begin = buf;
  if (end - begin > w) {
    if (begin[0] == '0' && begin[1] == '.') {
      ++begin;
    } else if (begin[0] == '-' && begin[1] == '0' && begin[2] == '.') {
      begin[1] = '-';
      ++begin;
    }
  }
  return place(p, w, begin, end);
}

// Ew.d with d of 5 to 7 (E13.5, E14.6 and E15.7, the fields of every program) of a
// normal float that fits its field, straight: the decimal exponent and the power of
// ten from tables by the binary exponent, one scaling, the digits from a fixed-point
// fraction two at a time.  False, with nothing written, for anything else and
// wherever the rounding is not certain; put_E then takes the general way.
template <int D>
[[gnu::always_inline]] inline bool put_E_short(char* p, int w, float value) {
  static_assert(D >= 5 && D <= 7);
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t biased = (bits >> 23) & 0xff;
  const bool negative = (bits >> 31) != 0;
  constexpr int body = D + 6;
  const int pad = w - body;
  // Not zero, subnormal, infinite or NaN; the blanks, eight at once, and the sign fit.
  if (biased - 1 >= 0xfe || pad < (negative ? 1 : 0) || pad > 9) return false;
  const double magnitude = std::fabs(static_cast<double>(value));
  const std::ptrdiff_t e = EXPONENTS.low[biased] + (magnitude >= EXPONENTS.next[biased] ? 1 : 0);
  // The scale is the nearest double to 10^(D - e): the product is then within
  // 3e-16 of its value relative, less than 1e-7 for the digits wanted, far inside
  // the margin round_clear keeps from a half.
  const double y = magnitude * EXPONENTS.down[e - D + 50];
  std::uint64_t n;
  if (!round_clear(y, n)) return false;
  if (n - POW10_INT[D] >= 9 * POW10_INT[D]) return false;  // not D + 1 digits
  char* q = p + pad;
  if (pad > 0) {
    std::memcpy(p, "        ", 8);
    q[-1] = negative ? '-' : ' ';
  }
  // n / 10^D as a fixed-point number with 64 bits of fraction, rounded up: the
  // first digit, then the rest two at a time from the fraction.
  constexpr std::uint64_t M = static_cast<std::uint64_t>((Wide{1} << 64) / POW10_INT[D]) + 1;
  const Wide t = Wide{n} * M;
  q[0] = static_cast<char>('0' + static_cast<std::uint64_t>(t >> 64));
  q[1] = '.';
  // The digit beyond the last pair for an odd D is a zero, covered by the exponent.
  put_fraction_pairs<(D + 1) / 2>(q + 2, static_cast<std::uint64_t>(t));
  std::memcpy(q + 2 + D, &EXPONENTS.text[e + 46], 4);
  return true;
}

// Every other Ew.d.
[[gnu::noinline]] char* put_E_general(char* p, int w, int d, float value) {
  if (!std::isfinite(value)) return fill(p, w, '*');
  std::uint64_t n = 0;
  int exponent = 0;
  if (value == 0.0f) {
    // Zero: "0." followed by d zeros, exponent +00.
    const int len = (d > 0 ? d : 0) + 6;
    if (len > w) return fill(p, w, '*');
    char* q = fill(p, w - len, ' ');
    *q++ = '0';
    *q++ = '.';
    q = fill(q, d, '0');
    std::memcpy(q, "E+00", 4);
    return q + 4;
  }
  if (scientific_digits(value, d + 1, n, exponent)) {
    // The d + 1 digits with the point after the first; the exponent of a float
    // always has two digits.
    const bool negative = value < 0.0f;
    const int body = d + 6;
    if (body + (negative ? 1 : 0) > w) return fill(p, w, '*');
    // The sign takes the last blank before the digits.
    char* q = fill(p, w - body, ' ');
    if (q > p) q[-1] = negative ? '-' : ' ';
    put_digits(q + 1, n, d + 1);
    q[0] = q[1];
    q[1] = '.';
    q += d + 2;
    q[0] = 'E';
    q[1] = exponent < 0 ? '-' : '+';
    std::memcpy(q + 2, DIGIT_PAIRS + 2 * (exponent < 0 ? -exponent : exponent), 2);
    return q + 4;
  }
  char buf[96];
  auto res = std::to_chars(buf, buf + 80, value, std::chars_format::scientific, d);
  char* end = res.ptr;
  // to_chars writes "d.ddde+xx"; the field writes "d.dddE+xx" (and "d.E+xx" for d = 0).
  char* e = buf;
  while (e < end && *e != 'e') ++e;
  if (d == 0) {
    for (char* q = end; q > e; --q) *q = q[-1];
    *e++ = '.';
    ++end;
  }
  *e = 'E';
  return place(p, w, buf, end);
}

char* put_F(char* p, int w, int d, float value) {
  if (w == 9 && d == 3 && put_F_fixed<9, 3>(p, value)) return p + w;
  if (w == 8 && d == 4 && put_F_fixed<8, 4>(p, value)) return p + w;
  if (d == 3 && put_F_short<3>(p, w, value)) return p + w;
  if (d == 4 && put_F_short<4>(p, w, value)) return p + w;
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

std::string_view trim(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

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
    if (!fld::put_F_fixed<W, D>(p, value) && !fld::put_F_short<D>(p, W, value))
      fld::put_F_general(p, W, D, value);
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
