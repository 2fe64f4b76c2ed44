/*
 * Reads the text of a mesh file into a Mesh, and gives the sides, triangles, corners and area of
 * its patches. MeshReader takes keyword lines from Lines and hands each to the routine of its
 * record, which consumes the lines that belong to it and appends to the Mesh; the first failure
 * fills the MeshError and ends the reading. Node numbers are stored as they are read, without
 * looking up the nodes they name. The patch shapes come from one table built at first use, and
 * patch_area either adds up its triangles or integrates over a grid.
 */
#include "mesh.h"

#include <charconv>

#include "f32.h"

namespace model {

namespace {

// The spaces between the fields of a record (and the carriage return of a line end).
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A field or line without the spaces at both ends, or at its end only.
std::string_view strip_spaces(std::string_view s) {
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Leading blanks stay, because the fixed columns are counted from the start of the line.
std::string_view strip_trailing_spaces(std::string_view s) {
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// The whitespace-separated words of a line.
std::vector<std::string_view> words(std::string_view s, std::vector<std::string_view>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && blank(s[i])) ++i;
    std::size_t j = i;
    while (j < s.size() && !blank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// A real of a record: the nearest 32-bit float of its decimal text.
bool read_real(std::string_view s, float& v) {
  bool out_of_range = false;
  return f32::parse_real(s, v, out_of_range);
}

// std::from_chars takes neither leading blanks nor a '+', so these go first. The field must be
// used up and fit an int: "12a", an empty field and an overflowing number give false.
bool read_int(std::string_view s, int& v) {
  s = strip_spaces(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// A cursor over text that the caller keeps alive, since the lines are views into it. number() is
// the line last returned, counted from 1, and 0 before the first.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // The next line without its line end; false at the end.
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // May end up one past the text's size when the last line has no '\n'; the >= test above covers
    // that.
    pos_ = end + 1;
    ++number_;
    return true;
  }
  // The next line that is not blank.
  bool next_filled(std::string_view& line) {
    while (next(line))
      if (!strip_spaces(line).empty()) return true;
    return false;
  }
  // Position and line number go back together, or later errors would name the wrong line.
  bool peek_filled(std::string_view& line) {
    std::size_t save = pos_;
    std::uint32_t save_number = number_;
    bool ok = next_filled(line);
    pos_ = save;
    number_ = save_number;
    return ok;
  }
  std::uint32_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::uint32_t number_ = 0;
};

// A record keyword and the number after it: "[node] 12".
bool keyword(std::string_view line, std::string_view key, std::string_view& rest) {
  line = strip_spaces(line);
  // A plain prefix test, so "[node]12" is taken as well as "[node] 12".
  if (line.substr(0, key.size()) != key) return false;
  rest = line.substr(key.size());
  return true;
}

// The node numbers of a patch: fields of six or of five columns (where a number
// of five digits touches the one before it), or numbers between blanks.
bool patch_node_numbers(std::string_view line, int k, std::vector<int>& out, int& width) {
  line = strip_trailing_spaces(line);
  for (int w : {6, 5}) {
    // The length decides the width: for three nodes, 18 characters mean fields of six and 15 mean
    // fields of five. "100011000210003" thus reads as 10001, 10002 and 10003.
    if (line.size() != static_cast<std::size_t>(w * k)) continue;
    std::vector<int> numbers;
    bool ok = true;
    for (int i = 0; i < k && ok; ++i) {
      int v = 0;
      ok = read_int(line.substr(static_cast<std::size_t>(i * w), static_cast<std::size_t>(w)), v);
      numbers.push_back(v);
    }
    if (ok) {
      // The numbers are added once the whole line has read, so a failed try at fixed columns
      // leaves nothing in out before the words are tried.
      out.insert(out.end(), numbers.begin(), numbers.end());
      width = w;
      return true;
    }
  }
  std::vector<std::string_view> ws;
  words(line, ws);
  if (ws.size() != static_cast<std::size_t>(k)) return false;
  for (std::string_view w : ws) {
    int v = 0;
    if (!read_int(w, v)) return false;
    out.push_back(v);
  }
  return true;
}

}  // namespace

bool is_patch_kind(int kind) { return kind == 3 || kind == 4 || kind == 7 || kind == 9 || kind == 16 || kind == 25; }

bool looks_like_mesh(std::string_view text) {
  Lines lines(text);
  std::string_view line;
  if (!lines.next_filled(line)) return false;
  line = strip_spaces(line);
  // A UTF-8 byte order mark may stand before the keyword.
  if (line.size() >= 3 && line.substr(0, 3) == "\xEF\xBB\xBF") line = strip_spaces(line.substr(3));
  return line == "[version]";
}

namespace {

// The records of a mesh file one after another, each read by the routine of its
// keyword; false (with the error filled) at the first one that does not read.
class MeshReader {
 public:
  MeshReader(std::string_view text, Mesh& mesh, MeshError& error) : lines_(text), mesh_(mesh), error_(error) {}

  bool read() {
    std::string_view line, rest;
    if (!lines_.next_filled(line) || !looks_like_mesh(line))
      return fail(lines_.number() == 0 ? 1 : lines_.number(), "a mesh file begins with \"[version]\"");
    // The version line is passed over unchecked, even when blank.
    if (!lines_.next(line)) return fail(lines_.number() + 1, "the version line is missing after \"[version]\"");
    while (lines_.next_filled(line)) {
      // Kept before the record's routine moves on, so that an error can name the keyword line.
      const std::uint32_t at = lines_.number();
      bool ok = true;
      if (keyword(line, "[title]", rest))
        title();
      else if (keyword(line, "[region]", rest))
        ok = region(at, rest);
      else if (keyword(line, "[node]", rest))
        ok = node(at, rest);
      else if (keyword(line, "[patch]", rest))
        ok = patch(at, rest);
      else if (keyword(line, "[wire]", rest))
        ok = wire(at, rest);
      else
        ok = fail(at, "unknown record '" + std::string(strip_spaces(line).substr(0, 40)) + "'");
      if (!ok) return false;
    }
    return true;
  }

 private:
  bool fail(std::uint32_t at, std::string message) {
    error_.line = at;
    error_.message = std::move(message);
    return false;
  }

  void title() {
    std::string_view title;
    // Peeking leaves a line that begins with "[" to the main loop, so a "[title]" followed
    // directly by another record gives no title.
    if (lines_.peek_filled(title) && strip_spaces(title).substr(0, 1) != "[") {
      lines_.next_filled(title);
      mesh_.has_title = true;
      mesh_.title = std::string(strip_spaces(title));
    }
  }

  bool region(std::uint32_t at, std::string_view rest) {
    int number = 0;
    std::string_view second;
    if (!read_int(rest, number)) return fail(at, "a region record needs its number after \"[region]\"");
    if (!lines_.next(second)) return fail(at, "the region record ends before its values");
    words(second, ws_);
    // The values must read as numbers but are not kept; the Mesh holds just the count of regions.
    for (std::string_view w : ws_) {
      float v = 0;
      if (!read_real(w, v)) return fail(lines_.number(), "a region value is not a number: '" + std::string(w) + "'");
    }
    ++mesh_.regions;
    return true;
  }

  bool node(std::uint32_t at, std::string_view rest) {
    MeshNode node;
    node.line = at;
    std::string_view second;
    if (!read_int(rest, node.number)) return fail(at, "a node record needs its number after \"[node]\"");
    if (!lines_.next(second)) return fail(at, "node " + std::to_string(node.number) + " has no coordinates");
    words(second, ws_);
    // The count is tested first, so the indices are valid. A blank line after "[node]" gives no
    // words and fails here.
    if (ws_.size() != 3 || !read_real(ws_[0], node.x) || !read_real(ws_[1], node.y) || !read_real(ws_[2], node.z))
      return fail(lines_.number(), "node " + std::to_string(node.number) + " needs three coordinates x, y, z");
    mesh_.nodes.push_back(node);
    return true;
  }

  bool patch(std::uint32_t at, std::string_view rest) {
    MeshPatch patch;
    patch.line = at;
    std::string_view second;
    if (!read_int(rest, patch.number)) return fail(at, "a patch record needs its number after \"[patch]\"");
    const std::string which = "patch " + std::to_string(patch.number);
    if (!lines_.next(second)) return fail(at, which + " ends before its node count");
    words(second, ws_);
    if (ws_.empty() || !read_int(ws_[0], patch.kind))
      return fail(lines_.number(), which + " needs its node count (3, 4, 7, 9, 16 or 25)");
    if (!is_patch_kind(patch.kind))
      return fail(lines_.number(),
                  which + " has " + std::to_string(patch.kind) + " nodes; a patch has 3, 4, 7, 9, 16 or 25");
    // Taken before the numbers are appended: if patch_nodes holds 7 numbers, a 4-node patch gets
    // first = 7 and owns entries 7 to 10.
    patch.first = static_cast<std::uint32_t>(mesh_.patch_nodes.size());
    std::string_view numbers;
    if (!lines_.next(numbers)) return fail(at, which + " ends before its node numbers");
    int width = 0;
    if (!patch_node_numbers(numbers, patch.kind, mesh_.patch_nodes, width))
      return fail(lines_.number(), which + " needs " + std::to_string(patch.kind) + " node numbers");
    // The first patch read by fixed columns sets the width for the mesh; lines split at blanks
    // leave it alone.
    if (width != 0 && mesh_.node_field_width == 0) mesh_.node_field_width = width;
    mesh_.patches.push_back(patch);
    return true;
  }

  bool wire(std::uint32_t at, std::string_view rest) {
    MeshWire wire;
    wire.line = at;
    std::string_view second;
    if (!read_int(rest, wire.number)) return fail(at, "a wire record needs its number after \"[wire]\"");
    if (!lines_.next(second)) return fail(at, "wire " + std::to_string(wire.number) + " ends before its values");
    // Two integers, a complex value and the two node numbers: between blanks, or
    // in their fields of 2, 3, 8, 8, 5 and 5 columns (where numbers of five
    // digits touch).
    words(second, ws_);
    const std::string_view fixed = strip_trailing_spaces(second);
    // Columns are tried when blanks do not give six words, as when the last two fields are
    // "1234512346". The widths add up to 31.
    if (ws_.size() != 6 && fixed.size() == 31)
      ws_ = {fixed.substr(0, 2),  fixed.substr(2, 3),  fixed.substr(5, 8),
             fixed.substr(13, 8), fixed.substr(21, 5), fixed.substr(26, 5)};
    int a = 0, b = 0;
    float re = 0, im = 0;
    // The first four values are checked and dropped; only the node numbers are stored. Column
    // fields may hold blanks, which read_int strips itself.
    if (ws_.size() != 6 || !read_int(ws_[0], a) || !read_int(ws_[1], b) || !read_real(strip_spaces(ws_[2]), re) ||
        !read_real(strip_spaces(ws_[3]), im) || !read_int(ws_[4], wire.nodes[0]) || !read_int(ws_[5], wire.nodes[1]))
      return fail(lines_.number(),
                  "wire " + std::to_string(wire.number) + " needs two integers, two reals and its two node numbers");
    mesh_.wires.push_back(wire);
    return true;
  }

  Lines lines_;
  Mesh& mesh_;
  MeshError& error_;
  // Scratch words of the current line, overwritten by the next call of words.
  std::vector<std::string_view> ws_;
};

}  // namespace

// The mesh is not cleared first, and after a failure it keeps the records read before it.
bool read_mesh(std::string_view text, Mesh& mesh, MeshError& error) { return MeshReader(text, mesh, error).read(); }

namespace {

struct Shapes {
  // Indexed by node count up to 25; slots of other counts, 0 among them, stay empty.
  std::vector<std::vector<int>> sides[26];
  std::vector<std::array<int, 3>> triangles[26];
  std::vector<int> corners[26];
  Shapes() {
    sides[3] = {{0, 1}, {1, 2}, {2, 0}};
    triangles[3] = {{0, 1, 2}};
    corners[3] = {0, 1, 2};
    // Three corners, the points inside the sides 0-1, 1-2, 2-0, then the centre.
    sides[7] = {{0, 3, 1}, {1, 4, 2}, {2, 5, 0}};
    // A fan of six triangles around the centre, point 6.
    triangles[7] = {{0, 3, 6}, {3, 1, 6}, {1, 4, 6}, {4, 2, 6}, {2, 5, 6}, {5, 0, 6}};
    corners[7] = {0, 1, 2};
    sides[4] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    triangles[4] = {{0, 1, 2}, {0, 2, 3}};
    corners[4] = {0, 1, 2, 3};
    // An n x n grid, row after row.
    for (int n : {3, 4, 5}) {
      const int k = n * n;
      std::vector<int> bottom, right, top, left;
      // For n = 3 the sides become 0 1 2, 2 5 8, 8 7 6 and 6 3 0, so each begins at the corner
      // where the one before it ends.
      for (int i = 0; i < n; ++i) {
        bottom.push_back(i);
        right.push_back((n - 1) + n * i);
        top.push_back(k - 1 - i);
        left.push_back(n * (n - 1 - i));
      }
      sides[k] = {bottom, right, top, left};
      corners[k] = {0, n - 1, k - 1, n * (n - 1)};
      for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
          // a is the cell's first point. With n = 3, cell 0 gives triangles 0 1 4 and 0 4 3, both
          // turning the same way as the sides.
          const int a = j * n + i;
          triangles[k].push_back({a, a + 1, a + n + 1});
          triangles[k].push_back({a, a + n + 1, a + n});
        }
    }
  }
};

const Shapes& shapes() {
  static const Shapes s;
  return s;
}

}  // namespace

// An unknown kind gets the empty slot 0 instead of an index outside the table.
const std::vector<std::vector<int>>& patch_sides(int kind) { return shapes().sides[is_patch_kind(kind) ? kind : 0]; }
const std::vector<std::array<int, 3>>& patch_triangles(int kind) {
  return shapes().triangles[is_patch_kind(kind) ? kind : 0];
}
const std::vector<int>& patch_corners(int kind) { return shapes().corners[is_patch_kind(kind) ? kind : 0]; }

namespace {

// Lagrange polynomials of the n equally spaced points of [0, 1] and their slopes.
void lagrange(int n, double t, double* value, double* slope) {
  // Polynomial k is 1 at point k and 0 at the others. n must be at least 2, as the spacing divides
  // by n - 1. For n = 2 and t = 0.25 the values are 0.75 and 0.25, the slopes -1 and 1.
  for (int k = 0; k < n; ++k) {
    const double tk = static_cast<double>(k) / (n - 1);
    double v = 1, d = 0;
    for (int m = 0; m < n; ++m) {
      if (m == k) continue;
      const double tm = static_cast<double>(m) / (n - 1);
      // Product rule: d(v * (t - tm) / (tk - tm)).
      d = (d * (t - tm) + v) / (tk - tm);
      // Changed after d, which needs the product without this factor.
      v = v * (t - tm) / (tk - tm);
    }
    value[k] = v;
    slope[k] = d;
  }
}

}  // namespace

double patch_area(int kind, const V3* p) {
  int n = 0;
  V3 grid[25];
  if (kind == 4) {
    n = 2;
    // A 4-node patch lists its nodes around the edge while the grid goes row by row, so the last
    // two change places.
    grid[0] = p[0];
    grid[1] = p[1];
    grid[2] = p[3];
    grid[3] = p[2];
  } else if (kind == 9 || kind == 16 || kind == 25) {
    n = kind == 9 ? 3 : kind == 16 ? 4 : 5;
    for (int i = 0; i < kind; ++i) grid[i] = p[i];
  } else {
    // Kinds 3 and 7 come here; an unknown kind has no triangles and gives 0.
    double area = 0;
    for (const auto& t : patch_triangles(kind)) area += triangle_area(p[t[0]], p[t[1]], p[t[2]]);
    return area;
  }
  // Five-point Gauss-Legendre rule on [0, 1] in each direction.
  static const double X[5] = {0.0469100770306680, 0.2307653449471585, 0.5, 0.7692346550528415, 0.9530899229693320};
  // The weights add up to 1, so a flat unit square gives an area of 1.
  static const double W[5] = {0.1184634425280945, 0.2393143352496832, 0.2844444444444444, 0.2393143352496832,
                              0.1184634425280945};
  double area = 0;
  double lu[5], du[5], lv[5], dv[5];
  for (int a = 0; a < 5; ++a) {
    lagrange(n, X[a], lu, du);
    for (int b = 0; b < 5; ++b) {
      lagrange(n, X[b], lv, dv);
      V3 su{}, sv{};
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
          su = su + (du[i] * lv[j]) * grid[j * n + i];
          sv = sv + (lu[i] * dv[j]) * grid[j * n + i];
        }
      // su and sv are the surface's tangents along the two grid directions; the length of their
      // cross product is the local area scale.
      area += W[a] * W[b] * norm(cross(su, sv));
    }
  }
  return area;
}

}  // namespace model
