// The corner-reflector mesh: an optional centre plate and two side plates, as one
// whole mesh file on channel 40.
#pragma once

void GMCORNER(float x_height, float side_length, float angle, float centre_width, int units);
