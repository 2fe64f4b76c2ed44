#include "vtu.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "tasks.h"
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
void put_binary(TextSink& out, const void* values, std::uint64_t bytes) {
  unsigned char start[9];
  std::memcpy(start, &bytes, 8);
  if (bytes == 0) return out.base64(start, 8);
  const auto* from = static_cast<const unsigned char*>(values);
  start[8] = from[0];
  out.base64(start, 9);
  out.base64(from + 1, static_cast<std::size_t>(bytes - 1));
}

// How an array is written: a data array of the points or cells, or an array of
// the field data with its count of tuples.
struct ArrayTag {
  const char* element = "DataArray";
  long long tuples = -1;  // -1: not given
};

// One data array: its values in ASCII, so many per line, or in base64 behind a
// 64-bit count of their bytes.
template <class List>
void put_array(TextSink& sink, const char* type, const char* name, int components, const List& values, bool binary,
               std::size_t per_line, ArrayTag tag = {}) {
  using T = typename List::value_type;
  std::string& out = sink.text();
  out += "        <";
  out += tag.element;
  out += " type=\"";
  out += type;
  out += "\" Name=\"";
  out += name;
  out += "\"";
  if (components > 1) {
    out += " NumberOfComponents=\"";
    put_int(out, components);
    out += "\"";
  }
  if (tag.tuples >= 0) {
    out += " NumberOfTuples=\"";
    put_int(out, tag.tuples);
    out += "\"";
  }
  out += binary ? " format=\"binary\">\n" : " format=\"ascii\">\n";
  if (binary) {
    out += "          ";
    put_binary(sink, values.data(), values.size() * sizeof(T));
    sink.text() += '\n';
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::string& line = sink.text();
      line += i % per_line == 0 ? "          " : " ";
      if constexpr (std::is_same_v<T, float>)
        put_float(line, values[i]);
      else
        put_int(line, static_cast<long long>(values[i]));
      if (i % per_line == per_line - 1 || i + 1 == values.size()) {
        line += '\n';
        sink.spill();
      }
    }
  }
  std::string& last = sink.text();
  last += "        </";
  last += tag.element;
  last += ">\n";
  sink.spill();
}

// A table of names in the field data: the bytes of each name followed by a 0, as
// one array of unsigned bytes (a String array would be read by VTK alone), in
// ASCII as numbers (one name a line), in binary as they are.
void put_names(TextSink& sink, const char* name, const std::vector<std::string_view>& names, bool binary) {
  std::size_t size = sizeof(std::uint64_t);
  for (std::string_view s : names) size += s.size() + 1;
  std::vector<unsigned char> data(size);
  std::size_t at = sizeof(std::uint64_t);
  for (std::string_view s : names) {
    std::memcpy(data.data() + at, s.data(), s.size());
    at += s.size() + 1;  // and its 0
  }
  const std::uint64_t bytes = data.size() - sizeof bytes;
  std::string& out = sink.text();
  out += "      <Array type=\"UInt8\" Name=\"";
  out += name;
  out += "\" NumberOfTuples=\"";
  put_int(out, static_cast<long long>(bytes));
  out += binary ? "\" format=\"binary\">\n" : "\" format=\"ascii\">\n";
  if (binary) {
    std::memcpy(data.data(), &bytes, sizeof bytes);
    out += "        ";
    sink.base64(data.data(), data.size());
    sink.text() += '\n';
  } else {
    for (std::string_view s : names) {
      std::string& line = sink.text();
      line += "        ";
      for (char c : s) {
        put_int(line, static_cast<unsigned char>(c));
        line += ' ';
      }
      line += "0\n";
      sink.spill();
    }
  }
  sink.text() += "      </Array>\n";
  sink.spill();
}

// A list of values of a size known before they are made, each set at its place
// (by one thread or by several, each its own places); not filled with zeros first.
template <class T>
class Values {
 public:
  using value_type = T;
  void resize(std::size_t size) {
    data_.reset(size ? new T[size] : nullptr);
    size_ = size;
  }
  std::size_t size() const { return size_; }
  T* data() { return data_.get(); }
  const T* data() const { return data_.get(); }
  T& operator[](std::size_t k) { return data_[k]; }
  const T& operator[](std::size_t k) const { return data_[k]; }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
};

// The point numbers of the cells, in 32 bits while their count fits.
struct Links {
  bool wide = false;
  Values<std::int32_t> narrow_links, narrow_ends;
  Values<std::int64_t> wide_links, wide_ends;

