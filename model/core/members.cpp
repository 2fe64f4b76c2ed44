#include "members.h"

namespace model {

// Frequencies in GHz: the factor of a unit word, 0 when it is none.
double ghz_factor(std::string_view unit) {
  std::string u;
  for (char c : unit) u += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (u == "ghz") return 1.0;
  if (u == "mhz") return 1e-3;
  if (u == "khz") return 1e-6;
  if (u == "hz") return 1e-9;
  if (u == "thz") return 1e3;
  return 0.0;
}

// A count written as a number: its whole part, within the range of an int.
int count_of(float v) {
  if (!(v > -2e9f)) return v != v ? 0 : -2000000000;
  if (!(v < 2e9f)) return 2000000000;
  return static_cast<int>(v);
}

}  // namespace model
