// The ground-plane mesh: a rectangular or hexagonal plate around a central square,
// optionally with a circular cup, as one whole mesh file on channel 40.
#pragma once

// Lengths in the unit of the units code (1 to 5); the cup flag 1 adds the cup.
void GMGROUD(float antenna, float y_width, float x_top, float x_centre, int cup, float cup_diameter,
             float cup_height, int units);
