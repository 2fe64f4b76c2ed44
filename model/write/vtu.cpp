#include "vtu.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "text.h"

namespace model {

namespace {

// The patches of 9, 16 and 25 nodes are n x n grids given row by row: the node
// in column i of row j stands at j * n + i, the first row along the patch's first
// side.  VTK numbers the points of a Lagrange quadrilateral by corners, then the
// points inside the four edges (each running in +i or +j), then the interior
// points row by row.
std::vector<int> grid_order(int n) {
  const int last = n - 1;
  auto at = [n](int i, int j) { return j * n + i; };
  std::vector<int> order{at(0, 0), at(last, 0), at(last, last), at(0, last)};
  for (int i = 1; i < last; ++i) order.push_back(at(i, 0));
  for (int j = 1; j < last; ++j) order.push_back(at(last, j));
  for (int i = 1; i < last; ++i) order.push_back(at(i, last));
  for (int j = 1; j < last; ++j) order.push_back(at(0, j));
  for (int j = 1; j < last; ++j)
    for (int i = 1; i < last; ++i) order.push_back(at(i, j));
  return order;
}

struct Cells {
  VtkPatchCell by_kind[26];
  Cells() {
    by_kind[3] = {VTK_TRIANGLE, {0, 1, 2}};
    by_kind[4] = {VTK_QUAD, {0, 1, 2, 3}};
    // The corners, the points inside the sides 0-1, 1-2 and 2-0, the centre: the
    // order of the patch record and of a seven-point Lagrange triangle alike.
    by_kind[7] = {VTK_LAGRANGE_TRIANGLE, {0, 1, 2, 3, 4, 5, 6}};
    by_kind[9] = {VTK_LAGRANGE_QUADRILATERAL, grid_order(3)};
    by_kind[16] = {VTK_LAGRANGE_QUADRILATERAL, grid_order(4)};
    by_kind[25] = {VTK_LAGRANGE_QUADRILATERAL, grid_order(5)};
  }
};

// Numbers as text: the shortest text that reads back as the same float.
void put_float(std::string& out, float v) {
  if (!std::isfinite(v) || v == 0.0f) v = 0.0f;  // a coordinate that is not finite is shown at 0
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void put_int(std::string& out, long long v) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// The base64 digits of a 64-bit count of bytes and the bytes: the count and the
// first byte make whole groups of three, so the rest is encoded where it lies.
void put_binary(std::string& out, const void* values, std::uint64_t bytes) {
  unsigned char start[9];
  std::memcpy(start, &bytes, 8);
  if (bytes == 0) return append_base64(out, start, 8);
  const auto* from = static_cast<const unsigned char*>(values);
  start[8] = from[0];
  append_base64(out, start, 9);
  append_base64(out, from + 1, static_cast<std::size_t>(bytes - 1));
}

// One data array: its values in ASCII, so many per line, or in base64 behind a
// 64-bit count of their bytes.
template <class T>
void put_array(std::string& out, const char* type, const char* name, int components, const std::vector<T>& values,
               bool binary, std::size_t per_line) {
  out += "        <DataArray type=\"";
  out += type;
  out += "\" Name=\"";
  out += name;
  out += "\"";
  if (components > 1) {
    out += " NumberOfComponents=\"";
    put_int(out, components);
    out += "\"";
  }
  out += binary ? " format=\"binary\">\n" : " format=\"ascii\">\n";
  if (binary) {
    out += "          ";
    put_binary(out, values.data(), values.size() * sizeof(T));
    out += '\n';
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      out += i % per_line == 0 ? "          " : " ";
      if constexpr (std::is_same_v<T, float>)
        put_float(out, values[i]);
      else
        put_int(out, static_cast<long long>(values[i]));
      if (i % per_line == per_line - 1 || i + 1 == values.size()) out += '\n';
    }
  }
  out += "        </DataArray>\n";
}

// A table of names in the field data: the bytes of each name followed by a 0, as
// one array of unsigned bytes (a String array would be read by VTK alone), in
// ASCII as numbers (one name a line), in binary as they are.
void put_names(std::string& out, const char* name, const std::vector<std::string>& names, bool binary) {
  std::vector<unsigned char> data(sizeof(std::uint64_t));
  for (const std::string& s : names) {
    data.insert(data.end(), s.begin(), s.end());
    data.push_back(0);
  }
  const std::uint64_t bytes = data.size() - sizeof bytes;
  out += "      <Array type=\"UInt8\" Name=\"";
  out += name;
  out += "\" NumberOfTuples=\"";
  put_int(out, static_cast<long long>(bytes));
  out += binary ? "\" format=\"binary\">\n" : "\" format=\"ascii\">\n";
  if (binary) {
    std::memcpy(data.data(), &bytes, sizeof bytes);
    out += "        ";
    append_base64(out, data.data(), data.size());
    out += '\n';
  } else {
    for (const std::string& s : names) {
      out += "        ";
      for (char c : s) {
        put_int(out, static_cast<unsigned char>(c));
        out += ' ';
      }
      out += "0\n";
    }
  }
  out += "      </Array>\n";
}

// A table of numbers in the field data.
void put_field(std::string& out, const char* name, const std::vector<std::int32_t>& values, bool binary) {
  std::string array;
  put_array(array, "Int32", name, 1, values, binary, 10);
  // A field data array is an "Array" with its count of tuples.
  const std::size_t at = array.find("<DataArray");
  array.replace(at, 10, "<Array");
  const std::size_t end = array.rfind("</DataArray>");
  array.replace(end, 12, "</Array>");
  const std::size_t format = array.find(" format=");
  array.insert(format, " NumberOfTuples=\"" + std::to_string(values.size()) + "\"");
  out += array;
}

// The points and cells of a scene: the nodes of every placed mesh, the points of
// every wire object and the feed points; a cell for every patch, wire and feed.
struct Grid {
  std::vector<float> points;
  std::vector<std::int32_t> node_number;
  std::vector<std::int64_t> use_first;  // per mesh use: its first point, -1 when not placed
  std::vector<std::int64_t> connectivity, offsets;
  std::vector<std::uint8_t> types, kind, finding;
  std::vector<std::int32_t> part, number;