  void resize(std::size_t links, std::size_t cells) {
    wide = links > 0x7fffffff;
    if (wide) {
      wide_links.resize(links);
      wide_ends.resize(cells);
    } else {
      narrow_links.resize(links);
      narrow_ends.resize(cells);
    }
  }
  void link(std::size_t at, std::int64_t point) {
    if (wide)
      wide_links[at] = point;
    else
      narrow_links[at] = static_cast<std::int32_t>(point);
  }
  // VTK's offsets are where each cell ends.
  void end_cell(std::size_t cell, std::size_t end) {
    if (wide)
      wide_ends[cell] = static_cast<std::int64_t>(end);
    else
      narrow_ends[cell] = static_cast<std::int32_t>(end);
  }
};

// Where a run of the scene's items puts its points, cells and links: the next of each.
struct Place {
  std::size_t point = 0, cell = 0, link = 0;
};

// The points and cells of a scene: the nodes of every placed mesh, the points of
// every wire object and the feed points; a cell for every patch, wire and feed.
// Their counts are known first; the patches, runs of the wires and runs of the
// feeds then each fill their places, at the same time for a large model.
struct Grid {
  Values<float> points;
  Values<std::int32_t> node_number;
  std::vector<std::int64_t> use_first;  // per mesh use: its first point, -1 when not placed
  Links links;
  Values<std::uint8_t> types, kind, finding;
  Values<std::int32_t> part, number;

  void cell(Place& at, int type, std::uint32_t p, CellKind k, int num, Mark mark) {
    types[at.cell] = static_cast<std::uint8_t>(type);
    part[at.cell] = static_cast<std::int32_t>(p);
    kind[at.cell] = static_cast<std::uint8_t>(k);
    number[at.cell] = num;
    finding[at.cell] = static_cast<std::uint8_t>(mark);
  }
  void link(Place& at, std::int64_t point) { links.link(at.link++, point); }
  void end_cell(Place& at) { links.end_cell(at.cell++, at.link); }
  void point(Place& at, const float* p, std::int32_t node) {
    std::memcpy(&points[3 * at.point], p, 3 * sizeof(float));
    node_number[at.point++] = node;
  }
  void resize(const Place& size) {
    points.resize(3 * size.point);
    node_number.resize(size.point);
    links.resize(size.link, size.cell);
    for (auto* v : {&types, &kind, &finding}) v->resize(size.cell);
    for (auto* v : {&part, &number}) v->resize(size.cell);
  }
};

// The places the wires [from, to) of the scene take.
Place wire_places(const Model& model, const Scene& scene, std::size_t from, std::size_t to) {
  Place n;
  for (std::size_t w = from; w < to; ++w) {
    const SceneWire& sw = scene.wires[w];
    const std::size_t points = sw.use >= 0 ? 0 : model.wires[sw.index].count;
    const std::size_t cells = sw.use >= 0 ? 1 : points > 0 ? points - 1 : 0;
    n.point += points;
    n.cell += cells;
    n.link += 2 * cells;
  }
  return n;
}

Place operator+(const Place& a, const Place& b) { return {a.point + b.point, a.cell + b.cell, a.link + b.link}; }

// The nodes of the placed meshes (from place 0 on) and a cell for every patch.
void add_meshes(const Model& model, const Scene& scene, Grid& grid, Place at) {
  for (std::uint32_t u = 0; u < model.mesh_uses.size(); ++u) {
    const MeshUse& use = model.mesh_uses[u];
    if (use.mesh < 0) continue;
    const Mesh& mesh = model.meshes[static_cast<std::size_t>(use.mesh)].mesh;
    for (std::size_t k = 0; k < mesh.nodes.size(); ++k)
      grid.point(at, &model.mesh_points[3 * (use.placed_first + k)], mesh.nodes[k].number);
  }
  for (const ScenePatch& sp : scene.patches) {
    const MeshUse& use = model.mesh_uses[sp.use];
    const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
    const MeshPatch& patch = mf.mesh.patches[sp.patch];
    const VtkPatchCell& c = vtk_patch_cell(patch.kind);
    grid.cell(at, c.type, sp.part, CellKind::Patch, patch.number, sp.mark);
    for (int k : c.order) grid.link(at, grid.use_first[sp.use] + mf.patch_index[patch.first + static_cast<std::uint32_t>(k)]);
    grid.end_cell(at);
  }
}

