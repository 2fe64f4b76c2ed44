/*
 * Builds the two reports on a loaded model: plain text from summary_text and a JSON document from
 * report_json. Both first run summarize, which walks the meshes, wires, feeds and frames once and
 * gathers counts, lengths, areas and boxes in a Summary. The text_ functions then append lines to
 * one string, while the json_ functions write through one shared Json object, whose comma state
 * carries over from call to call. Those functions therefore have to run in the order the report is
 * to be read, between the opening and closing of the outermost object. Findings enter only the
 * JSON report; the text holds the summary alone.
 */
#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "f32.h"
#include "fields.h"
#include "text.h"

namespace model {

namespace {

// What the reports say of one mesh file. The patch counts and the area describe the file once,
// however many times it is placed, while the box and the users grow with each use.
struct MeshSummary {
  // Index into model.meshes. It is kept because summarize skips meshes that are not ok, so
  // positions in Summary::meshes can differ: with meshes 0, 1 and 2 of which 1 failed, the second
  // summary holds mesh 2.
  std::uint32_t mesh = 0;
  std::map<int, std::size_t> patches;  // by node count
  double area = 0;
  Box box;  // of its placed copies
  // One entry for each use, in the order of the mesh's use list, so an object that uses the mesh
  // twice is named twice.
  std::vector<std::string> users;
};

// The figures shared by the text and the JSON report. It refers to the model by index and by
// string view, so it must not outlive the model or be kept across a change to it.
struct Summary {
  std::vector<std::pair<std::string, std::size_t>> types;  // in order of first appearance
  std::vector<MeshSummary> meshes;
  std::size_t straight = 0, curved = 0, points = 0, segments = 0;
  double length = 0;
  // Starts at INF so that the first measured segment replaces it; it and the two indices below
  // mean something only when segments is above 0.
  double shortest = INF;
  // The wire is an index into model.wires, from 0; the segment is numbered from 1 within that
  // wire, as the reports print it.
  std::uint32_t shortest_wire = 0, shortest_segment = 0;
  // The range starts inverted. radius_min <= radius_max thus holds only once some radius has been
  // counted, and the writers use that comparison to tell whether there is a radius to show.
  double radius_min = INF, radius_max = -INF;
  Box box;
  std::vector<std::string_view> frames_used, frames_defined, frames_undefined;  // the model's names
  // Indices into model.objects, in ascending order, of the objects of kind Other.
  std::vector<std::uint32_t> others;
  bool with_frequency = false;
  double frequency_ghz = 0;
  std::string frequency_source;
};

V3 v3(const float p[3]) { return widen(p[0], p[1], p[2]); }

// The objects of each type, in the order the types first come; the objects of
// types the model does not know.
void count_types(const Model& model, Summary& s) {
  // Maps a type to its place in s.types. The map gives the lookup and the vector keeps the order:
  // types A, A, B, A end as A with 3 and B with 1, the second A skipping the lookup and the last
  // one finding place 0 again.
  std::map<std::string_view, std::size_t> type_index;
  std::string_view last_type;  // of the object before, which the next one mostly shares
  std::size_t last = 0;
  for (std::uint32_t i = 0; i < model.objects.size(); ++i) {
    const Object& o = model.objects[i];
    const std::string_view type = model.type_of(o);
    // The first object has to take the lookup whatever its type is, because s.types is still empty
    // and `last` does not yet point at an entry.
    if (i == 0 || type != last_type) {
      auto it = type_index.find(type);
      if (it == type_index.end()) {
        it = type_index.emplace(type, s.types.size()).first;
        s.types.emplace_back(std::string(type), 0);
      }
      last_type = type;
      last = it->second;
    }
    ++s.types[last].second;
    if (o.kind == Kind::Other) s.others.push_back(i);
  }
}

// Gathers everything both reports print, in one pass over each part of the model. Nothing in the
// model is changed, and each call starts from a fresh Summary.
Summary summarize(const Model& model, const ReportOptions& options) {
  Summary s;
  count_types(model, s);
  for (std::uint32_t m = 0; m < model.meshes.size(); ++m) {
    const MeshFile& mf = model.meshes[m];
    // A mesh that is not ok is left out of the mesh count and list, though its file still stands
    // in the report's list of files.
    if (!mf.ok) continue;
    MeshSummary ms;
    ms.mesh = m;
    // Room for the corners of one patch, reused from patch to patch. The loop below writes p.kind
    // entries, so a patch may have at most 25 nodes.
    V3 nodes[25];
    for (const MeshPatch& p : mf.mesh.patches) {
      // Counted before the nodes are looked up, so a patch with a missing node still shows in the
      // tally by node count.
      ++ms.patches[p.kind];
      bool complete = true;
      for (int k = 0; k < p.kind; ++k) {
        // patch_index holds, from p.first on, the position in mesh.nodes of each node of the
        // patch; NONE marks one that has no such position. The patch then adds no area, since the
        // array would still hold corners of an earlier patch.
        const std::uint32_t n = mf.patch_index[p.first + static_cast<std::uint32_t>(k)];
        if (n == NONE) {
          complete = false;
          break;
        }
        const MeshNode& node = mf.mesh.nodes[n];
        nodes[k] = widen(node.x, node.y, node.z);
      }
      if (complete) ms.area += patch_area(p.kind, nodes);
    }
    for (std::uint32_t u : mf.users) {
      // A use with a negative object belongs to no object of the model; the mesh file's own path
      // stands in for the user's name.
      const MeshUse& use = model.mesh_uses[u];
      ms.users.push_back(use.object >= 0 ? std::string(model.objects[static_cast<std::size_t>(use.object)].name)
                                         : model.files[mf.file].path);
      // Each use places the nodes anew, so all nodes are visited once per use and the box spans
      // every placed copy. The work grows with nodes times uses.
      for (std::uint32_t n = 0; n < mf.mesh.nodes.size(); ++n) ms.box.add(model.mesh_point(use, n));
    }
    // Has to come before the move below, which gives ms away.
    s.box.add(ms.box);
    s.meshes.push_back(std::move(ms));
  }
  for (std::uint32_t w = 0; w < model.wires.size(); ++w) {
    const Wire& wire = model.wires[w];
    (model.objects[wire.object].kind == Kind::CurvedWire ? s.curved : s.straight) += 1;
    s.points += wire.count;
    // The points of all wires lie in one array; a wire is the run of wire.count points from
    // wire.first.
    const WirePoint* pts = model.wire_points.data() + wire.first;
    for (std::uint32_t k = 0; k < wire.count; ++k) {
      const float radius = model.radius(wire, k);
      // A negative radius means that the point has none, and it must not pull down the minimum.
      // Zero counts as a radius.
      if (radius >= 0) {
        s.radius_min = std::min(s.radius_min, static_cast<double>(radius));
        s.radius_max = std::max(s.radius_max, static_cast<double>(radius));
      }
      // Written as k + 1 < count rather than k < count - 1, because the count is unsigned and an
      // empty wire would wrap round. A wire of 4 points gives 3 segments; one of 0 or 1 points
      // gives none.
      if (k + 1 < wire.count) {
        ++s.segments;
        // Both ends belong to the same wire, so their local coordinates can be compared directly,
        // without placing them.
        const double l = dist(v3(pts[k].local), v3(pts[k + 1].local));
        s.length += l;
        // The strict comparison keeps the first of several equally short segments. The one between
        // points 2 and 3, counted from 0, is recorded as segment 3.
        if (l < s.shortest) {
          s.shortest = l;
          s.shortest_wire = w;
          s.shortest_segment = k + 1;
        }
      }
    }
  }
  // The loop above looked at local coordinates only, which do not suit the overall box; the wires'
  // extent comes ready from the model, and the feeds join with their placed positions.
  s.box.join(model.wire_box);
  for (const FeedPoint& f : model.feeds) s.box.add(v3(f.placed));
  // The lists overlap: a frame both used and defined stands in the first two, one used without a
  // defining object in the first and third, and one neither used nor defined in none.
  for (const Frame& f : model.frames) {
    if (f.uses > 0) s.frames_used.emplace_back(f.name);
    if (f.object >= 0)
      s.frames_defined.emplace_back(f.name);
    else if (f.uses > 0)
      s.frames_undefined.emplace_back(f.name);
  }
  // Also fills frequency_ghz and frequency_source, which the writers read only when the result is
  // true.
  s.with_frequency = check_frequency(model, options.checks, s.frequency_ghz, s.frequency_source);
  return s;
}

// Names in a line: all of them, or the first few and the last when there are many.
template <typename Text>
std::string name_list(const std::vector<Text>& names, std::size_t most = 8) {
  std::string out;
  // Exactly `most` names are still written in full; the shortening starts with one more.
  if (names.size() <= most) {
    for (std::size_t i = 0; i < names.size(); ++i) (out += i ? ", " : "") += names[i];
    return out;
  }
  // With most = 8 and nine names a to i, this writes the first six, a to f, and the return adds
  // the last: "a, b, c, d, e, f, ..., i (9 in all)". Adding 2 to i instead of taking 2 from `most`
  // keeps the unsigned arithmetic from wrapping when `most` is small.
  for (std::size_t i = 0; i + 2 < most; ++i) (out += names[i]) += ", ";
  return ((out += "..., ") += names.back()) + " (" + std::to_string(names.size()) + " in all)";
}

std::string box_text(const Box& b) {
  if (b.empty()) return "empty";
  return point_text(b.lo) + " to " + point_text(b.hi) + " m";
}

// Only a count of exactly 1 takes the singular, so zero reads "0 nodes".
std::string plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A JSON document written piece by piece.
class Json {
 public:
  // Writes a member's name and marks the state fresh, so that the value that follows gets no
  // comma. In an object each value needs a key before it; the class does not check this.
  Json& key(std::string_view k) {
    comma();
    string(k);
    out_ += ": ";
    fresh_ = true;
    return *this;
  }
  // Starts an object or an array, according to the bracket given. No stack of open brackets is
  // kept, so the caller must close each one with its matching character.
  Json& open(char c) {
    comma();
    out_ += c;
    fresh_ = true;
    return *this;
  }
  Json& close(char c) {
    out_ += c;
    // What has just closed is a finished value, so a sibling after it needs a comma. This holds
    // for an empty list too, where open had left the state fresh.
    fresh_ = false;
    return *this;
  }
  Json& str(std::string_view v) {
    comma();
    string(v);
    fresh_ = false;
    return *this;
  }
  // A real as the shortest decimal that reads back as the same 32-bit float, in
  // fixed notation from 1e-4 to below 1e17 in the digits' reach (0.0008, 2.5e-05;
  // the rule of printf's %g), -0 as 0 (the lengths, areas and angles of the model are 32-bit values; a sum or an
  // area formed in double is rounded to 32 bits first); null when it is not
  // finite as a 32-bit float.
  Json& number(double v) {
    comma();
    const auto f = static_cast<float>(v);
    if (!std::isfinite(f)) {
      out_ += "null";
    } else {
      char buffer[32];
      // Comparing with 0.0f also catches negative zero, which would otherwise print with its sign.
      // to_chars does not depend on the locale, so the decimal mark stays a point, as JSON
      // demands.
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, f == 0.0f ? 0.0f : f, std::chars_format::general);
      // to_chars writes no terminating zero, so the length has to come from r.ptr.
      out_.append(buffer, r.ptr);
    }
    fresh_ = false;
    return *this;
  }
  Json& integer(long long v) {
    comma();
    out_ += std::to_string(v);
    fresh_ = false;
    return *this;
  }
  Json& boolean(bool v) {
    comma();
    out_ += v ? "true" : "false";
    fresh_ = false;
    return *this;
  }
  Json& null() {
    comma();
    out_ += "null";
    fresh_ = false;
    return *this;
  }
  Json& point(V3 p) {
    open('[').number(p.x).number(p.y).number(p.z);
    return close(']');
  }
  Json& box(const Box& b) {
    // An empty box has no corners to report, so null takes the place of the whole object.
    if (b.empty()) return null();
    open('{').key("min").point(b.lo).key("max").point(b.hi);
    return close('}');
  }
  // A template so that it takes both the owned user names of the meshes and the frame names that
  // are views into the model.
  template <typename Text>
  Json& strings(const std::vector<Text>& list) {
    open('[');
    for (const Text& s : list) str(s);
    return close(']');
  }
  std::string& text() { return out_; }

