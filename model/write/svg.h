// A picture of the placed model as one self-contained SVG file: a large view
// (isometric unless asked otherwise) and three small orthographic views (top,
// front, side), wires as lines, patches as lightly filled faces with thin edges
// (back faces lighter), feed points as dots, a scale bar in the engineer's unit
// and the axes in each view, the file names, a legend of the parts and the
// findings, with every item that a finding touches outlined in red (keeping its
// part's colour).  A model of more items than a browser draws quickly one by one
// is drawn at reduced detail, and the picture says so.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "geom.h"
#include "model.h"
#include "scene.h"
#include "tasks.h"

namespace model {

struct SvgOptions {
  std::string title;  // the files shown at the top
  // Items (patches, wire segments, feed points) drawn one by one, each view
  // ordered from back to front, up to this many; past it the views merge the
  // lines of one colour into one path at half-pixel positions.
  std::size_t full_detail_limit = 10000;
  std::string view = "iso";  // the large view, by a name that svg_view knows
  // A reduced picture of this many wire segments or more merges the lines of its
  // large view and of its top view on several threads.
  std::size_t parallel_from = PARALLEL_FROM;
};

// The views: screen x runs along `right`, screen y against `up` (both unit vectors
// of the model's frame); the viewer looks along -(right x up).  Each view's group
// in the picture carries its scale (pixels per metre) and the pixel of the origin
// as data-scale and data-origin, so that a point p lies at
// origin + scale * (p . right, -(p . up)).
struct SvgView {
  const char* id;
  const char* label;
  V3 right, up;
};
// The default views: the large isometric one, then the three small ones.
const std::vector<SvgView>& svg_views();
// A large view by its name: "iso", "top", "front", "side", or an octant the
// viewer looks from, "+x+y+z" (the same as "iso"), "+x+y-z", ..., "-x-y-z" (x
// first, then y, then z, each with its sign); z stays up on the screen, the
// octant's direction points at the viewer.  Null for any other name.
const SvgView* svg_view(std::string_view name);

std::string svg_text(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                     const SvgOptions& options = {});

}  // namespace model
