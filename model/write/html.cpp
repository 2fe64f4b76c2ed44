#include "html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checks.h"
#include "mesh.h"
#include "tasks.h"
#include "text.h"

namespace model {

namespace {

std::uint64_t line_key(std::uint32_t file, std::uint32_t line) {
  return (static_cast<std::uint64_t>(file) << 32) | line;
}

// Bytes in little-endian order, written out as base64 (the page turns them into
// typed arrays).
class Bytes {
 public:
  void reserve(std::size_t bytes) { data_.reserve(bytes); }
  void u8(unsigned v) { data_.push_back(static_cast<unsigned char>(v)); }
  void u32(std::uint32_t v) { put(grow(4), v); }
  void f32(float v) { put(grow(4), bits(v)); }
  void point(V3 p) {
    unsigned char* at = grow(12);
    put(at, bits(static_cast<float>(p.x)));
    put(at + 4, bits(static_cast<float>(p.y)));
    put(at + 8, bits(static_cast<float>(p.z)));
  }
  void base64_to(TextSink& out) const { out.base64(data_.data(), data_.size()); }

 private:
  unsigned char* grow(std::size_t bytes) {
    data_.resize(data_.size() + bytes);
    return data_.data() + data_.size() - bytes;
  }
  static std::uint32_t bits(float v) {
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
  }
  static void put(unsigned char* at, std::uint32_t v) {
    at[0] = static_cast<unsigned char>(v);
    at[1] = static_cast<unsigned char>(v >> 8);
    at[2] = static_cast<unsigned char>(v >> 16);
    at[3] = static_cast<unsigned char>(v >> 24);
  }
  std::vector<unsigned char> data_;
};

// A JSON document written as it goes, handed on in pieces; strings are escaped
// so that the document can stand inside an HTML script element.
class Json {
 public:
  explicit Json(TextSink& sink) : sink_(sink), out_(sink.text()) {}
  Json& raw(std::string_view s) {
    comma();
    out_ += s;
    return *this;
  }
  Json& open(char c) {
    comma();
    out_ += c;
    first_ = true;
    return *this;
  }
  Json& close(char c) {
    out_ += c;
    first_ = false;
    return *this;
  }
  Json& key(std::string_view k) {
    str(k);
    out_ += ':';
    first_ = true;
    return *this;
  }
  static bool plain_ascii(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  }
  Json& str(std::string_view s) {
    comma();
    out_ += '"';
    for (std::size_t i = 0; i < s.size();) {
      // A run of printable ASCII that needs no escape (all of a base64 text) goes in at once.
      std::size_t plain = i;
      while (plain < s.size() && plain_ascii(s[plain])) ++plain;
      if (plain > i) {
        out_.append(s, i, plain - i);
        i = plain;
        continue;
      }
      const std::size_t n = utf8_sequence_length(s.substr(i));
      const auto c = static_cast<unsigned char>(s[i]);
      if (n == 0) {
        out_ += "\\ufffd";
        ++i;
        continue;
      }
      if (c == '"' || c == '\\') {
        out_ += '\\';
        out_ += s[i];
      } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
        static const char* const HEX = "0123456789abcdef";
        out_ += "\\u00";
        out_ += HEX[c >> 4];
        out_ += HEX[c & 15];
      } else {
        out_.append(s, i, n);
      }
      i += n;
    }
    out_ += '"';
    return *this;
  }
  Json& integer(long long v) { return raw(std::to_string(v)); }
  Json& number(double v) {
    if (!std::isfinite(v)) return raw("null");
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return raw(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
  }
  // Base64 digits need no escape.
  Json& bytes(const Bytes& b) {
    comma();
    out_ += '"';
    b.base64_to(sink_);
    out_ += '"';
    return *this;
  }
  // After items written by another Json: the next item takes a comma.
  Json& continued() {
    first_ = false;
    return *this;
  }
  // A text written by a Json of its own from the same place on (after an open,
  // a key or the items before), taken in a piece at a time.
  Json& spliced(const std::string& text) {
    for (std::size_t at = 0; at < text.size(); at += TextSink::PIECE) {
      out_.append(text, at, TextSink::PIECE);
      sink_.spill();
    }
    first_ = text.empty() && first_;
    return *this;
  }
  Json& box(const Box& b) {
    if (b.empty()) return raw("null");
    open('[').number(b.lo.x).number(b.lo.y).number(b.lo.z).number(b.hi.x).number(b.hi.y).number(b.hi.z);
    return close(']');
  }

 private:
  void comma() {
    if (!first_) out_ += ',';
    first_ = false;
    sink_.spill();
  }
  TextSink& sink_;
  std::string& out_;  // the sink's text
  bool first_ = true;
};

// The items of the scene laid out for the page, with the box of every part and of
// every line of a file that a finding stands on.
struct Layout {
  Bytes patch_part, patch_kind, patch_number, patch_line, patch_mark, patch_points;
  Bytes wire_part, wire_count, wire_mark, wire_points;
  Bytes feed_part, feed_number, feed_mark, feed_points;
  Bytes ring_mark, ring_points;
  // The boxes of the parts that findings name (a finding with no box of its line
  // shows its part's): a slot per such part, -1 for the others.
  std::vector<std::int32_t> box_slot;
  std::vector<Box> part_boxes;
  std::vector<std::uint8_t> part_mark;

