// 32-bit arithmetic rules shared by every formula of the generators.
//
// Every named value (a coordinate, a derived length, an argument) is a 32-bit
// float, rounded once when it is formed.  Within the expression that forms it the
// operations run in double on the 32-bit operands.  The result of a mathematical
// function is rounded to 32 bits before it enters the rest of its expression.
// A real read from text is the float nearest to its decimal text.
#pragma once

#include <cmath>
#include <string_view>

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
inline constexpr float r(double x) { return static_cast<float>(x); }

// Mathematical functions with 32-bit results; the argument is a double expression.
inline float sin(double x) { return static_cast<float>(std::sin(x)); }
inline float cos(double x) { return static_cast<float>(std::cos(x)); }
inline float tan(double x) { return static_cast<float>(std::tan(x)); }
inline float atan2(double y, double x) { return static_cast<float>(std::atan2(y, x)); }
inline float sqrt(double x) { return static_cast<float>(std::sqrt(x)); }
inline float pow(double x, double y) { return static_cast<float>(std::pow(x, y)); }

// Radians of an angle in degrees: the double product of the 32-bit angle and the
// 32-bit constant pi/180, rounded once.
inline float rad(float degrees) { return r(d(degrees) * d(DEG)); }

// Reads the decimal text of a real (digits, optional point, optional exponent with
// "E"; no sign handling beyond what the caller strips) straight to the nearest float.
// Returns false when the text is not a whole number, decimal or exponent form, or
// when its value lies outside the 32-bit range (out_of_range is then true).
bool parse_real(std::string_view text, float& value, bool& out_of_range);

}  // namespace f32