 private:
  // Puts the separator before a value or key unless it is the first in its bracket or follows its
  // key. Opening an object, then key a, 1, key b, 2 gives {"a": 1, "b": 2}: only key b finds the
  // state not fresh. The state is cleared here, and open and key set it again afterwards.
  void comma() {
    if (!fresh_ && !out_.empty()) out_ += ", ";
    fresh_ = false;
  }
  // A JSON string, valid UTF-8 whatever the bytes: a well-formed UTF-8 sequence
  // as it is, any other byte as the Latin-1 character of its value.
  void string(std::string_view v) {
    out_ += '"';
    std::size_t i = 0;
    while (i < v.size()) {
      const auto c = static_cast<unsigned char>(v[i]);
      if (c >= 0x80) {
        // A result of 0 means that no well-formed sequence starts here. Only this one byte is then
        // converted and the scan resumes at the next, so a stray byte does not swallow valid text
        // after it.
        const std::size_t n = utf8_sequence_length(v.substr(i));
        if (n > 0) {
          out_.append(v.substr(i, n));
          i += n;
        } else {
          // The two-byte UTF-8 form of a value from 0x80 to 0xFF. Byte 0xE9 becomes 0xC0 | 3 =
          // 0xC3 and 0x80 | 0x29 = 0xA9.
          out_ += static_cast<char>(0xC0 | (c >> 6));
          out_ += static_cast<char>(0x80 | (c & 0x3F));
          ++i;
        }
        continue;
      }
      ++i;
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\r':
          out_ += "\\r";
          break;
        default:
          if (c < 0x20) {
            static const char* hex = "0123456789abcdef";
            out_ += "\\u00";
            out_ += hex[c >> 4];
            out_ += hex[c & 15];
          } else {
            out_ += static_cast<char>(c);
          }
      }
    }
    out_ += '"';
  }
  std::string out_;
  // True when the next thing written needs no comma before it: at the very start, after an opening
  // bracket and after a key.
  bool fresh_ = true;
};