  void add_to_part(std::uint32_t part, V3 at) {
    if (part_boxes.empty()) return;  // no finding names a part
    const std::int32_t k = box_slot[part];
    if (k >= 0) part_boxes[static_cast<std::size_t>(k)].add(at);
  }
  std::unordered_map<std::uint64_t, Box> line_box;  // only the lines that findings name
  std::vector<std::uint64_t> finding_lines;         // the same, in order

  // The lines of the items of an object (a wire, a generator), read again
  // where a finding names a line of it; none where none does.
  const std::vector<std::uint32_t>& item_lines(const Model& model, std::uint32_t object) {
    static const std::vector<std::uint32_t> none;
    if (object != asked_) {
      const Object& o = model.objects[object];
      const auto at = std::lower_bound(finding_lines.begin(), finding_lines.end(), line_key(o.file, o.header_line));
      named_ = at != finding_lines.end() && *at <= line_key(o.file, o.close_line);
      asked_ = object;
    }
    return named_ ? lines_.of(model, object) : none;
  }

 private:
  std::uint32_t asked_ = NONE;
  bool named_ = false;
  ItemLines lines_;
};

void note(Layout& l, std::uint32_t file, std::uint32_t line, V3 at) {
  if (l.line_box.empty()) return;  // no finding names a line
  auto it = l.line_box.find(line_key(file, line));
  if (it != l.line_box.end()) it->second.add(at);
}

void lay_patches(const Model& model, const Scene& scene, Layout& l) {
  for (const ScenePatch& p : scene.patches) {
    const MeshUse& use = model.mesh_uses[p.use];
    const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
    const MeshPatch& mp = mf.mesh.patches[p.patch];
    l.patch_part.u32(p.part);
    l.patch_kind.u8(static_cast<unsigned>(mp.kind));
    l.patch_number.u32(static_cast<std::uint32_t>(mp.number));
    l.patch_line.u32(mp.line);
    l.patch_mark.u8(static_cast<unsigned>(p.mark));
    for (int k = 0; k < mp.kind; ++k) {
      const V3 at = patch_node(model, p, k);
      l.patch_points.point(at);
      l.add_to_part(p.part, at);
      note(l, mf.file, mp.line, at);
      const std::uint32_t node = mf.patch_index[mp.first + static_cast<std::uint32_t>(k)];
      note(l, mf.file, mf.mesh.nodes[node].line, at);
    }
  }
}

void lay_wires(const Model& model, const Scene& scene, Layout& l) {
  for (const SceneWire& w : scene.wires) {
    const std::uint32_t count = wire_count(model, w);
    l.wire_part.u32(w.part);
    l.wire_count.u32(count);
    l.wire_mark.u8(static_cast<unsigned>(w.whole));
    for (std::uint32_t k = 0; k < count; ++k) {
      const V3 at = wire_point(model, w, k);
      l.wire_points.point(at);
      l.add_to_part(w.part, at);
      if (w.use >= 0) {
        const MeshUse& use = model.mesh_uses[static_cast<std::size_t>(w.use)];
        const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
        note(l, mf.file, mf.mesh.wires[w.index].line, at);
        note(l, mf.file, mf.mesh.nodes[w.nodes[k]].line, at);
      } else {
        if (l.line_box.empty()) continue;  // no finding names a line (and the cache is left alone)
        const Wire& wire = model.wires[w.index];
        const std::vector<std::uint32_t>& lines = l.item_lines(model, wire.object);
        if (k < lines.size()) note(l, model.objects[wire.object].file, lines[k], at);
      }
    }
  }
}

void lay_feeds(const Model& model, const Scene& scene, Layout& l) {
  for (const SceneFeed& f : scene.feeds) {
    const V3 at = feed_point(model, f);
    l.feed_part.u32(f.part);
    l.feed_number.u32(static_cast<std::uint32_t>(f.number));
    l.feed_mark.u8(static_cast<unsigned>(f.mark));
    l.feed_points.point(at);
    l.add_to_part(f.part, at);
    if (l.line_box.empty()) continue;  // no finding names a line (and the cache is left alone)
    const std::uint32_t object = static_cast<std::uint32_t>(scene.parts[f.part].object);
    const std::vector<std::uint32_t>& lines = l.item_lines(model, object);
    const auto k = static_cast<std::size_t>(f.number - 1);
    if (k < lines.size()) note(l, model.objects[object].file, lines[k], at);
  }
  for (const SceneRing& r : scene.rings) {
    l.ring_mark.u8(static_cast<unsigned>(r.mark));
    l.ring_points.point(r.at);
  }
}

// The part of each object and of each mesh use.
struct PartIndex {
  std::vector<std::int32_t> of_object;
  std::vector<std::int32_t> of_use;  // Model::mesh_uses -> part; -1 for a mesh that was not read
};

PartIndex part_index(const Model& model, const Scene& scene) {
  PartIndex index;
  index.of_object.assign(model.objects.size(), -1);
  for (std::uint32_t p = 0; p < scene.parts.size(); ++p) {
    const ScenePart& part = scene.parts[p];
    if (part.object >= 0 && index.of_object[static_cast<std::size_t>(part.object)] < 0)
      index.of_object[static_cast<std::size_t>(part.object)] = static_cast<std::int32_t>(p);
  }
  // The mesh parts come first in the scene, one per mesh use that was read.
  std::int32_t next = 0;
  for (const MeshUse& use : model.mesh_uses) index.of_use.push_back(use.mesh < 0 ? -1 : next++);
  return index;
}

// What a finding is about: the object its subject names, or for a mesh file its
// first use (a tabulated_mesh object, or the file named on its own); -1 when none.
class FindingSubjects {
 public:
  FindingSubjects(const Model& model, const PartIndex& parts) : model_(model), parts_(parts) {
    for (const MeshFile& mf : model.meshes)
      if (!mf.users.empty() && mf.users.front() < model.mesh_uses.size()) mesh_use_.emplace(mf.file, mf.users.front());
  }
  std::int32_t object(const Finding& f) const {
    if (f.subject.object >= 0 && static_cast<std::size_t>(f.subject.object) < model_.objects.size())
      return f.subject.object;
    const std::int64_t use = mesh_use(f);
    return use < 0 ? -1 : model_.mesh_uses[static_cast<std::size_t>(use)].object;
  }
  std::int32_t part(const Finding& f) const {
    const std::int32_t o = object(f);
    if (o >= 0 && parts_.of_object[static_cast<std::size_t>(o)] >= 0) return parts_.of_object[static_cast<std::size_t>(o)];
    const std::int64_t use = mesh_use(f);
    return use < 0 ? -1 : parts_.of_use[static_cast<std::size_t>(use)];
  }