  void cell(int type, std::uint32_t p, CellKind k, int num, Mark mark) {
    offsets.push_back(static_cast<std::int64_t>(connectivity.size()));
    types.push_back(static_cast<std::uint8_t>(type));
    part.push_back(static_cast<std::int32_t>(p));
    kind.push_back(static_cast<std::uint8_t>(k));
    number.push_back(num);
    finding.push_back(static_cast<std::uint8_t>(mark));
  }
};

void add_mesh_points(const Model& model, Grid& grid) {
  grid.use_first.assign(model.mesh_uses.size(), -1);
  for (std::uint32_t u = 0; u < model.mesh_uses.size(); ++u) {
    const MeshUse& use = model.mesh_uses[u];
    if (use.mesh < 0) continue;
    const Mesh& mesh = model.meshes[static_cast<std::size_t>(use.mesh)].mesh;
    grid.use_first[u] = static_cast<std::int64_t>(grid.node_number.size());
    const auto first = static_cast<std::ptrdiff_t>(3 * std::size_t{use.placed_first});
    const auto count = static_cast<std::ptrdiff_t>(3 * mesh.nodes.size());
    grid.points.insert(grid.points.end(), model.mesh_points.begin() + first, model.mesh_points.begin() + first + count);
    for (const MeshNode& n : mesh.nodes) grid.node_number.push_back(n.number);
  }
}

void add_cells(const Model& model, const Scene& scene, Grid& grid) {
  for (const ScenePatch& sp : scene.patches) {
    const MeshUse& use = model.mesh_uses[sp.use];
    const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
    const MeshPatch& patch = mf.mesh.patches[sp.patch];
    const VtkPatchCell& c = vtk_patch_cell(patch.kind);
    grid.cell(c.type, sp.part, CellKind::Patch, patch.number, sp.mark);
    for (int k : c.order)
      grid.connectivity.push_back(grid.use_first[sp.use] + mf.patch_index[patch.first + static_cast<std::uint32_t>(k)]);
  }
  // A wire is a line cell per segment, each with the wire's number and its worst
  // finding; the segments of a wire object share its points.
  for (const SceneWire& sw : scene.wires) {
    if (sw.use >= 0) {
      grid.cell(VTK_LINE, sw.part, CellKind::Wire, sw.number, sw.mark);
      grid.connectivity.push_back(grid.use_first[static_cast<std::size_t>(sw.use)] + sw.nodes[0]);
      grid.connectivity.push_back(grid.use_first[static_cast<std::size_t>(sw.use)] + sw.nodes[1]);
      continue;
    }
    const Wire& w = model.wires[sw.index];
    const auto first = static_cast<std::int64_t>(grid.node_number.size());
    for (std::uint32_t k = 0; k < w.count; ++k) {
      const float* p = model.wire_points[w.first + k].placed;
      grid.points.insert(grid.points.end(), p, p + 3);
      grid.node_number.push_back(static_cast<std::int32_t>(k + 1));
    }
    for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
      grid.cell(VTK_LINE, sw.part, CellKind::Wire, sw.number, sw.mark);
      grid.connectivity.push_back(first + k);
      grid.connectivity.push_back(first + k + 1);
    }
  }
  for (const SceneFeed& sf : scene.feeds) {
    grid.cell(VTK_VERTEX, sf.part, CellKind::Feed, sf.number, sf.mark);
    grid.connectivity.push_back(static_cast<std::int64_t>(grid.node_number.size()));
    const float* p = model.feeds[sf.feed].placed;
    grid.points.insert(grid.points.end(), p, p + 3);
    grid.node_number.push_back(sf.number);
  }
  // VTK's offsets are where each cell ends.
  for (std::size_t i = 0; i + 1 < grid.offsets.size(); ++i) grid.offsets[i] = grid.offsets[i + 1];
  if (!grid.offsets.empty()) grid.offsets.back() = static_cast<std::int64_t>(grid.connectivity.size());
}

void put_field_data(std::string& out, const Scene& scene, bool binary) {
  out += "    <FieldData>\n";
  // The parts: their names, and their types as places in a table of the types.
  std::vector<std::string> names, type_names;
  std::vector<std::int32_t> part_type;
  for (const ScenePart& p : scene.parts) {
    names.push_back(p.name);
    auto it = std::find(type_names.begin(), type_names.end(), p.type);
    if (it == type_names.end()) it = type_names.insert(type_names.end(), p.type);
    part_type.push_back(static_cast<std::int32_t>(it - type_names.begin()));
  }
  put_names(out, "object_name", names, binary);
  put_field(out, "object_type", part_type, binary);
  put_names(out, "type_name", type_names, false);
  put_names(out, "kind_name", {"patch", "wire", "feed"}, false);
  put_names(out, "finding_name", {"none", "warning", "error"}, false);
  out += "    </FieldData>\n";
}

void put_piece(std::string& out, const Grid& grid, bool binary) {
  out += "    <Piece NumberOfPoints=\"";
  put_int(out, static_cast<long long>(grid.node_number.size()));
  out += "\" NumberOfCells=\"";
  put_int(out, static_cast<long long>(grid.types.size()));
  out += "\">\n";
  out += "      <PointData Scalars=\"node\">\n";
  put_array(out, "Int32", "node", 1, grid.node_number, binary, 10);
  out += "      </PointData>\n";
  out += "      <CellData Scalars=\"object\">\n";
  put_array(out, "Int32", "object", 1, grid.part, binary, 10);
  put_array(out, "UInt8", "kind", 1, grid.kind, binary, 20);
  put_array(out, "Int32", "number", 1, grid.number, binary, 10);
  put_array(out, "UInt8", "finding", 1, grid.finding, binary, 20);
  out += "      </CellData>\n";
  out += "      <Points>\n";
  put_array(out, "Float32", "Points", 3, grid.points, binary, 3);
  out += "      </Points>\n";
  out += "      <Cells>\n";
  // Point numbers in 32 bits while they fit.
  if (grid.connectivity.size() <= 0x7fffffff) {
    const std::vector<std::int32_t> c32(grid.connectivity.begin(), grid.connectivity.end());
    const std::vector<std::int32_t> o32(grid.offsets.begin(), grid.offsets.end());
    put_array(out, "Int32", "connectivity", 1, c32, binary, 16);
    put_array(out, "Int32", "offsets", 1, o32, binary, 10);
  } else {
    put_array(out, "Int64", "connectivity", 1, grid.connectivity, binary, 16);
    put_array(out, "Int64", "offsets", 1, grid.offsets, binary, 10);
  }
  put_array(out, "UInt8", "types", 1, grid.types, binary, 20);
  out += "      </Cells>\n";
  out += "    </Piece>\n";
}

}  // namespace

const VtkPatchCell& vtk_patch_cell(int kind) {
  static const Cells cells;
  return cells.by_kind[kind >= 0 && kind <= 25 ? kind : 0];
}

std::string vtu_text(const Model& model, const Scene& scene, const VtuOptions& options) {
  Grid grid;
  add_mesh_points(model, grid);
  add_cells(model, scene, grid);
  const bool binary =
      options.format == VtuOptions::Format::Binary ||
      (options.format == VtuOptions::Format::Automatic && grid.node_number.size() > options.binary_from);
  std::string out;
  out.reserve(binary ? 64 * grid.node_number.size() : 48 * grid.node_number.size() + 4096);
  out += "<?xml version=\"1.0\"?>\n";
  out += "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"";
  out += std::endian::native == std::endian::big ? "BigEndian" : "LittleEndian";
  out += "\" header_type=\"UInt64\">\n";
  out += "  <UnstructuredGrid>\n";
  put_field_data(out, scene, binary);
  put_piece(out, grid, binary);
  out += "  </UnstructuredGrid>\n";
  out += "</VTKFile>\n";
  return out;
}

}  // namespace model
