// 32-bit arithmetic rules shared by every formula of the generators.
//
// Every named value (a coordinate, a derived length, an argument) is a 32-bit
// float, rounded once when it is formed.  Within the expression that forms it the
// operations run in double on the 32-bit operands.  The result of a mathematical
// function is rounded to 32 bits before it enters the rest of its expression.
// A real read from text is the float nearest to its decimal text.
#pragma once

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

// A whole number below 2^24 over 10^k, k from 0 to 10: both are exact floats
// (5^10 < 2^24), so one float division gives the float nearest to the decimal.
inline constexpr float EXACT_POW10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
inline float decimal_quotient(std::uint32_t whole, std::size_t k) { return static_cast<float>(whole) / EXACT_POW10[k]; }

// Reads the decimal text of a real (digits, optional point, optional exponent with
// "E"; no sign handling beyond what the caller strips) straight to the nearest float.
// Returns false when the text is not a whole number, decimal or exponent form, or
// when its value lies outside the 32-bit range (out_of_range is then true).
bool parse_real(std::string_view text, float& value, bool& out_of_range);

}  // namespace f32
