#include "gmcorner.h"

#include "f32.h"
#include "meshrec.h"
#include "units.h"

void GMCORNER(float x_height, float side_length, float angle, float centre_width, int units) {
  using f32::d;
  using f32::r;
  const double f = d(unit_factor(units));
  const float a = r(d(x_height) * f / 2.0);
  const float w = r(d(centre_width) * f / 2.0);
  const float side = r(d(side_length) * f);
  // Each side plate leans half the angle between the plates away from the z axis.
  const float lean = r(d(angle) / 2.0 * d(f32::DEG));
  const float y_edge = r(d(w) + d(side) * d(f32::sin(d(lean))));
  const float z_edge = r(d(side) * d(f32::cos(d(lean))));

  mesh_opening(" MoM Mesh Corner Reflector");

  // Hinges of the +y and the -y plate, then their free edges.
  WRNODE(1, -a, w, 0.0f);
  WRNODE(2, a, w, 0.0f);
  WRNODE(3, a, -w, 0.0f);
  WRNODE(4, -a, -w, 0.0f);
  WRNODE(5, -a, y_edge, z_edge);
  WRNODE(6, a, y_edge, z_edge);
  WRNODE(7, a, -y_edge, z_edge);
  WRNODE(8, -a, -y_edge, z_edge);

  int patch = 0;
  if (centre_width > 0.0f) PATCH4(++patch, {1, 2, 3, 4}, 0, 0, NO_ATTRIBUTE);
  PATCH4(++patch, {1, 5, 6, 2}, 0, 0, NO_ATTRIBUTE);
  PATCH4(++patch, {4, 3, 7, 8}, 0, 0, NO_ATTRIBUTE);
}
