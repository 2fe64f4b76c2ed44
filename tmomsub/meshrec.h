// TICRA mesh file records, written to the mesh channel 40: the opening lines, node
// records, patch records of 3 to 25 nodes, wire records and general region records.
#pragma once

#include <string_view>

inline constexpr int MESH_CHANNEL = 40;

// A complex patch or wire attribute (real part, imaginary part).
struct Cplx {
  float re = 0.0f;
  float im = 0.0f;
};

// Width of each node-number field on line 3 of a patch record: 6 columns, or 5 in
// the helix program, which selects it once at its start.
void set_patch_node_width(int width);
int patch_node_width();

// The three header lines "[version]", "TICRA Mesh File, Version 1.0", "[title]".
void mesh_header();
// The header, the title line and the literal region record "[region] 0" /
// " 1.0  1.0  0.".  Every title line begins with one blank: the title is written as
// given when it already begins with a blank, else after one.
void mesh_opening(std::string_view title);
// The literal region record alone.
void mesh_region0();

// One node record: "[node]", one blank and the number, then x, y, z in metres.
void WRNODE(const int& node, const float& x, const float& y, const float& z);

void PATCH3(const int& patch, const int (&nodes)[3], const int& a1, const int& a2, const Cplx& c);
void PATCH4(const int& patch, const int (&nodes)[4], const int& a1, const int& a2, const Cplx& c);
void PATCH7(const int& patch, const int (&nodes)[7], const int& a1, const int& a2, const Cplx& c);
void PATCH9(const int& patch, const int (&nodes)[9], const int& a1, const int& a2, const Cplx& c);
void PATCH16(const int& patch, const int (&nodes)[16], const int& a1, const int& a2, const Cplx& c);
void PATCH25(const int& patch, const int (&nodes)[25], const int& a1, const int& a2, const Cplx& c);

// Ten arguments as the wire record defines them; arguments 5, 6, 9 and 10 are
// accepted and not written.
void MWIRE(const int& wire, const int& lead, const int& node1, const int& node2, const float& arg5,
           const float& arg6, const int& second, const Cplx& c, const float& arg9, const float& arg10);

void MREGION(const int& region, const float& v1, const float& v2, const float& v3, const float& v4);
