// 32-bit arithmetic rules shared by every formula of the generators.
//
// Every named value (a coordinate, a derived length, an argument) is a 32-bit
// float, rounded once when it is formed.  Within the expression that forms it the
// operations run in double on the 32-bit operands.  The result of a mathematical
// function is rounded to 32 bits before it enters the rest of its expression.
// A real read from text is the float nearest to its decimal text.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace f32 {

// Degrees to radians, the 32-bit value of pi/180.
inline constexpr float DEG = 0.017453292f;
// The 32-bit value of pi.
inline constexpr float PI = 3.1415927f;
// The thirds used to divide lines in three.
inline constexpr float THIRD = 0.33333334f;
inline constexpr float TWO_THIRDS = 0.6666667f;

// Widen a 32-bit value for use inside an expression.
inline constexpr double d(float x) { return static_cast<double>(x); }

// Round the double value of a finished expression to 32 bits.
//
// The conversion alone is what the language asks for, but an optimiser may keep
// the double where the float is widened again at once (g++ 12 does, in vectorised
// code such as an inlined MTMULT), and a digit of the output moves.  So the
// rounded value passes through a point the optimiser cannot see into: an empty
// asm statement that claims to change the float in its register (no instruction
// is emitted), or, for a compiler or target without that form, a volatile store
// and load, which the language itself guarantees.  TMOM_PORTABLE_ROUNDING
// chooses the volatile form everywhere.
#if !defined(TMOM_PORTABLE_ROUNDING) && defined(__GNUC__) && defined(__SSE_MATH__)
#define TMOM_ROUND_BARRIER(f) __asm__("" : "+x"(f))
#elif !defined(TMOM_PORTABLE_ROUNDING) && defined(__GNUC__) && defined(__aarch64__)
#define TMOM_ROUND_BARRIER(f) __asm__("" : "+w"(f))
#endif

// The portable form on its own, for checking it against the one in use.
inline float r_volatile(double x) {
  volatile float stored = static_cast<float>(x);
  return stored;
}

inline constexpr float r(double x) {
  if (std::is_constant_evaluated()) return static_cast<float>(x);
#ifdef TMOM_ROUND_BARRIER
  float f = static_cast<float>(x);
  TMOM_ROUND_BARRIER(f);
  return f;
#else
  return r_volatile(x);
#endif
}

// Mathematical functions with 32-bit results; the argument is a double expression.
inline float sin(double x) { return r(std::sin(x)); }
inline float cos(double x) { return r(std::cos(x)); }
inline float tan(double x) { return r(std::tan(x)); }
// The arc tangent of y/x in (-pi, pi], as the library's atan2 gives it rounded.  A
// short series decides the 32-bit result wherever its error bound leaves no doubt
// about that rounding; elsewhere, and for zeros, infinities, NaN and extreme
// magnitudes, the library function itself is called.
float atan2(double y, double x);
inline float sqrt(double x) { return r(std::sqrt(x)); }
inline float pow(double x, double y) { return r(std::pow(x, y)); }

// Radians of an angle in degrees: the double product of the 32-bit angle and the
// 32-bit constant pi/180, rounded once.
inline float rad(float degrees) { return r(d(degrees) * d(DEG)); }

namespace detail {
// Powers of ten that a double holds exactly.
inline constexpr double POW10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
inline constexpr float POW10F[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline bool is_digit(char c) { return static_cast<unsigned>(c - '0') <= 9; }
}  // namespace detail

// The fast path of the decimal reader: the common form at the start of `text`
// ([sign] digits [. digits] [(E|e|D|d) [sign] digits], such as "95", "-0.5" and
// "2.500000E-01") with at most 15 digits and a power of ten within 10^22 either
// way.  The digits as a whole number and the power of ten are exact doubles, so
// their one product or quotient is the correctly rounded double of the text, and
// rounding that double to a float gives the float nearest to the text unless the
// double lies exactly halfway between two floats (it cannot lie across the
// halfway point, which is a double itself).  The shortest forms (below 2^24 over
// at most 10^10) take one float division instead.  Returns how many characters the form
// takes, with its value; 0 for a halfway double, a subnormal or infinite result,
// and every other text, which parse_real leaves to its general reader.  A form
// may be followed by other characters, which the caller judges.
inline std::size_t read_common_form(std::string_view text, float& value) {
  using detail::is_digit;
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  std::uint64_t mantissa = 0;
  const char* const first_digit = p;
  for (; p != end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
  std::ptrdiff_t digits = p - first_digit;
  int after_point = 0;
  if (p != end && *p == '.') {
    const char* const first_decimal = ++p;
    for (; p != end && is_digit(*p); ++p) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
    after_point = static_cast<int>(p - first_decimal);
    digits += after_point;
  }
  // Up to 15 digits the mantissa is exact (a longer run may overflow, and is not used).
  if (digits == 0 || digits > 15) return 0;
  int scale = -after_point;
  if (p != end && ((*p | 0x20) == 'e' || (*p | 0x20) == 'd')) {  // E, e, D or d
    const char* q = p + 1;
    bool exponent_negative = false;
    if (q != end && (*q == '+' || *q == '-')) exponent_negative = *q++ == '-';
    const char* const first = q;
    int exponent = 0;
    for (; q != end && is_digit(*q) && q - first < 3; ++q) exponent = exponent * 10 + (*q - '0');
    if (q == first || (q != end && is_digit(*q))) return 0;
    scale += exponent_negative ? -exponent : exponent;
    p = q;
  }
  if (mantissa < (1u << 24) && scale <= 0 && scale >= -10) {
    // The whole number and 10^-scale (5^10 < 2^24) are exact floats, so one float
    // division rounds correctly by itself.
    const float q = static_cast<float>(static_cast<std::int32_t>(mantissa)) / detail::POW10F[-scale];
    value = negative ? -q : q;
    return static_cast<std::size_t>(p - text.data());
  }
  if (scale < -22 || scale > 22) return 0;
  const double whole = static_cast<double>(static_cast<std::int64_t>(mantissa));  // below 10^15
  const double d = scale >= 0 ? whole * detail::POW10[scale] : whole / detail::POW10[-scale];
  const float f = static_cast<float>(d);
  if (!(f <= 3.40282347e38f) || (f != 0.0f && f < 1.17549435e-38f)) return 0;
  // Exactly halfway between two normal floats: the 29 bits of the double's
  // significand below the float's 24 are 1 followed by zeros.
  if ((std::bit_cast<std::uint64_t>(d) & 0x1FFFFFFFu) == 0x10000000u) return 0;
  value = negative ? -f : f;
  return static_cast<std::size_t>(p - text.data());
}

// The one reader of decimal reals, for answers, data files, TOR and mesh files:
// [sign] digits [. digits] [(E|e|D|d) [sign] digits], at least one digit before
// the exponent, straight to the nearest float (the common short forms by one exact
// double operation, any other through std::from_chars for float).  Returns false
// when the text is not of that form, or when its value lies outside the 32-bit
// range (out_of_range is then true).
bool parse_real(std::string_view text, float& value, bool& out_of_range);

}  // namespace f32
