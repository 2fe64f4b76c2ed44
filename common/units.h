// Length units: codes 1 to 5 for in, ft, mm, cm and m, each with its
// two-character label and its 32-bit factor to metres.
#pragma once

#include <string>
#include <string_view>

// The ten characters of the five labels, two per code.
inline constexpr std::string_view UNIT_LABELS = "inftmmcmm ";

// The label of a code 1 to 5 ("m " for metres, with its blank).
std::string_view unit_label(int code);
// The factor to metres of a code 1 to 5.
float unit_factor(int code);
// The first code whose label equals the two characters exactly, or 0.
int unit_code_of_label(std::string_view label);
// Empty for a code 1 to 5; otherwise the message that refuses it.
std::string units_code_refusal(int code);
