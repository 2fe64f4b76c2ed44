// One flat ground plate centred on an array element, in the element's own
// coordinate system: 49 nodes from q and 4 sixteen-node patches from r, on channel 40.
#pragma once

void CLGROUD(int q, int r, float y_width, float x_top, float x_centre, float theta, float phi,
             float psi, const float* position, int units);
