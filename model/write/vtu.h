// The placed model as a VTK XML unstructured grid (.vtu): every patch one cell of
// its own order, every wire segment a line, every feed point a vertex, with the
// part, kind, number and finding of each cell and the node number of each point;
// cells and arrays that VTK and meshio both read.
#pragma once

#include <string>
#include <vector>

#include "model.h"
#include "scene.h"
#include "tasks.h"
#include "text.h"

namespace model {

// VTK's cell type numbers.
enum VtkCellType : int {
  VTK_VERTEX = 1,
  VTK_LINE = 3,
  VTK_TRIANGLE = 5,
  VTK_QUAD = 9,
  VTK_LAGRANGE_TRIANGLE = 69,
  VTK_LAGRANGE_QUADRILATERAL = 70,
};

// How a patch of `kind` nodes becomes a cell: its type, and for each point of the
// cell in VTK's order the place of that node in the patch record.
struct VtkPatchCell {
  int type = 0;
  std::vector<int> order;
};
// The cell of a patch kind (3, 4, 7, 9, 16, 25); type 0 for any other.
const VtkPatchCell& vtk_patch_cell(int kind);

// The values of the cell data "kind".
enum class CellKind : int { Patch = 0, Wire = 1, Feed = 2 };

struct VtuOptions {
  enum class Format { Automatic, Ascii, Binary };
  // Automatic: ASCII, and base64 binary once the model has more points than
  // `binary_from`.
  Format format = Format::Automatic;
  std::size_t binary_from = 100000;
  // A model of this many points or more has its grid made on several threads.
  std::size_t parallel_from = PARALLEL_FROM;
};

// The .vtu file, handed to `put` in pieces as it is made; false when a put failed.
bool write_vtu(const Model& model, const Scene& scene, const TextSink::Put& put, const VtuOptions& options = {});
// The whole .vtu file.
std::string vtu_text(const Model& model, const Scene& scene, const VtuOptions& options = {});

}  // namespace model