const char* check_kind_word(Severity s) { return s == Severity::Error ? "error" : "warning"; }

// "files: ..." and "objects: ..." with the count of each type.
void text_files(std::string& out, const Model& model, const Summary& s) {
  out += "files:";
  for (std::size_t i = 0; i < model.files.size(); ++i) {
    const SourceFile& f = model.files[i];
    out += (i ? ", " : " ") + f.path;
    if (f.kind == FileKind::Mesh)
      out += " (mesh)";
    else
      out += " (" + plural(f.objects, "object", "objects") + ")";
  }
  out += "\n";
  out += "objects: " + std::to_string(model.objects.size()) + "\n";
  for (const auto& [type, count] : s.types) {
    out += "  ";
    fld::I(out, 7, static_cast<long long>(count));
    out += " " + type + "\n";
  }
  if (!s.others.empty()) {
    std::vector<std::string> names;
    for (std::uint32_t i : s.others)
      names.push_back(std::string(model.objects[i].name) + " (" + std::string(model.type_of(model.objects[i])) + ")");
    out += "  kept as text: " + name_list(names) + "\n";
  }
}

// "meshes: ..." and a line for each mesh file.
void text_meshes(std::string& out, const Model& model, const Summary& s) {
  out += "meshes: " + std::to_string(s.meshes.size()) + "\n";
  for (const MeshSummary& ms : s.meshes) {
    const MeshFile& mf = model.meshes[ms.mesh];
    out += "  " + model.files[mf.file].path + ": " + plural(mf.mesh.nodes.size(), "node", "nodes") + ", " +
           plural(mf.mesh.patches.size(), "patch", "patches");
    if (!ms.patches.empty()) {
      out += " (";
      bool first = true;
      // The map is ordered by key, so the patch kinds come by rising node count, as in "10 of 4
      // nodes, 2 of 9 nodes".
      for (const auto& [kind, count] : ms.patches) {
        out += (first ? "" : ", ") + std::to_string(count) + " of " + std::to_string(kind) + " nodes";
        first = false;
      }
      out += ")";
    }
    if (!mf.mesh.wires.empty()) out += ", " + plural(mf.mesh.wires.size(), "wire", "wires");
    out += ", area " + num(ms.area, 6) + " m²";
    // The area is that of one copy and is not multiplied by the uses, while the box after it spans
    // all the copies.
    if (ms.users.size() > 1) out += " each";
    out += ", box " + box_text(ms.box) + "\n";
    if (mf.users.empty() || model.mesh_uses[mf.users.front()].object >= 0)
      out += "    used by " + name_list(ms.users) + "\n";
  }
}

