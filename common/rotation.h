// Vector and rotation helpers.  Matrices are 3x3 (or L x N) arrays of 32-bit
// reals stored column by column: element (i, j), counted from 1, is at index
// (j - 1) * rows + (i - 1).  Axis codes are 1, 2, 3 for x, y, z; angles in radians.
#pragma once

using Mat3 = float[9];
using Vec3 = float[3];

// R = rotation by angle about one axis, the transpose of the usual
// counter-clockwise rotation: it turns base coordinates into the coordinates of a
// system rotated by the angle.
void AXRTA(float angle, int axis, float* R);

// R = A3 * A2 * A1, each Ak the AXRTA matrix of angle k about axis k.
void EULER(const float* angles, const int* axes, float* R);

// R = A1 * A2 * A3 (the reverse order of EULER).
void ROTATE(const float* angles, const int* axes, float* R);

// P = A * B with A of L x M and B of M x N; each sum rounded to 32 bits after each
// step.  P must not share storage with A or B.
void MTMULT(const float* A, const float* B, float* P, int L, int M, int N);

// r = a * u + b * w, element by element; r may be u or w.
void VLINC(float a, const float* u, float b, const float* w, float* r);

// The rotation of a coordinate system given by its GRASP angles theta, phi, psi in
// degrees: EULER((phi, theta, psi - phi) * pi/180, (3, 2, 3)).
void grasp_rotation(float theta, float phi, float psi, float* R);

// A point p of that system placed in the base system: R^T * p + origin.
void grasp_place(const float* R, const float* p, const float* origin, float* result);
