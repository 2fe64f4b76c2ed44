/*
 * Converts between unit codes 1 to 5, labels and metre factors; the lookups by code abort outside
 * that range, so a code must first have passed units_code_refusal with an empty text.
 */
#include "units.h"

#include <cstdlib>
#include <string>

namespace {
constexpr float FACTORS[5] = {0.0254f, 0.3048f, 0.001f, 0.01f, 1.0f};
}

std::string_view unit_label(int code) {
  if (code < 1 || code > 5) std::abort();  // codes are checked when answered
  // Code 3 starts at character 4 and gives "mm".
  return UNIT_LABELS.substr(static_cast<std::size_t>(2 * (code - 1)), 2);
}

float unit_factor(int code) {
  if (code < 1 || code > 5) std::abort();
  return FACTORS[code - 1];
}

int unit_code_of_label(std::string_view label) {
  for (int k = 1; k <= 5; ++k)
    if (label == unit_label(k)) return k;
  return 0;
}

std::string units_code_refusal(int code) {
  if (code >= 1 && code <= 5) return "";
  return "units code " + std::to_string(code) +
         " is not a units code; accepted are 1 (in), 2 (ft), 3 (mm), 4 (cm) and 5 (m)";
}