// "wires: ..." and "voltage generators: ...".
void text_wires(std::string& out, const Model& model, const Summary& s) {
  const std::size_t wire_count = s.straight + s.curved;
  out += "wires: " + std::to_string(wire_count);
  if (wire_count > 0) {
    std::string kinds;
    // Only the kinds that occur are named; the outer test makes sure that at least one does.
    if (s.straight > 0) kinds = std::to_string(s.straight) + " piecewise_straight_wire";
    if (s.curved > 0) kinds += (kinds.empty() ? "" : ", ") + std::to_string(s.curved) + " curved_wire";
    out += " (" + kinds + "), " + plural(s.points, "point", "points") + ", " +
           plural(s.segments, "segment", "segments") + ", length " + num(s.length) + " m";
    if (s.segments > 0)
      out += ", shortest segment " + num(s.shortest) + " m (" +
             std::string(model.objects[model.wires[s.shortest_wire].object].name) + " segment " +
             std::to_string(s.shortest_segment) + ")";
    if (s.radius_min <= s.radius_max)
      out += s.radius_min == s.radius_max ? ", radius " + num(s.radius_min) + " m"
                                          : ", radius " + num(s.radius_min) + " to " + num(s.radius_max) + " m";
    else
      out += ", no radius";
  }
  out += "\n";
  out += "voltage generators: " + std::to_string(model.generators.size());
  if (!model.generators.empty()) {
    std::vector<std::string> names;
    std::size_t feeds = 0;
    for (const VoltageGenerator& g : model.generators) {
      // Feeds are counted from the generators' own counts, so the total agrees with the numbers in
      // brackets after the names.
      names.push_back(std::string(model.objects[g.object].name) + " (" + plural(g.count, "feed", "feeds") + ")");
      feeds += g.count;
    }
    out += ", " + plural(feeds, "feed", "feeds") + ": " + name_list(names);
  }
  out += "\n";
}

