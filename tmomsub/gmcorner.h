// The corner-reflector mesh: an optional centre plate and two side plates, as one
// whole mesh file on channel 40.
#pragma once

void GMCORNER(const float& x_height, const float& side_length, const float& angle,
              const float& centre_width, const int& units);
