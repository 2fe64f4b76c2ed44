// Numbers and names in the messages and summaries of the model.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "geom.h"

namespace model {

// A value with up to `digits` significant digits ("0.00475", "1.5e-07"); a zero of
// either sign is "0".
std::string num(double value, int digits = 6);
// "(x, y, z)" with num.
std::string point_text(V3 p, int digits = 6);
// 'name' (a name without characters is shown as '').
std::string quoted(std::string_view name);

// The length of the well-formed UTF-8 sequence that `s` starts with: 1 for an
// ASCII byte, 2 to 4 for a lead byte and its continuation bytes (no overlong form,
// no surrogate, nothing above U+10FFFF); 0 when it starts with none.
std::size_t utf8_sequence_length(std::string_view s);

// Appends the base64 digits of `size` bytes (with "=" padding).
void append_base64(std::string& out, const unsigned char* bytes, std::size_t size);

// The name of `names` nearest to `word` by the letters to change, add, drop or
// swap with their neighbour, if it is near enough to be a slip (one such edit in
// a short word, up to three in a long one); empty when none is.
std::string_view closest_name(std::string_view word, const std::vector<std::string_view>& names);

}  // namespace model
