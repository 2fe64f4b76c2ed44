#include "text.h"

#include <cmath>
#include <cstdio>

namespace model {

std::string num(double value, int digits) {
  if (value == 0.0 || !std::isfinite(value)) return std::isnan(value) ? "nan" : value == 0.0 ? "0" : value > 0 ? "inf" : "-inf";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

std::string point_text(V3 p, int digits) {
  std::string s = "(";
  s += num(p.x, digits);
  s += ", ";
  s += num(p.y, digits);
  s += ", ";
  s += num(p.z, digits);
  s += ")";
  return s;
}

std::string quoted(std::string_view name) {
  std::string q = "'";
  for (char c : name) q += static_cast<unsigned char>(c) < 32 ? '?' : c;
  return q + "'";
}

}  // namespace model
