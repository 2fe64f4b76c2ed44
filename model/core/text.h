// Numbers and names in the messages and summaries of the model.
#pragma once

#include <string>
#include <string_view>

#include "geom.h"

namespace model {

// A value with up to `digits` significant digits ("0.00475", "1.5e-07"); a zero of
// either sign is "0".
std::string num(double value, int digits = 6);
// "(x, y, z)" with num.
std::string point_text(V3 p, int digits = 6);
// 'name' (a name without characters is shown as '').
std::string quoted(std::string_view name);

}  // namespace model
