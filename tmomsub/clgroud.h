// One flat ground plate centred on an array element, in the element's own
// coordinate system: 49 nodes from q and 4 sixteen-node patches from r, on channel 40.
#pragma once

void CLGROUD(const int& q, const int& r, const float& y_width, const float& x_top,
             const float& x_centre, const float& theta, const float& phi, const float& psi,
             const float* position, const int& units);