// "analysis objects: ...", the segment check's frequency, the box and the coordinate systems.
void text_analysis(std::string& out, const Model& model, const Summary& s, const ReportOptions& options) {
  const std::size_t analysis = model.frequency_ranges.size() + model.moms.size() + model.cuts.size();
  out += "analysis objects: " + std::to_string(analysis) + "\n";
  // A negative count is shown as 0 here, because the cast to an unsigned size would turn -1 into a
  // huge number; the JSON report writes the count as it stands.
  for (const FrequencyRange& r : model.frequency_ranges)
    out += "  frequency_range " + std::string(model.objects[r.object].name) + ": " + num(f32::d(r.start)) + " to " +
           num(f32::d(r.end)) + " " + r.unit + ", " +
           plural(static_cast<std::size_t>(std::max(r.count, 0)), "frequency", "frequencies") + "\n";
  for (const Mom& m : model.moms)
    out += "  mom " + std::string(model.objects[m.object].name) + ": frequency " + std::string(m.frequency.name) +
           ", scatterer " + std::string(m.scatterer.name) + "\n";
  for (const SphericalCut& c : model.cuts)
    out += "  spherical_cut " + std::string(model.objects[c.object].name) + ": theta " + num(f32::d(c.theta[0])) +
           " to " + num(f32::d(c.theta[1])) + " (" + std::to_string(c.theta_points) + "), phi " +
           num(f32::d(c.phi[0])) + " to " + num(f32::d(c.phi[1])) + " (" + std::to_string(c.phi_points) + "), " +
           (c.polarization.empty() ? "" : c.polarization + ", ") + "frequency " + std::string(c.frequency.name) +
           ", coor_sys " + std::string(c.coor_sys.name) + (c.file_name.empty() ? "" : ", file " + c.file_name) + "\n";
  // The line is left out when there is no frequency for the check, whereas the JSON report keeps
  // the member and writes null.
  if (s.with_frequency)
    out += "segment check at " + num(s.frequency_ghz) + " GHz (" +
           (options.checks.frequency_given ? std::string("--frequency") : "the highest of " + s.frequency_source) +
           ")\n";
  out += "bounding box: " + box_text(s.box) + "\n";
  out += "coordinate systems: " + std::to_string(s.frames_used.size()) + " used, " +
         std::to_string(s.frames_defined.size()) + " defined";
  if (!s.frames_used.empty()) out += "; used: " + name_list(s.frames_used);
  out += "\n";
  if (!s.frames_undefined.empty())
    out += "  not defined in these files, taken as the global frame: " + name_list(s.frames_undefined) + "\n";
}

