// The ground-plane mesh: a rectangular or hexagonal plate around a central square,
// optionally with a circular cup, as one whole mesh file on channel 40.
#pragma once

// Lengths in the unit of the units code (1 to 5); the cup flag 1 adds the cup.
void GMGROUD(const float& antenna, const float& y_width, const float& x_top, const float& x_centre,
             const int& cup, const float& cup_diameter, const float& cup_height, const int& units);