// A wire is a line cell per segment, each with the wire's number and its worst
// finding; the segments of a wire object share its points.
void add_wires(const Model& model, const Scene& scene, Grid& grid, std::size_t from, std::size_t to, Place at) {
  for (std::size_t i = from; i < to; ++i) {
    const SceneWire& sw = scene.wires[i];
    if (sw.use >= 0) {
      grid.cell(at, VTK_LINE, sw.part, CellKind::Wire, sw.number, sw.mark);
      grid.link(at, grid.use_first[static_cast<std::size_t>(sw.use)] + sw.nodes[0]);
      grid.link(at, grid.use_first[static_cast<std::size_t>(sw.use)] + sw.nodes[1]);
      grid.end_cell(at);
      continue;
    }
    const Wire& w = model.wires[sw.index];
    const auto first = static_cast<std::int64_t>(at.point);
    for (std::uint32_t k = 0; k < w.count; ++k)
      grid.point(at, model.placed(w, k).data(), static_cast<std::int32_t>(k + 1));
    for (std::uint32_t k = 0; k + 1 < w.count; ++k) {
      grid.cell(at, VTK_LINE, sw.part, CellKind::Wire, sw.number, sw.mark);
      grid.link(at, first + k);
      grid.link(at, first + k + 1);
      grid.end_cell(at);
    }
  }
}

void add_feeds(const Model& model, const Scene& scene, Grid& grid, std::size_t from, std::size_t to, Place at) {
  for (std::size_t i = from; i < to; ++i) {
    const SceneFeed& sf = scene.feeds[i];
    grid.cell(at, VTK_VERTEX, sf.part, CellKind::Feed, sf.number, sf.mark);
    grid.link(at, static_cast<std::int64_t>(at.point));
    grid.end_cell(at);
    grid.point(at, model.feeds[sf.feed].placed, sf.number);
  }
}

// The points of a scene: the nodes of the placed meshes, the points of the wire
// objects and the feed points.
std::size_t points_of(const Model& model, const Scene& scene) {
  std::size_t nodes = scene.feeds.size();
  for (const MeshUse& use : model.mesh_uses)
    if (use.mesh >= 0) nodes += model.meshes[static_cast<std::size_t>(use.mesh)].mesh.nodes.size();
  for (const SceneWire& sw : scene.wires)
    if (sw.use < 0) nodes += model.wires[sw.index].count;
  return nodes;
}

// The tasks that fill the grid, each its own places: the meshes, then the wires
// and the feeds in `runs` runs each.
std::vector<std::function<void()>> grid_tasks(const Model& model, const Scene& scene, Grid& grid, std::size_t runs) {
  Place next;
  grid.use_first.assign(model.mesh_uses.size(), -1);
  for (std::uint32_t u = 0; u < model.mesh_uses.size(); ++u) {
    const MeshUse& use = model.mesh_uses[u];
    if (use.mesh < 0) continue;
    grid.use_first[u] = static_cast<std::int64_t>(next.point);
    next.point += model.meshes[static_cast<std::size_t>(use.mesh)].mesh.nodes.size();
  }
  std::vector<std::function<void()>> tasks;
  tasks.emplace_back([&model, &scene, &grid] { add_meshes(model, scene, grid, Place{}); });
  next.cell = scene.patches.size();
  for (const ScenePatch& sp : scene.patches) next.link += vtk_patch_cell(patch_kind(model, sp)).order.size();
  const std::size_t wires = scene.wires.size(), feeds = scene.feeds.size();
  for (std::size_t k = 0; k < runs; ++k) {
    const std::size_t from = wires * k / runs, to = wires * (k + 1) / runs;
    tasks.emplace_back([&model, &scene, &grid, from, to, next] { add_wires(model, scene, grid, from, to, next); });
    next = next + wire_places(model, scene, from, to);
  }
  for (std::size_t k = 0; k < runs; ++k) {
    const std::size_t from = feeds * k / runs, to = feeds * (k + 1) / runs;
    tasks.emplace_back([&model, &scene, &grid, from, to, next] { add_feeds(model, scene, grid, from, to, next); });
    next = next + Place{to - from, to - from, to - from};
  }
  grid.resize(next);
  return tasks;
}

// The names of the parts, and their types as places in a table of the types; the
// names and types of runs of the parts found at the same time for a large model.
struct PartNames {
  std::vector<std::string_view> names, type_names;
  std::vector<std::int32_t> type_index;
};

PartNames part_names(const Model& model, const Scene& scene, bool at_once) {
  PartNames n;
  const std::size_t parts = scene.parts.size(), runs = at_once ? 4 : 1;
  n.names.resize(parts);
  std::vector<std::string_view> types(parts);
  std::vector<std::function<void()>> tasks;
  for (std::size_t r = 0; r < runs; ++r)
    tasks.emplace_back([&, from = parts * r / runs, to = parts * (r + 1) / runs] {
      for (std::size_t p = from; p < to; ++p) {
        n.names[p] = part_name(model, scene.parts[p]);
        types[p] = part_type(model, scene.parts[p]);
      }
    });
  run_tasks(tasks, at_once);
  n.type_index = type_places(types, n.type_names);
  return n;
}