 private:
  // The first use of the mesh file a finding is about, or -1.
  std::int64_t mesh_use(const Finding& f) const {
    std::uint32_t file = f.file;
    if (f.subject.mesh >= 0 && static_cast<std::size_t>(f.subject.mesh) < model_.meshes.size())
      file = model_.meshes[static_cast<std::size_t>(f.subject.mesh)].file;
    else if (f.file >= model_.files.size() || model_.files[f.file].kind != FileKind::Mesh)
      return -1;
    auto it = mesh_use_.find(file);
    return it == mesh_use_.end() ? -1 : static_cast<std::int64_t>(it->second);
  }

  const Model& model_;
  const PartIndex& parts_;
  std::unordered_map<std::uint32_t, std::uint32_t> mesh_use_;  // mesh file -> its first use
};

void write_tables(Json& j) {
  j.key("tables").open('{');
  for (int kind : {3, 4, 7, 9, 16, 25}) {
    j.key(std::to_string(kind)).open('{').key("triangles").open('[');
    for (const auto& t : patch_triangles(kind)) j.integer(t[0]).integer(t[1]).integer(t[2]);
    j.close(']').key("sides").open('[');
    for (const auto& side : patch_sides(kind)) {
      j.open('[');
      for (int n : side) j.integer(n);
      j.close(']');
    }
    j.close(']').close('}');
  }
  j.close('}');
}

// The names and types of the parts, from the parts' open brace on.
// The text of the items [from, to) of a list, by `item`, to follow the items before.
std::string list_run(std::size_t from, std::size_t to, const std::function<void(Json&, std::size_t)>& item) {
  return collected([&](const TextSink::Put& put) {
    TextSink text(put);
    Json j(text);
    if (from > 0) j.continued();
    for (std::size_t k = from; k < to; ++k) item(j, k);
    return text.finish();
  });
}

// What the page shows of each part but its mark: the texts of runs of its list
// of names and of its list of types (as places in the list of types), its file
// and the line it starts on.
struct PartTexts {
  std::vector<std::string> names, types;
  std::vector<std::string_view> type_list;
  Bytes file, line;
};

// The file and the first line of a part.
std::pair<std::uint32_t, std::uint32_t> part_place(const Model& model, const ScenePart& part) {
  if (part.object >= 0) {
    const Object& o = model.objects[static_cast<std::size_t>(part.object)];
    return {o.file, o.header_line};
  }
  std::uint32_t f = 0;
  for (const MeshFile& mf : model.meshes)
    if (model.files[mf.file].path == part_name(model, part)) f = mf.file;
  return {f, 0};
}

// For a large model, the runs of the parts made at the same time.
PartTexts part_texts(const Model& model, const Scene& scene, bool at_once) {
  const std::size_t parts = scene.parts.size(), runs = at_once ? 4 : 1;
  PartTexts t;
  t.names.resize(runs);
  t.types.resize(runs);
  std::vector<std::string_view> type_of(parts);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> place(parts);
  std::vector<std::function<void()>> tasks;
  for (std::size_t r = 0; r < runs; ++r)
    tasks.emplace_back([&, r] {
      t.names[r] = list_run(parts * r / runs, parts * (r + 1) / runs, [&](Json& run, std::size_t p) {
        run.str(part_name(model, scene.parts[p]));
        type_of[p] = part_type(model, scene.parts[p]);
        place[p] = part_place(model, scene.parts[p]);
      });
    });
  run_tasks(tasks, at_once);
  const std::vector<std::int32_t> index = type_places(type_of, t.type_list);
  for (std::size_t r = 0; r < runs; ++r)
    tasks[r] = [&, r] {
      t.types[r] = list_run(parts * r / runs, parts * (r + 1) / runs,
                            [&](Json& run, std::size_t p) { run.integer(index[p]); });
    };
  tasks.emplace_back([&] {
    t.file.reserve(4 * parts);
    t.line.reserve(4 * parts);
    for (const auto& [file, line] : place) {
      t.file.u32(file);
      t.line.u32(line);
    }
  });
  run_tasks(tasks, at_once);
  return t;
}

void write_parts(Json& j, const Scene& scene, const Layout& l, const PartTexts& t) {
  j.key("parts").open('{').key("name").open('[');
  for (const std::string& run : t.names) j.spliced(run);
  j.close(']').key("type").open('[');
  for (const std::string& run : t.types) j.spliced(run);
  j.close(']').key("types").open('[');
  for (std::string_view type : t.type_list) j.str(type);
  j.close(']');
  Bytes mark;
  mark.reserve(scene.parts.size());
  for (std::uint32_t p = 0; p < scene.parts.size(); ++p) mark.u8(l.part_mark[p]);
  j.key("file").bytes(t.file).key("line").bytes(t.line).key("mark").bytes(mark).close('}');
}

void write_items(Json& j, const Layout& l, const Scene& scene) {
  j.key("patches").open('{').key("count").integer(static_cast<long long>(scene.patches.size()));
  j.key("part").bytes(l.patch_part).key("kind").bytes(l.patch_kind).key("number").bytes(l.patch_number);
  j.key("line").bytes(l.patch_line).key("mark").bytes(l.patch_mark).key("points").bytes(l.patch_points);
  j.close('}');
  j.key("wires").open('{').key("count").integer(static_cast<long long>(scene.wires.size()));
  j.key("part").bytes(l.wire_part).key("points_of").bytes(l.wire_count).key("mark").bytes(l.wire_mark);
  j.key("points").bytes(l.wire_points).close('}');
  j.key("feeds").open('{').key("count").integer(static_cast<long long>(scene.feeds.size()));
  j.key("part").bytes(l.feed_part).key("number").bytes(l.feed_number).key("mark").bytes(l.feed_mark);
  j.key("points").bytes(l.feed_points).close('}');
  j.key("rings").open('{').key("count").integer(static_cast<long long>(scene.rings.size()));
  j.key("mark").bytes(l.ring_mark).key("points").bytes(l.ring_points).close('}');
}

void write_findings(Json& j, const Model& model, const std::vector<Finding>& findings, const Layout& l,
                    const FindingSubjects& subjects) {
  j.key("findings").open('[');
  for (const Finding& f : findings) {
    const std::int32_t object = subjects.object(f);
    const std::int32_t part = subjects.part(f);
    Box box;
    auto it = l.line_box.find(line_key(f.file, f.line));
    if (it != l.line_box.end()) box = it->second;
    if (box.empty() && part >= 0) {
      const std::int32_t k = l.box_slot[static_cast<std::size_t>(part)];
      if (k >= 0) box = l.part_boxes[static_cast<std::size_t>(k)];
    }
    j.open('{');
    j.key("file").str(f.file < model.files.size() ? std::string_view(model.files[f.file].path) : "");
    j.key("line").integer(f.line).key("level").str(f.severity == Severity::Error ? "error" : "warning");
    j.key("message").str(f.message).key("check").str(check_name(f.check)).key("object");
    if (object >= 0)
      j.str(model.objects[static_cast<std::size_t>(object)].name);
    else
      j.raw("null");
    j.key("part").integer(part).key("box").box(box).close('}');
  }
  j.close(']');
}

void mark_parts(const Scene& scene, Layout& l) {
  auto worse = [&](std::uint32_t part, Mark m) {
    l.part_mark[part] = std::max(l.part_mark[part], static_cast<std::uint8_t>(m));
  };
  for (const ScenePatch& p : scene.patches) worse(p.part, p.mark);
  for (const SceneWire& w : scene.wires) worse(w.part, w.mark);
  for (const SceneFeed& f : scene.feeds) worse(f.part, f.mark);
}

// Room for the bytes of every item, counted first.
// Room for the bytes of every item of a kind, counted first.
void reserve_patches(const Model& model, const Scene& scene, Layout& l) {
  std::size_t patch_points = 0;
  for (const ScenePatch& p : scene.patches) patch_points += static_cast<std::size_t>(patch_kind(model, p));
  const std::size_t patches = scene.patches.size();
  for (Bytes* b : {&l.patch_part, &l.patch_number, &l.patch_line}) b->reserve(4 * patches);
  for (Bytes* b : {&l.patch_kind, &l.patch_mark}) b->reserve(patches);
  l.patch_points.reserve(12 * patch_points);
}

void reserve_wires(const Model& model, const Scene& scene, Layout& l) {
  std::size_t wire_points = 0;
  for (const SceneWire& w : scene.wires) wire_points += wire_count(model, w);
  const std::size_t wires = scene.wires.size();
  for (Bytes* b : {&l.wire_part, &l.wire_count}) b->reserve(4 * wires);
  l.wire_mark.reserve(wires);
  l.wire_points.reserve(12 * wire_points);
}

void reserve_feeds(const Scene& scene, Layout& l) {
  const std::size_t feeds = scene.feeds.size();
  for (Bytes* b : {&l.feed_part, &l.feed_number}) b->reserve(4 * feeds);
  l.feed_mark.reserve(feeds);
  l.feed_points.reserve(12 * feeds);
  l.ring_mark.reserve(scene.rings.size());
  l.ring_points.reserve(12 * scene.rings.size());
}

void put_model_json(TextSink& sink, const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                    const HtmlOptions& options) {
  // The items laid out and the names of the parts written at the same time for
  // a large model; the wires and the feeds apart, too, when no finding names a
  // line or a part (whose boxes both would add to: the tables of the boxes are
  // then made beside them, and left alone by them).
  const bool at_once = scene.patches.size() + scene.wires.size() + scene.feeds.size() >= options.parallel_from;
  const bool apart = at_once && findings.empty();
  PartIndex parts;
  std::optional<FindingSubjects> subjects;
  Layout l;
  PartTexts parts_text;
  std::vector<std::function<void()>> tasks = {
      [&] {
        parts = part_index(model, scene);
        subjects.emplace(model, parts);
        l.box_slot.assign(scene.parts.size(), -1);
        l.part_mark.assign(scene.parts.size(), 0);
        for (const Finding& f : findings) {
          l.line_box.emplace(line_key(f.file, f.line), Box{});
          l.finding_lines.push_back(line_key(f.file, f.line));
          const std::int32_t part = subjects->part(f);
          if (part < 0 || l.box_slot[static_cast<std::size_t>(part)] >= 0) continue;
          l.box_slot[static_cast<std::size_t>(part)] = static_cast<std::int32_t>(l.part_boxes.size());
          l.part_boxes.emplace_back();
        }
        std::sort(l.finding_lines.begin(), l.finding_lines.end());
        reserve_patches(model, scene, l);
        lay_patches(model, scene, l);
        if (apart) return;
        reserve_wires(model, scene, l);
        lay_wires(model, scene, l);
        reserve_feeds(scene, l);
        lay_feeds(model, scene, l);
      },
      [&] { parts_text = part_texts(model, scene, at_once); },
  };
  if (apart) {
    tasks.emplace_back([&] {
      reserve_wires(model, scene, l);
      lay_wires(model, scene, l);
    });
    tasks.emplace_back([&] {
      reserve_feeds(scene, l);
      lay_feeds(model, scene, l);
    });
  }
  run_tasks(tasks, at_once);
  mark_parts(scene, l);
  const std::string unit = engineer_unit(model);

  Json j(sink);
  j.open('{').key("title").str(options.title);
  j.key("unit").str(unit).key("unit_metres").number(static_cast<double>(length_factor(unit)));
  j.key("files").open('[');
  for (const SourceFile& f : model.files) j.str(f.path);
  j.close(']');
  j.key("box").box(scene.box);
  write_tables(j);
  write_parts(j, scene, l, parts_text);
  parts_text = PartTexts();
  write_items(j, l, scene);
  write_findings(j, model, findings, l, *subjects);
  j.close('}');
}

// The page's title as HTML text: valid UTF-8 with its markup characters escaped.
std::string title_text(const std::string& title) {
  std::string text;
  for (std::size_t i = 0; i < title.size();) {
    const std::size_t n = utf8_sequence_length(std::string_view(title).substr(i));
    const char c = title[i];
    if (n == 0 || static_cast<unsigned char>(c) < 0x20) text += n == 0 ? "\xEF\xBF\xBD" : " ";
    else if (c == '<') text += "&lt;";
    else if (c == '>') text += "&gt;";
    else if (c == '&') text += "&amp;";
    else text.append(title, i, n);
    i += n == 0 ? 1 : n;
  }
  return text;
}

}  // namespace

std::string html_model_json(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                            const HtmlOptions& options) {
  return collected([&](const TextSink::Put& put) {
    TextSink sink(put);
    put_model_json(sink, model, scene, findings, options);
    return sink.finish();
  });
}

bool write_html(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                const HtmlOptions& options, const TextSink::Put& put) {
  const HtmlAssets& a = html_assets();
  TextSink sink(put);
  // The layout holds five places, each a line of its own: @TITLE@, @STYLE@,
  // @THREE@, @MODEL@ and @SCRIPT@.
  std::string_view rest = a.layout;
  while (!rest.empty()) {
    std::string& out = sink.text();
    const std::size_t at = rest.find('@');
    const std::size_t end = at == std::string_view::npos ? std::string_view::npos : rest.find('@', at + 1);
    if (end == std::string_view::npos) {
      out += rest;
      break;
    }
    out += rest.substr(0, at);
    const std::string_view place = rest.substr(at + 1, end - at - 1);
    if (place == "TITLE") out += title_text(options.title);
    else if (place == "STYLE") out += a.style;
    else if (place == "THREE") out += a.three;
    else if (place == "MODEL") put_model_json(sink, model, scene, findings, options);
    else if (place == "SCRIPT") out += a.script;
    else out += rest.substr(at, end - at + 1);
    rest.remove_prefix(end + 1);
    sink.spill();
  }
  return sink.finish();
}

std::string html_text(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                      const HtmlOptions& options) {
  return collected(
      [&](const TextSink::Put& put) { return write_html(model, scene, findings, options, put); });
}

}  // namespace model