// The files, and the objects by type.
void json_files(Json& j, const Model& model, const Summary& s) {
  j.key("files").open('[');
  for (const SourceFile& f : model.files) {
    j.open('{').key("path").str(f.path).key("kind").str(f.kind == FileKind::Mesh ? "mesh" : "tor");
    j.key("read").boolean(f.readable);
    // Mesh files get no "objects" member at all, so a reader has to look at "kind" first.
    if (f.kind == FileKind::Tor) j.key("objects").integer(f.objects);
    j.close('}');
  }
  j.close(']');
  j.key("objects").integer(static_cast<long long>(model.objects.size()));
  j.key("objects_by_type").open('{');
  // The types serve as member names, which works because count_types has merged equal ones and no
  // name comes twice.
  for (const auto& [type, count] : s.types) j.key(type).integer(static_cast<long long>(count));
  j.close('}');
  j.key("other_objects").open('[');
  for (std::uint32_t i : s.others) {
    const Object& o = model.objects[i];
    j.open('{').key("name").str(o.name).key("type").str(model.type_of(o)).key("file").str(model.files[o.file].path);
    j.key("lines").open('[').integer(o.header_line).integer(o.close_line).close(']').close('}');
  }
  j.close(']');
}

// The mesh files.
void json_meshes(Json& j, const Model& model, const Summary& s) {
  j.key("meshes").open('[');
  for (const MeshSummary& ms : s.meshes) {
    const MeshFile& mf = model.meshes[ms.mesh];
    j.open('{').key("file").str(model.files[mf.file].path);
    j.key("title").str(mf.mesh.title);
    j.key("nodes").integer(static_cast<long long>(mf.mesh.nodes.size()));
    j.key("patches").integer(static_cast<long long>(mf.mesh.patches.size()));
    j.key("patches_by_nodes").open('{');
    for (const auto& [kind, count] : ms.patches) j.key(std::to_string(kind)).integer(static_cast<long long>(count));
    j.close('}');
    j.key("wires").integer(static_cast<long long>(mf.mesh.wires.size()));
    j.key("plates").integer(mf.components);
    j.key("area_m2").number(ms.area);
    j.key("box").box(ms.box);
    j.key("used_by").strings(ms.users);
    j.close('}');
  }
  j.close(']');
}

