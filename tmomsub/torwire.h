// TOR wire objects appended to the TOR channel 41: curved_wire and
// piecewise_straight_wire, every length followed by the label of the units code.
#pragma once

#include <string_view>

inline constexpr int TOR_CHANNEL = 41;

// Names are the 40-character fields as typed; they are written without trailing
// blanks.
void CURVEW(int n, const float* x, const float* y, const float* z, const float* radii, int units,
            std::string_view name, std::string_view coor_sys);
void STRAITW(int n, const float* x, const float* y, const float* z, float radius, int units,
             std::string_view name, std::string_view coor_sys);

// The tabulated_mesh object that refers to a mesh file by its name (the ground
// plane or reflector reference of the dipole and helix programs).
void write_tabulated_mesh(std::string_view name, std::string_view coor_sys, std::string_view mesh_file);
