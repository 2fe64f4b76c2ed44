// The object kinds of the model: for each TOR type the kind, the function that
// takes a complete object of it into the model and the one that takes the items
// of its sequences as they are read.
#include <algorithm>
#include <array>
#include <iterator>

#include "members.h"
#include "rotation.h"

namespace model {

namespace {

// The rows of R are the system's axes in its base: x, y and z = x cross y.
void axes(Members& m, Frame& frame) {
  // With neither axis given, R keeps the values it came with. With one given, the other stands at
  // its default of (1,0,0) or (0,1,0).
  const Value* xv = m.get("x_axis");
  const Value* yv = m.get("y_axis");
  if (!xv && !yv) return;
  float xa[3] = {1, 0, 0}, ya[3] = {0, 1, 0};
  auto direction = [&](const Value* v, float out[3]) {
    if (!v) return;
    if (v->kind != ValueKind::Struct) {
      m.error(v->line, quoted(v->name) + " is not a struct(x: , y: , z: )");
      return;
    }
    // A component that is missing or no number gets its finding and leaves the default in out, so
    // the work below still has three values.
    for (int i = 0; i < 3; ++i) m.number(m.require(i == 0 ? "x" : i == 1 ? "y" : "z", v), out[i]);
  };
  direction(xv, xa);
  direction(yv, ya);
  V3 x = widen(xa[0], xa[1], xa[2]), y = widen(ya[0], ya[1], ya[2]);
  const double lx = norm(x);
  // Only the x axis keeps its direction exactly; y_axis merely picks the side of the plane. With
  // x_axis (2,0,0) and y_axis (1,1,0), z is (0,0,2), scaled to (0,0,1), and y becomes z cross x =
  // (0,1,0).
  V3 z = cross(x, y);
  const double lz = norm(z);
  // Written as negated comparisons so that a length that is no number fails too. Parallel axes
  // give a z of length 0 and end here, with R untouched.
  if (!(lx > 0) || !(lz > 0)) {
    m.error(xv ? xv->line : yv->line, "x_axis and y_axis do not span a plane");
    return;
  }
  x = (1.0 / lx) * x;
  z = (1.0 / lz) * z;
  y = cross(z, x);
  const V3 rows[3] = {x, y, z};
  // Axis i goes to the entries i, 3 + i and 6 + i: an x axis of (0,1,0) sets R[3], not R[1].
  for (int i = 0; i < 3; ++i) {
    frame.R[i] = static_cast<float>(rows[i].x);
    frame.R[3 + i] = static_cast<float>(rows[i].y);
    frame.R[6 + i] = static_cast<float>(rows[i].z);
  }
}

bool names_coordinate_system(std::string_view member) {
  // The size is tested first because size() - 8 would wrap round for a shorter name and substr
  // would throw.
  return member == "base" || (member.size() >= 8 && member.substr(member.size() - 8) == "coor_sys");
}

// The references within a value: to coordinate systems when they stand under a
// member named coor_sys (or ending so) or base.
template <typename Take>
void refs_within(const TorObject& tor, const Value& top, bool coor_sys, Take take) {
  struct Walk {
    const Value* v;
    bool coor_sys;
  };
  // A stack of its own instead of recursion, so deep nesting costs no call depth. The last child
  // is popped first, so sibling references are taken in reverse order.
  std::vector<Walk> todo{{&top, coor_sys}};
  while (!todo.empty()) {
    Walk w = todo.back();
    todo.pop_back();
    // The flag passes down and is never cleared: a ref several levels below a base member still
    // counts as one to a coordinate system, whatever the names between.
    const bool cs = w.coor_sys || names_coordinate_system(w.v->name);
    if (w.v->kind == ValueKind::Ref) take(*w.v, cs);
    for (const Value& c : tor.children(*w.v)) todo.push_back({&c, cs});
  }
}

}  // namespace

// Each row holds the type's name, its kind, the function for the complete object, the one for its
// sequence items (null where the kind takes none) and the member names that raise no warning.
const Model::KindRule& Model::rule_of(Kind kind) {
  // In the order of Kind.
  // The members: those the model reads and those the generators write.
  static const KindRule RULES[] = {
      {"tabulated_mesh", Kind::TabulatedMesh, &Model::add_tabulated_mesh, nullptr, {"coor_sys", "file_name"}},
      {"piecewise_straight_wire", Kind::StraightWire, &Model::add_wire, &Model::add_wire_point,
       {"coor_sys", "nodes", "radius"}},
      {"curved_wire", Kind::CurvedWire, &Model::add_wire, &Model::add_wire_point, {"coor_sys", "nodes"}},
      {"coor_sys", Kind::CoorSys, &Model::add_coordinate_system, nullptr, {"origin", "x_axis", "y_axis", "base"}},
      {"coor_sys_grasp_angles", Kind::GraspAngles, &Model::add_coordinate_system, nullptr,
       {"origin", "theta", "phi", "psi", "base"}},
      {"scatterer_cluster", Kind::Cluster, &Model::add_cluster, &Model::add_cluster_member, {"scatterers"}},
      {"voltage_generator", Kind::VoltageGenerator, &Model::add_generator, &Model::add_feed,
       {"generators", "coor_sys", "parameter_selection", "parameter_file"}},
      {"frequency_range", Kind::FrequencyRange, &Model::add_frequency_range, nullptr, {"frequency_range"}},
      {"mom", Kind::Mom, &Model::add_mom, nullptr,
       {"frequency", "scatterer", "relative_geom_tolerance", "polynomial_precision", "integration_precision",
        "advanced_polynomial", "file_name", "colour_plot_file"}},
      {"spherical_cut", Kind::SphericalCut, &Model::add_cut, nullptr,
       {"coor_sys", "theta_range", "phi_range", "polarization", "file_name", "frequency"}},
      {"other", Kind::Other, &Model::add_other, &Model::add_other_item, {}},
  };
  // This catches a missing or surplus row but not two rows swapped. The lookup below goes by
  // position alone, so a new Kind needs its row at the same place.
  static_assert(std::size(RULES) == static_cast<std::size_t>(Kind::Other) + 1, "a rule for every kind");
  return RULES[static_cast<std::size_t>(kind)];
}

Kind kind_of_type(std::string_view type) {
  // Other is the last kind, so its value is also the number of the known ones; its own row is left
  // out of the search and is what a failed search returns.
  constexpr auto KNOWN = static_cast<std::size_t>(Kind::Other);
  static const auto TYPES = [] {
    std::array<std::string_view, KNOWN> types;
    for (std::size_t k = 0; k < KNOWN; ++k) types[k] = Model::type_of(static_cast<Kind>(k));
    return types;
  }();
  for (std::size_t k = 0; k < KNOWN; ++k)
    if (TYPES[k] == type) return static_cast<Kind>(k);
  return Kind::Other;
}

std::string_view Model::type_of(Kind kind) { return rule_of(kind).type; }

std::string_view kind_type(Kind kind) { return Model::type_of(kind); }

// An object of a type the model does not know counts as a scatterer; generators, frequency ranges
// and the other analysis kinds do not.
bool is_scatterer(Kind kind) {
  return kind == Kind::TabulatedMesh || kind == Kind::StraightWire || kind == Kind::CurvedWire ||
         kind == Kind::Cluster || kind == Kind::Other;
}

bool is_coordinate_system(Kind kind) { return kind == Kind::CoorSys || kind == Kind::GraspAngles; }

// A type the model does not know, or a member that an object of a known type
// does not have: a warning, naming the known one it is nearest to, if any.
void Model::check_type_and_members(std::uint32_t index, const TorObject& tor) {
  const Object& o = objects[index];
  const std::string_view type = type_of(o);
  auto what = [&] { return std::string(type) + " " + quoted(o.name) + ": "; };  // only for a finding
  auto slip = [](std::string_view near) { return near.empty() ? std::string() : "; did you mean " + quoted(near) + "?"; };
  if (o.kind == Kind::Other) {
    // The list stops before Other, so the placeholder name of that row is never offered as a
    // suggestion.
    static const std::vector<std::string_view> types = [] {
      std::vector<std::string_view> known;
      for (auto k = static_cast<std::size_t>(Kind::TabulatedMesh); k < static_cast<std::size_t>(Kind::Other); ++k)
        known.push_back(type_of(static_cast<Kind>(k)));
      return known;
    }();
    add_finding(Severity::Warning, Check::Type, Subject::of_object(index), o.file, o.header_line,
                what() + "a type tmomview does not know, kept as text" + slip(closest_name(type, types)));
    // The rule of Other lists no members, so going on would warn about every member of the object.
    return;
  }
  // Only the names of the object's own members are compared; the fields inside a struct are not
  // looked at here.
  const std::vector<std::string_view>& members = rule_of(o.kind).members;
  for (const Value& v : tor.members())
    if (std::find(members.begin(), members.end(), v.name) == members.end())
      add_finding(Severity::Warning, Check::Member, Subject::of_object(index), o.file, v.line,
                  what() + "a " + std::string(type) + " has no member " + quoted(v.name) +
                      slip(closest_name(v.name, members)));
}

// The coordinate system a member names; its frame is the object's.
void Model::use_coor_sys(Reading& r, std::string_view member, bool required) {
  Members& m = r.m;
  const Value* v = required ? m.require(member) : m.get(member);
  // is_ref is false for a null value as well, so an optional member that is absent passes without
  // a finding and the object's frame stays as it was.
  if (!m.is_ref(v)) return;
  if (member == "coor_sys") set_coor_sys_line(r.index, v->line);
  objects[r.index].frame = static_cast<std::int32_t>(frame_of(v->text));
}

// ---- scatterers ---------------------------------------------------------------

void Model::add_tabulated_mesh(Reading& r) {
  Members& m = r.m;
  use_coor_sys(r, "coor_sys", true);
  MeshUse use;
  use.object = static_cast<std::int32_t>(r.index);
  const Value* name = m.require("file_name");
  // text() also accepts an empty value, which is why the name is tested again before a mesh is put
  // on the pending list.
  if (name && m.text(name, use.file_name)) {
    use.file_line = name->line;
    if (use.file_name.empty())
      m.error(name->line, "names no mesh file");
    else
      pending_meshes_.push_back(
          PendingMesh{static_cast<std::uint32_t>(mesh_uses.size()), use.file_name, r.file, name->line});
  }
  // The size before the push is the place the new entry will take. The pending mesh above carries
  // the same number, so nothing may be pushed to mesh_uses in between. The entry is added even
  // without a usable file name, which keeps item valid.
  objects[r.index].item = static_cast<std::uint32_t>(mesh_uses.size());
  mesh_uses.push_back(use);
}

void Model::add_wire(Reading& r) {
  Members& m = r.m;
  use_coor_sys(r, "coor_sys", true);
  Wire w;
  w.object = r.index;
  // The nodes were stored by add_wire_point before this call, so the wire only marks its stretch
  // of wire_points: with first_point 10 and 14 points now, count is 4.
  w.first = items_.first_point;
  w.count = static_cast<std::uint32_t>(wire_points.size()) - w.first;
  // Called only for its finding when nodes is missing or is no sequence; the result is not needed.
  m.sequence("nodes");
  // A curved wire has its radius at each node instead, read in add_wire_point.
  if (objects[r.index].kind != Kind::CurvedWire)
    if (const Value* v = m.get("radius")) m.length(v, w.radius);
  objects[r.index].item = static_cast<std::uint32_t>(wires.size());
  wires.push_back(w);
}

void Model::add_wire_point(Reading& r, const Value& sequence, const Value& item) {
  if (sequence.name != "nodes") return;
  Members& m = r.m;
  // Remembered so that findings made under this point's number can be moved to the object if the
  // point is dropped; the next point kept will take that same number.
  const std::size_t first_finding = findings.size();
  WirePoint p;
  m.about(Subject::wire_point(r.index, static_cast<std::uint32_t>(wire_points.size()) - items_.first_point));
  if (!m.point(&item, p.local)) return m.about_object_since(first_finding);
  if (items_.kind == Kind::CurvedWire) {
    // A radius that is missing or cannot be read stays -1, and the point is kept all the same.
    float radius = -1;
    m.length(m.require("radius", &item), radius);
    // Keeps point_radii[i] beside wire_points[i] although straight wires add no radii. After 5
    // straight points, the list is filled with -1 up to 5 entries and this radius lands at 5,
    // where the push below puts the point. Pushing the point first would shift it by one.
    point_radii.resize(wire_points.size(), -1);
    point_radii.push_back(radius);
  }
  wire_points.push_back(p);
  // Only points that were kept add a line, so these lines match the stored points and not the
  // items written.
  if (item_lines_) item_lines_->push_back(item.line);
}

void Model::add_cluster(Reading& r) {
  Cluster c;
  c.object = r.index;
  r.m.sequence("scatterers");
  // At its size: the list it was gathered in keeps its room for the next cluster.
  c.members.assign(std::make_move_iterator(items_.members.begin()), std::make_move_iterator(items_.members.end()));
  // The names have been moved out, but the list still has its entries; without clearing it they
  // would turn up in the next cluster.
  items_.members.clear();
  objects[r.index].item = static_cast<std::uint32_t>(clusters.size());
  clusters.push_back(std::move(c));
}

void Model::add_cluster_member(Reading& r, const Value& sequence, const Value& item) {
  if (sequence.name != "scatterers") return;
  // An item of another kind is reported and left out, so a cluster can hold fewer members than its
  // sequence has items.
  if (item.kind != ValueKind::Ref) return r.m.error(item.line, "a scatterer that is not a ref(name)");
  Ref ref;
  ref.name = keep(item.text);
  ref.line = item.line;
  items_.members.push_back(std::move(ref));
}

// ---- coordinate systems and generators ------------------------------------------

void Model::add_coordinate_system(Reading& r) {
  Members& m = r.m;
  const Object& o = objects[r.index];
  const std::uint32_t f = frame_named(o.name);
  // The item is the frame's place, found by name, so two systems of one name share it.
  objects[r.index].item = f;
  Frame frame;
  frame.name = o.name;
  frame.object = static_cast<std::int32_t>(r.index);
  if (const Value* origin = m.get("origin")) m.point(origin, frame.origin);
  if (o.kind == Kind::GraspAngles) {
    // An angle that is missing or no number counts as 0 after its finding, and the rotation is
    // still worked out.
    float theta = 0, phi = 0, psi = 0;
    m.number(m.require("theta"), theta);
    m.number(m.require("phi"), phi);
    m.number(m.require("psi"), psi);
    grasp_rotation(theta, phi, psi, frame.R);
  } else {
    axes(m, frame);
  }
  if (const Value* base = m.get("base")) m.ref(base, frame.base_ref);
  static const float unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // An exact comparison of rotation and origin only. A base is not considered, so a system that
  // has one can still be marked as identity.
  frame.identity =
      std::equal(frame.R, frame.R + 9, unit) && frame.origin[0] == 0 && frame.origin[1] == 0 && frame.origin[2] == 0;
  Frame& slot = frames[f];
  // A slot without an object has been named but not yet defined. The first definition fills it and
  // keeps the uses counted so far, which the assignment would otherwise overwrite; a later one of
  // the same name leaves it alone.
  if (slot.object < 0) {
    frame.uses = slot.uses;
    slot = frame;
  }
}

void Model::add_generator(Reading& r) {
  use_coor_sys(r, "coor_sys", false);
  VoltageGenerator g;
  g.object = r.index;
  g.first = items_.first_feed;
  // As with a wire's points, the feeds are already stored by add_feed, and this is the stretch
  // from first_feed to the end.
  g.count = static_cast<std::uint32_t>(feeds.size()) - g.first;
  r.m.sequence("generators");
  objects[r.index].item = static_cast<std::uint32_t>(generators.size());
  generators.push_back(g);
}

void Model::add_feed(Reading& r, const Value& sequence, const Value& item) {
  if (sequence.name != "generators") return;
  Members& m = r.m;
  const std::size_t first_finding = findings.size();
  FeedPoint feed;
  m.about(Subject::feed(r.index, static_cast<std::uint32_t>(feeds.size()) - items_.first_feed));
  // A feed without a full position is not stored, and its findings go to the generator as a whole.
  if (!m.point(&item, feed.placed)) return m.about_object_since(first_finding);
  feeds.push_back(feed);
  if (item_lines_) item_lines_->push_back(item.line);
}

// ---- the analysis objects -------------------------------------------------------

void Model::add_frequency_range(Reading& r) {
  Members& m = r.m;
  FrequencyRange range;
  range.object = r.index;
  const Value* v = m.require("frequency_range");
  if (v && v->kind == ValueKind::Struct) {
    // Keeps the value as written and sets its size in GHz beside it: 300 MHz gives value 300 and
    // ghz 0.3. An unknown unit has factor 0, so ghz becomes 0. The range's unit is the first one
    // recognised, even if the end is written in another.
    auto frequency = [&](std::string_view name, float& value, double& ghz) {
      const Value* f = m.require(name, v);
      if (!m.number(f, value)) return;
      const double factor = ghz_factor(f->unit);
      if (factor == 0.0)
        m.error(f->line, quoted(name) + " has " +
                             (f->unit.empty() ? std::string("no frequency unit") : "the unit " + quoted(f->unit)) +
                             " (Hz, kHz, MHz, GHz)");
      else if (range.unit.empty())
        range.unit = std::string(f->unit);
      ghz = static_cast<double>(value) * factor;
    };
    frequency("start_frequency", range.start, range.start_ghz);
    frequency("end_frequency", range.end, range.end_ghz);
    float count = 0;
    // The fraction is cut off, so 10.7 gives 10; without a readable number the count keeps its
    // default.
    if (m.number(m.require("number_of_frequencies", v), count)) range.count = count_of(count);
  } else if (v) {
    m.error(v->line, "'frequency_range' is not a struct(...)");
  }
  objects[r.index].item = static_cast<std::uint32_t>(frequency_ranges.size());
  frequency_ranges.push_back(range);
}

void Model::add_mom(Reading& r) {
  Mom mom;
  mom.object = r.index;
  // Both references are kept by name and line; whether such objects exist is not checked here.
  r.m.ref(r.m.require("frequency"), mom.frequency);
  r.m.ref(r.m.require("scatterer"), mom.scatterer);
  objects[r.index].item = static_cast<std::uint32_t>(moms.size());
  moms.push_back(mom);
}

void Model::add_cut(Reading& r) {
  Members& m = r.m;
  SphericalCut cut;
  cut.object = r.index;
  // Unlike use_coor_sys, this leaves the object's own frame unset and records the reference, with
  // its frame, in coor_sys_refs.
  if (m.ref(m.require("coor_sys"), cut.coor_sys)) {
    set_coor_sys_line(r.index, cut.coor_sys.line);
    coor_sys_refs.push_back(CoorSysRef{r.index, frame_of(cut.coor_sys.name), cut.coor_sys.line});
  }
  auto range = [&](std::string_view name, float out[2], int& points) {
    const Value* v = m.require(name);
    if (!v) return;
    if (v->kind != ValueKind::Struct) {
      m.error(v->line, quoted(name) + " is not a struct(start: , end: , np: )");
      return;
    }
    m.number(m.require("start", v), out[0]);
    m.number(m.require("end", v), out[1]);
    float np = 0;
    // points changes only when np is a number, so a faulty range still leaves a cut with its
    // defaults.
    if (m.number(m.require("np", v), np)) points = count_of(np);
  };
  range("theta_range", cut.theta, cut.theta_points);
  range("phi_range", cut.phi, cut.phi_points);
  // These two are optional: get() gives null without a finding, and text() then leaves the string
  // as it is.
  m.text(m.get("polarization"), cut.polarization);
  m.text(m.get("file_name"), cut.file_name);
  m.ref(m.require("frequency"), cut.frequency);
  objects[r.index].item = static_cast<std::uint32_t>(cuts.size());
  cuts.push_back(cut);
}

// ---- any other type -------------------------------------------------------------

void Model::add_other(Reading& r) {
  // Starts with the flag off, since the walk tests each member's own name first.
  for (const Value& v : r.tor.members())
    refs_within(r.tor, v, false, [&](const Value& ref, bool cs) { add_ref(r.index, ref, cs); });
}

void Model::add_other_item(Reading& r, const Value& sequence, const Value& item) {
  // The walk starts at the item and never sees the sequence around it, so the sequence's name is
  // tested here; otherwise refs listed under a coor_sys sequence would pass as ordinary ones.
  refs_within(r.tor, item, names_coordinate_system(sequence.name),
              [&](const Value& ref, bool cs) { add_ref(r.index, ref, cs); });
}

}  // namespace model