// The wires and the voltage generators.
void json_wires(Json& j, const Model& model, const Summary& s) {
  j.key("wires").open('{');
  j.key("count").integer(static_cast<long long>(s.straight + s.curved));
  j.key("piecewise_straight_wire").integer(static_cast<long long>(s.straight));
  j.key("curved_wire").integer(static_cast<long long>(s.curved));
  j.key("points").integer(static_cast<long long>(s.points));
  j.key("segments").integer(static_cast<long long>(s.segments));
  j.key("length_m").number(s.length);
  // Without segments s.shortest is still INF and its indices name no real wire, so null is written
  // in place of the object.
  if (s.segments > 0) {
    j.key("shortest_segment").open('{').key("length_m").number(s.shortest);
    j.key("wire").str(model.objects[model.wires[s.shortest_wire].object].name);
    j.key("segment").integer(s.shortest_segment).close('}');
  } else {
    j.key("shortest_segment").null();
  }
  if (s.radius_min <= s.radius_max)
    j.key("radius_m").open('{').key("min").number(s.radius_min).key("max").number(s.radius_max).close('}');
  else
    j.key("radius_m").null();
  j.close('}');
  j.key("voltage_generators").open('[');
  for (const VoltageGenerator& g : model.generators)
    j.open('{').key("name").str(model.objects[g.object].name).key("feeds").integer(g.count).close('}');
  j.close(']');
}

// The analysis objects, the segment check's frequency, the box and the coordinate systems.
void json_analysis(Json& j, const Model& model, const Summary& s) {
  j.key("analysis").open('{');
  j.key("frequency_ranges").open('[');
  for (const FrequencyRange& r : model.frequency_ranges) {
    j.open('{').key("name").str(model.objects[r.object].name);
    j.key("start").number(f32::d(r.start)).key("end").number(f32::d(r.end));
    j.key("unit").str(r.unit).key("count").integer(r.count);
    j.key("start_ghz").number(r.start_ghz).key("end_ghz").number(r.end_ghz).close('}');
  }
  j.close(']');
  j.key("moms").open('[');
  for (const Mom& m : model.moms)
    j.open('{')
        .key("name")
        .str(model.objects[m.object].name)
        .key("frequency")
        .str(m.frequency.name)
        .key("scatterer")
        .str(m.scatterer.name)
        .close('}');
  j.close(']');
  j.key("spherical_cuts").open('[');
  for (const SphericalCut& c : model.cuts) {
    j.open('{').key("name").str(model.objects[c.object].name).key("coor_sys").str(c.coor_sys.name);
    j.key("frequency").str(c.frequency.name);
    j.key("theta").open('[').number(f32::d(c.theta[0])).number(f32::d(c.theta[1])).integer(c.theta_points).close(']');
    j.key("phi").open('[').number(f32::d(c.phi[0])).number(f32::d(c.phi[1])).integer(c.phi_points).close(']');
    j.key("polarization").str(c.polarization).key("file_name").str(c.file_name).close('}');
  }
  j.close(']');
  j.close('}');
  // The key is written in either case and the branch below supplies its value; leaving the value
  // out would break the document.
  j.key("segment_check_frequency_ghz");
  if (s.with_frequency)
    j.number(s.frequency_ghz);
  else
    j.null();
  j.key("box").box(s.box);
  j.key("coordinate_systems").open('{');
  j.key("used")
      .strings(s.frames_used)
      .key("defined")
      .strings(s.frames_defined)
      .key("undefined")
      .strings(s.frames_undefined);
  j.close('}');
}