void put_field_data(TextSink& sink, const Model& model, const Scene& scene, bool binary, bool at_once) {
  sink.text() += "    <FieldData>\n";
  const PartNames parts = part_names(model, scene, at_once);
  const std::vector<std::string_view>& names = parts.names;
  const std::vector<std::string_view>& type_names = parts.type_names;
  const std::vector<std::int32_t>& part_type_index = parts.type_index;
  put_names(sink, "object_name", names, binary);
  put_array(sink, "Int32", "object_type", 1, part_type_index, binary, 10,
            ArrayTag{"Array", static_cast<long long>(part_type_index.size())});
  put_names(sink, "type_name", type_names, false);
  put_names(sink, "kind_name", {"patch", "wire", "feed"}, false);
  put_names(sink, "finding_name", {"none", "warning", "error"}, false);
  sink.text() += "    </FieldData>\n";
}

void put_piece(TextSink& sink, const Grid& grid, bool binary) {
  std::string& out = sink.text();
  out += "    <Piece NumberOfPoints=\"";
  put_int(out, static_cast<long long>(grid.node_number.size()));
  out += "\" NumberOfCells=\"";
  put_int(out, static_cast<long long>(grid.types.size()));
  out += "\">\n";
  out += "      <PointData Scalars=\"node\">\n";
  put_array(sink, "Int32", "node", 1, grid.node_number, binary, 10);
  sink.text() += "      </PointData>\n";
  sink.text() += "      <CellData Scalars=\"object\">\n";
  put_array(sink, "Int32", "object", 1, grid.part, binary, 10);
  put_array(sink, "UInt8", "kind", 1, grid.kind, binary, 20);
  put_array(sink, "Int32", "number", 1, grid.number, binary, 10);
  put_array(sink, "UInt8", "finding", 1, grid.finding, binary, 20);
  sink.text() += "      </CellData>\n";
  sink.text() += "      <Points>\n";
  put_array(sink, "Float32", "Points", 3, grid.points, binary, 3);
  sink.text() += "      </Points>\n";
  sink.text() += "      <Cells>\n";
  const Links& l = grid.links;
  if (!l.wide) {
    put_array(sink, "Int32", "connectivity", 1, l.narrow_links, binary, 16);
    put_array(sink, "Int32", "offsets", 1, l.narrow_ends, binary, 10);
  } else {
    put_array(sink, "Int64", "connectivity", 1, l.wide_links, binary, 16);
    put_array(sink, "Int64", "offsets", 1, l.wide_ends, binary, 10);
  }
  put_array(sink, "UInt8", "types", 1, grid.types, binary, 20);
  sink.text() += "      </Cells>\n";
  sink.text() += "    </Piece>\n";
}

}  // namespace

const VtkPatchCell& vtk_patch_cell(int kind) {
  static const Cells cells;
  return cells.by_kind[kind >= 0 && kind <= 25 ? kind : 0];
}

bool write_vtu(const Model& model, const Scene& scene, const TextSink::Put& put, const VtuOptions& options) {
  const std::size_t points = points_of(model, scene);
  const bool binary = options.format == VtuOptions::Format::Binary ||
                      (options.format == VtuOptions::Format::Automatic && points > options.binary_from);
  // The grid is made while the start of the file, to the end of its field data,
  // is written: at the same time for a large model.
  const bool at_once = points >= options.parallel_from;
  Grid grid;
  TextSink sink(put);
  std::vector<std::function<void()>> parts = grid_tasks(model, scene, grid, at_once ? 4 : 1);
  parts.emplace_back([&] {
    std::string& out = sink.text();
    out += "<?xml version=\"1.0\"?>\n";
    out += "<VTKFile type=\"UnstructuredGrid\" version=\"0.1\" byte_order=\"";
    out += std::endian::native == std::endian::big ? "BigEndian" : "LittleEndian";
    out += "\" header_type=\"UInt64\">\n";
    out += "  <UnstructuredGrid>\n";
    put_field_data(sink, model, scene, binary, at_once);
  });
  run_tasks(parts, at_once);
  put_piece(sink, grid, binary);
  sink.text() += "  </UnstructuredGrid>\n";
  sink.text() += "</VTKFile>\n";
  return sink.finish();
}

std::string vtu_text(const Model& model, const Scene& scene, const VtuOptions& options) {
  return collected([&](const TextSink::Put& put) { return write_vtu(model, scene, put, options); });
}

}  // namespace model
