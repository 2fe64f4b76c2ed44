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

// The complex attribute of the surfaces' patches, which carry none (their two
// attribute numbers are 0 as well).
inline constexpr Cplx NO_ATTRIBUTE{};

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
void WRNODE(int node, float x, float y, float z);

void PATCH3(int patch, const int (&nodes)[3], int a1, int a2, const Cplx& c);
void PATCH4(int patch, const int (&nodes)[4], int a1, int a2, const Cplx& c);
void PATCH7(int patch, const int (&nodes)[7], int a1, int a2, const Cplx& c);
void PATCH9(int patch, const int (&nodes)[9], int a1, int a2, const Cplx& c);
void PATCH16(int patch, const int (&nodes)[16], int a1, int a2, const Cplx& c);
void PATCH25(int patch, const int (&nodes)[25], int a1, int a2, const Cplx& c);

// Ten arguments as the wire record defines them; arguments 5, 6, 9 and 10 are
// accepted and not written.
void MWIRE(int wire, int lead, int node1, int node2, float arg5, float arg6, int second,
           const Cplx& c, float arg9, float arg10);

void MREGION(int region, float v1, float v2, float v3, float v4);