// What a finding is about: the kind of subject, the object's name (null for a
// mesh file's record, a file or a place only) and the item's number (from 1) in
// its object or mesh file.
void json_subject(Json& j, const Model& model, const Subject& s) {
  using What = Subject::What;
  const char* kind = "place";
  switch (s.what) {
    case What::Nothing: kind = "place"; break;
    case What::File: kind = "file"; break;
    case What::Object: kind = "object"; break;
    case What::WirePoint: kind = "wire-point"; break;
    case What::Feed: kind = "feed"; break;
    case What::MeshNode: kind = "mesh-node"; break;
    case What::MeshPatch: kind = "mesh-patch"; break;
    case What::MeshWire: kind = "mesh-wire"; break;
  }
  j.key("subject").open('{').key("kind").str(kind).key("object");
  // Both ends of the range are checked before indexing; a subject with a negative or too large
  // object number gets null for its name.
  if (s.object >= 0 && static_cast<std::size_t>(s.object) < model.objects.size())
    j.str(model.objects[static_cast<std::size_t>(s.object)].name);
  else
    j.null();
  const bool item = s.what != What::Nothing && s.what != What::File && s.what != What::Object;
  // Items are stored from 0 and reported from 1, so stored item 0 comes out as 1. The cast comes
  // before the addition so that the sum is formed in the wider type.
  if (item) j.key("item").integer(static_cast<long long>(s.item) + 1);
  j.close('}');
}

// The findings and their tally.
void json_findings(Json& j, const Model& model, const std::vector<Finding>& findings, const ReportOptions& options) {
  j.key("findings").open('[');
  for (const Finding& f : findings) {
    // f.file must be a valid index into model.files, for findings without a line as well.
    j.open('{').key("file").str(model.files[f.file].path);
    j.key("line");
    if (f.line > 0)
      j.integer(f.line);
    else
      j.null();
    // Unlike "line", which is null when unknown, "column" is left out altogether.
    if (f.column > 0) j.key("column").integer(f.column);
    j.key("severity")
        .str(check_kind_word(f.severity))
        .key("check")
        .str(check_name(f.check))
        .key("message")
        .str(f.message);
    json_subject(j, model, f.subject);
    j.close('}');
  }
  j.close(']');
  // Counted afresh from the same list, so the totals match the entries written above.
  const Tally t = tally(findings);
  j.key("errors").integer(static_cast<long long>(t.errors)).key("warnings").integer(static_cast<long long>(t.warnings));
  j.key("werror").boolean(options.werror);
}

}  // namespace

Tally tally(const std::vector<Finding>& findings) {
  Tally t;
  // Any severity other than Error counts as a warning, the same split that check_kind_word makes
  // for the single findings.
  for (const Finding& f : findings) (f.severity == Severity::Error ? t.errors : t.warnings) += 1;
  return t;
}

// Every line it adds ends in a newline, so the result can be printed as it is. It makes its own
// Summary; a caller that wants both reports has the model walked twice.
std::string summary_text(const Model& model, const ReportOptions& options) {
  const Summary s = summarize(model, options);
  std::string out;
  text_files(out, model, s);
  text_meshes(out, model, s);
  text_wires(out, model, s);
  text_analysis(out, model, s, options);
  return out;
}

// Writes the members in a fixed order, with the format version first so that a reader can check it
// before the rest. Each helper leaves its brackets closed, which lets the next one go on in the
// outer object.
std::string report_json(const Model& model, const std::vector<Finding>& findings, const ReportOptions& options) {
  const Summary s = summarize(model, options);
  Json j;
  j.open('{');
  j.key("format_version").integer(JSON_FORMAT_VERSION);
  json_files(j, model, s);
  json_meshes(j, model, s);
  json_wires(j, model, s);
  json_analysis(j, model, s);
  json_findings(j, model, findings, options);
  j.close('}');
  j.text() += "\n";
  // text() returns a reference to the member, which a plain return would copy; the move hands the
  // buffer over, and j is not used again.
  return std::move(j.text());
}

}  // namespace model
