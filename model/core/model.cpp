// The model as its files are read: the objects and their kinds' lists, the mesh
// files they name, then the names, references and frames resolved and every
// point placed.
#include "model.h"

#include <algorithm>
#include <functional>
#include <new>

#include "members.h"
#include "rotation.h"
#include "tasks.h"
#include "text.h"
#include "units.h"

namespace model {

namespace {



bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string_view directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// The node of each number (its first record), the nodes of each patch, and the
// plates: patches joined through shared nodes.
void connect(MeshFile& mf) {
  const Mesh& mesh = mf.mesh;
  std::unordered_map<int, std::uint32_t> node_of;
  node_of.reserve(mesh.nodes.size());
  Box box;
  for (std::uint32_t i = 0; i < mesh.nodes.size(); ++i) {
    node_of.emplace(mesh.nodes[i].number, i);
    box.add(widen(mesh.nodes[i].x, mesh.nodes[i].y, mesh.nodes[i].z));
  }
  mf.size = box.diagonal();
  mf.patch_index.resize(mesh.patch_nodes.size(), NONE);
  for (std::size_t k = 0; k < mesh.patch_nodes.size(); ++k) {
    auto it = node_of.find(mesh.patch_nodes[k]);
    if (it != node_of.end()) mf.patch_index[k] = it->second;
  }
  std::vector<std::uint32_t> parent(mesh.patches.size());
  for (std::uint32_t i = 0; i < parent.size(); ++i) parent[i] = i;
  auto root = [&](std::uint32_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  std::vector<std::uint32_t> patch_of_node(mesh.nodes.size(), NONE);
  for (std::uint32_t p = 0; p < mesh.patches.size(); ++p) {
    const MeshPatch& patch = mesh.patches[p];
    for (int k = 0; k < patch.kind; ++k) {
      const std::uint32_t node = mf.patch_index[patch.first + static_cast<std::uint32_t>(k)];
      if (node == NONE) continue;
      if (patch_of_node[node] == NONE)
        patch_of_node[node] = p;
      else
        parent[root(p)] = root(patch_of_node[node]);
    }
  }
  mf.component.assign(mesh.patches.size(), -1);
  std::unordered_map<std::uint32_t, int> number_of_root;
  for (std::uint32_t p = 0; p < mesh.patches.size(); ++p) {
    auto [it, added] = number_of_root.emplace(root(p), mf.components);
    if (added) ++mf.components;
    mf.component[p] = it->second;
  }
}

}  // namespace

Name NamePool::add(std::string_view text) {
  if (text.empty()) return Name();
  const bool long_name = text.size() >= Name::LONG;
  const std::size_t need = 1 + (long_name ? sizeof(std::size_t) : 0) + text.size();
  if (need > left_) {
    const std::size_t size = std::max(need, chunk_);
    chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = chunks_.back().get();
    left_ = size;
  }
  char* at = free_;
  if (long_name) {
    at[0] = static_cast<char>(Name::LONG);
    const std::size_t size = text.size();
    std::memcpy(at + 1, &size, sizeof size);
  } else {
    at[0] = static_cast<char>(text.size());
  }
  std::memcpy(at + need - text.size(), text.data(), text.size());
  free_ += need;
  left_ -= need;
  return Name(at);
}

float length_factor(std::string_view unit) {
  if (unit == "m") return unit_factor(5);
  if (unit == "cm") return unit_factor(4);
  if (unit == "mm") return unit_factor(3);
  if (unit == "in") return unit_factor(1);
  if (unit == "ft") return unit_factor(2);
  return 0.0f;
}

void Model::add_finding(Severity severity, Check check, Subject subject, std::uint32_t file, std::uint32_t line,
                        std::string message, std::uint32_t column) {
  findings.push_back(Finding{severity, check, subject, file, line, column, std::move(message)});
}

// Room in the longest lists for what a text of this size holds when the
// generators write it (over a hundred bytes per object, tens per point or feed):
// address space only, made resident as it is used, so that a large file's lists
// are not copied as they grow (each copy briefly holding both).
void Model::reserve_for(std::uint64_t size) {
  const auto room = [size](std::size_t have, std::uint64_t bytes_per_item) {
    return have + static_cast<std::size_t>(std::min<std::uint64_t>(size / bytes_per_item, std::uint64_t{1} << 26));
  };
  try {
    objects.reserve(room(objects.size(), 128));
    wires.reserve(room(wires.size(), 128));
    wire_points.reserve(room(wire_points.size(), 64));
    feeds.reserve(room(feeds.size(), 64));
  } catch (const std::bad_alloc&) {
    // No such room to be had: the lists grow as they are filled.
  }
}

bool Model::add_file(const std::string& path) {
  const auto index = static_cast<std::uint32_t>(files.size());
  files.push_back(SourceFile{});
  files.back().path = path;
  std::string reason;
  // An object keeps where its text stands in 40 bits.
  constexpr std::uint64_t LARGEST = std::uint64_t{1} << 40;
  bool read = reader_(path, files.back().text, reason);
  if (read && files.back().text.size() >= LARGEST) {
    read = false;
    reason = "larger than 1 TiB";
  }
  if (!read) {
    files.back().text.clear();
    add_finding(Severity::Error, Check::File, Subject::whole_file(), index, 0, "cannot be read: " + reason);
    read_failed_ = true;
    return false;
  }
  if (looks_like_mesh(files.back().text.head())) {
    files.back().kind = FileKind::Mesh;
    MeshUse use;
    use.file_name = path;
    use.mesh = load_mesh(path, index, 0, Subject::whole_file());
    mesh_uses.push_back(use);
    files[index].readable = use.mesh >= 0;
    return use.mesh >= 0;
  }
  TorReader reader;
  SyntaxError error;
  const ItemHandler on_item = [&](const TorObject& tor, const Value& sequence, const Value& item) {
    add_item(index, tor, sequence, item);
  };
  // After a syntax error the reader goes on at the next object: what the object
  // that failed gave through its items goes, and the error is the finding.
  const ErrorHandler on_error = [&](const SyntaxError& e) {
    drop_failed_items();
    add_finding(Severity::Error, Check::Syntax, Subject::nothing(), index, e.line, e.message, e.column);
  };
  const auto on_object = [&](const TorObject& tor) { add_object(index, tor); };
  if (files[index].text.held()) {
    const bool ok = reader.read(files[index].text.view(), on_object, error, on_item, on_error);
    files[index].readable = ok;
    return ok;
  }
  // A large file, read block by block: its text is not kept.
  reserve_for(files[index].text.size());
  if (read_in_pieces(index)) {
    files[index].readable = true;
    return true;
  }
  std::string failure;
  const BlockSource source = [&](char* to, std::size_t size, std::uint64_t at) {
    return files[index].text.read_block(to, size, at, failure);
  };
  std::vector<LineMark> marks;
  // An object read again from its start first lets go of what its items gave.
  const std::function<void()> on_again = [&] { drop_failed_items(); };
  bool ok = reader.read(source, on_object, error, on_item, on_error, on_again, block_limits, &marks);
  files[index].marks = std::move(marks);
  if (!failure.empty()) {
    add_finding(Severity::Error, Check::File, Subject::whole_file(), index, 0, "cannot be read: " + failure);
    read_failed_ = true;
    ok = false;
  }
  files[index].readable = ok;
  return ok;
}

// What the items of an object that then failed to read gave: points, feeds,
// references, the coordinate systems only they named, and findings.
void Model::drop_failed_items() {
  if (items_.file == NONE) return;
  wire_points.resize(items_.first_point);
  point_radii.resize(std::min<std::size_t>(point_radii.size(), items_.first_point));
  feeds.resize(items_.first_feed);
  if (item_lines_) item_lines_->resize(wire_points.size() + feeds.size());
  findings.resize(items_.first_finding);
  coor_sys_refs.resize(items_.first_coor_sys_ref);
  other_refs.resize(items_.first_other_ref);
  for (std::size_t f = items_.first_frame; f < frames.size(); ++f) frame_by_name.erase(frames[f].name);
  frames.resize(items_.first_frame);
  last_frame_valid_ = false;
  items_ = Items{};
}

// The items of an object's sequences come before the object is complete: they
// go straight into the lists of wire points, feeds and cluster members, and the
// object takes them when it ends.
void Model::start_items(std::uint32_t file, const TorObject& tor) {
  if (items_.file == file && items_.header_line == tor.header_line) return;
  items_ = Items{};
  items_.file = file;
  items_.header_line = tor.header_line;
  items_.kind = kind_of_type(tor.type);
  items_.rule = &rule_of(items_.kind);
  items_.first_point = static_cast<std::uint32_t>(wire_points.size());
  items_.first_feed = static_cast<std::uint32_t>(feeds.size());
  items_.first_finding = findings.size();
  items_.first_coor_sys_ref = coor_sys_refs.size();
  items_.first_other_ref = other_refs.size();
  items_.first_frame = frames.size();
}

void Model::add_item(std::uint32_t file, const TorObject& tor, const Value& sequence, const Value& item) {
  start_items(file, tor);
  const KindRule& rule = *items_.rule;
  if (!rule.item) return;
  const auto index = static_cast<std::uint32_t>(objects.size());  // the object being read
  Members m(*this, tor, file, index, items_.unitless);
  Reading reading{file, tor, index, m};
  (this->*rule.item)(reading, sequence, item);
}

void Model::add_ref(std::uint32_t object, const Value& v, bool coor_sys) {
  if (coor_sys) {
    coor_sys_refs.push_back(CoorSysRef{object, frame_named(v.text), v.line});
  } else {
    Ref r;
    r.name = keep(v.text);
    r.line = v.line;
    other_refs.push_back(OtherRef{object, std::move(r)});
  }
}

void Model::set_coor_sys_line(std::uint32_t object, std::uint32_t line) {
  Object& o = objects[object];
  if (!far_coor_sys_lines_.empty() && far_coor_sys_lines_.back().object == object) far_coor_sys_lines_.pop_back();
  if (line >= o.header_line && line - o.header_line < Object::FAR - 1) {
    o.coor_sys_ = static_cast<std::uint8_t>(line - o.header_line + 1);
    return;
  }
  o.coor_sys_ = Object::FAR;
  far_coor_sys_lines_.push_back(FarLine{object, line});
}

std::uint32_t Model::coor_sys_line(std::uint32_t object) const {
  const Object& o = objects[object];
  if (o.coor_sys_ == 0) return 0;
  if (o.coor_sys_ != Object::FAR) return o.header_line + o.coor_sys_ - 1;
  const auto at = std::lower_bound(far_coor_sys_lines_.begin(), far_coor_sys_lines_.end(), object,
                                   [](const FarLine& f, std::uint32_t k) { return f.object < k; });
  return at != far_coor_sys_lines_.end() && at->object == object ? at->line : 0;
}

std::vector<std::uint32_t> Model::item_lines(std::uint32_t object) const {
  // The object read again into a model of its own, by the same functions, from
  // its header line: the items it keeps are those the reading kept.
  std::vector<std::uint32_t> lines;
  const Object& o = objects[object];
  const FileText& text = files[o.file].text;
  Model again(FileReader{});
  again.files.resize(1);
  again.item_lines_ = &lines;
  bool failed = false;
  std::string bytes;
  const BlockSource source = [&](char* to, std::size_t size, std::uint64_t at) -> long {
    if (at >= o.end()) return 0;
    if (!text.bytes(at, static_cast<std::size_t>(std::min<std::uint64_t>(size, o.end() - at)), bytes)) failed = true;
    std::memcpy(to, bytes.data(), bytes.size());
    return static_cast<long>(bytes.size());
  };
  const ItemHandler on_item = [&](const TorObject& tor, const Value& sequence, const Value& item) {
    again.add_item(0, tor, sequence, item);
  };
  const ErrorHandler on_error = [&](const SyntaxError&) { again.drop_failed_items(); };
  const auto on_object = [&](const TorObject& tor) { again.add_object(0, tor); };
  const std::function<void()> on_again = [&] { again.drop_failed_items(); };
  // Blocks of about the object's size (most objects are small), at most the usual.
  const BlockLimits usual;
  const auto block = static_cast<std::size_t>(std::clamp<std::uint64_t>(o.end() - o.begin(), 4096, usual.block));
  TorReader reader;
  reader.start_at(o.begin(), o.header_line);
  SyntaxError error;
  const BlockLimits limits{std::min(usual.margin, block / 2), block};
  reader.read(source, on_object, error, on_item, on_error, on_again, limits);
  if (failed) lines.clear();
  return lines;
}

void Model::add_object(std::uint32_t file, const TorObject& tor) {
  start_items(file, tor);
  const auto index = static_cast<std::uint32_t>(objects.size());
  objects.push_back(Object{});
  Object& o = objects.back();
  o.name = keep(tor.name);
  o.kind = items_.kind;
  if (o.kind == Kind::Other) o.item = intern(tor.type);
  o.file = file;
  o.header_line = tor.header_line;
  o.close_line = tor.close_line;
  o.set_text(tor.begin, tor.end);
  ++files[file].objects;
  check_name(index);
  check_type_and_members(index, tor);
  Members m(*this, tor, file, index, items_.unitless);
  Reading reading{file, tor, index, m};
  (this->*rule_of(o.kind).object)(reading);
  items_ = Items{};
}

// Odd names: the analysis program names objects by one word.
void Model::check_name(std::uint32_t index) {
  const Object& o = objects[index];
  const std::string_view name = o.name;
  const Subject self = Subject::of_object(index);
  if (name.empty())
    add_finding(Severity::Warning, Check::Name, self, o.file, o.header_line,
                std::string(type_of(o)) + " object without a name");
  else if (all_digits(name))
    add_finding(Severity::Warning, Check::Name, self, o.file, o.header_line,
                std::string(type_of(o)) + " " + quoted(name) + ": a name of digits only");
  else if (name.find_first_of(" \t") != std::string::npos)
    add_finding(Severity::Warning, Check::Name, self, o.file, o.header_line,
                std::string(type_of(o)) + " " + quoted(name) + ": a name with blanks");
}

std::uint32_t Model::intern(std::string_view type) {
  for (std::size_t k = 0; k < types_.size(); ++k)
    if (types_[k] == type) return static_cast<std::uint32_t>(k);
  types_.emplace_back(type);
  return static_cast<std::uint32_t>(types_.size() - 1);
}

// The frame of a name, remembering the last one asked for.
std::uint32_t Model::frame_of(std::string_view name) {
  if (!last_frame_valid_ || last_frame_name_ != name) {
    last_frame_ = frame_named(name);
    last_frame_name_ = frames[last_frame_].name;
    last_frame_valid_ = true;
  }
  return last_frame_;
}

std::uint32_t Model::frame_named(std::string_view name) {
  auto it = frame_by_name.find(name);
  if (it != frame_by_name.end()) return it->second;
  return frame_named(keep(name));
}

std::uint32_t Model::frame_named(Name name) {
  auto it = frame_by_name.find(name);
  if (it != frame_by_name.end()) return it->second;
  const auto f = static_cast<std::uint32_t>(frames.size());
  frames.push_back(Frame{});
  frames.back().name = name;
  frame_by_name.emplace(name, f);
  return f;
}

std::string Model::resolve_path(const std::string& name, std::uint32_t from_file) const {
  if (!name.empty() && name[0] == '/') return name;
  return std::string(directory_of(files[from_file].path)) + name;
}

std::int32_t Model::load_mesh(const std::string& path, std::uint32_t from_file, std::uint32_t from_line,
                              Subject from) {
  auto cached = mesh_by_path_.find(path);
  if (cached != mesh_by_path_.end()) return cached->second;
  std::uint32_t file = from_file;
  FileText text;
  if (files[from_file].kind != FileKind::Mesh || files[from_file].path != path) {
    std::string reason;
    if (!reader_(path, text, reason)) {
      add_finding(Severity::Error, Check::MeshFile, from, from_file, from_line,
                  "mesh file " + quoted(path) + " cannot be read: " + reason);
      mesh_by_path_.emplace(path, -1);
      return -1;
    }
    file = static_cast<std::uint32_t>(files.size());
    files.push_back(SourceFile{});
    files.back().path = path;
    files.back().kind = FileKind::Mesh;
    files.back().text = std::move(text);
  }
  std::string reason;
  if (!files[file].text.hold(reason)) {
    add_finding(Severity::Error, file == from_file ? Check::File : Check::MeshFile,
                file == from_file ? Subject::whole_file() : from, from_file, from_line,
                (file == from_file ? "cannot be read: " : "mesh file " + quoted(path) + " cannot be read: ") + reason);
    if (file == from_file) read_failed_ = true;
    mesh_by_path_.emplace(path, -1);
    return -1;
  }
  MeshFile mf;
  mf.file = file;
  MeshError error;
  mf.ok = read_mesh(files[file].text, mf.mesh, error);
  if (!mf.ok) {
    add_finding(Severity::Error, Check::MeshSyntax, Subject::nothing(), file, error.line, error.message);
    if (file != from_file)
      add_finding(Severity::Error, Check::MeshFile, from, from_file, from_line,
                  "mesh file " + quoted(path) + " cannot be read");
    mesh_by_path_.emplace(path, -1);
    return -1;
  }
  files[file].readable = true;
  connect(mf);
  const auto index = static_cast<std::int32_t>(meshes.size());
  meshes.push_back(std::move(mf));
  files[file].text.clear();  // what a mesh holds is read; its lines are not needed again
  mesh_by_path_.emplace(path, index);
  return index;
}

std::int32_t Model::find_object(std::string_view name) const {
  if (names_.empty()) return -1;
  for (std::size_t k = name_slot(name); names_[k] != NONE; k = next_name_slot(k))
    if (objects[names_[k]].name == name) return static_cast<std::int32_t>(names_[k]);
  return -1;
}

void Model::place(std::int32_t frame, const float local[3], float out[3]) const {
  float p[3] = {local[0], local[1], local[2]};
  for (std::size_t depth = 0; frame >= 0 && depth <= frames.size(); ++depth) {
    const Frame& f = frames[static_cast<std::size_t>(frame)];
    if (f.object >= 0 && !f.identity) {
      float q[3];
      grasp_place(f.R, p, f.origin, q);
      p[0] = q[0];
      p[1] = q[1];
      p[2] = q[2];
    }
    frame = f.base;
  }
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
}

void Model::finish() {
  load_named_meshes();
  index_names();
  resolve_references();
  resolve_frames();
  place_points();
}

void Model::load_named_meshes() {
  // Mesh files, relative to the folder of the TOR file that names them.
  for (const PendingMesh& pm : pending_meshes_) {
    const std::string path = resolve_path(pm.path, pm.file);
    const std::int32_t object = mesh_uses[pm.use].object;
    mesh_uses[pm.use].mesh = load_mesh(path, pm.file, pm.line, Subject::of_object(static_cast<std::uint32_t>(object)));
    if (mesh_uses[pm.use].mesh >= 0) meshes[static_cast<std::size_t>(mesh_uses[pm.use].mesh)].users.push_back(pm.use);
  }
  // A mesh file named on the command line stands on its own unless an object
  // places it: then it is that object's mesh, not a second plate at the same place.
  for (MeshUse& use : mesh_uses) {
    if (use.object >= 0 || use.mesh < 0) continue;
    MeshFile& mf = meshes[static_cast<std::size_t>(use.mesh)];
    if (mf.users.empty())
      mf.users.push_back(static_cast<std::uint32_t>(&use - mesh_uses.data()));
    else
      use.mesh = -1;
  }
}

void Model::index_names() {
  // Names: the first object of each; a later one of the same name is a duplicate.
  // Two slots for three objects: the table is a large model's largest list
  // after its objects and points.
  names_.assign(std::max<std::size_t>(16, objects.size() + objects.size() / 2), NONE);
  for (std::uint32_t i = 0; i < objects.size(); ++i) {
    std::size_t k = name_slot(objects[i].name);
    bool taken = false;
    for (; names_[k] != NONE; k = next_name_slot(k))
      if (objects[names_[k]].name == objects[i].name) {
        taken = true;
        break;
      }
    if (taken)
      duplicates.push_back(i);
    else
      names_[k] = i;
  }
}

void Model::resolve_references() {
  std::vector<bool> first_of_name(objects.size(), true);
  for (std::uint32_t d : duplicates) first_of_name[d] = false;
  // References by name.  The arrays the generators write name their objects in
  // the order they define them, so the object after the last one found is tried
  // first.
  std::int32_t last_target = -1;
  auto resolve = [&](Ref& r) {
    const auto next = static_cast<std::size_t>(last_target + 1);
    if (next < objects.size() && first_of_name[next] && objects[next].name == r.name) {
      r.target = last_target = static_cast<std::int32_t>(next);
      return;
    }
    r.target = find_object(r.name);
    if (r.target >= 0) last_target = r.target;
  };
  for (Cluster& c : clusters)
    for (Ref& r : c.members) resolve(r);
  for (Mom& mom : moms) {
    resolve(mom.frequency);
    resolve(mom.scatterer);
  }
  for (SphericalCut& cut : cuts) {
    resolve(cut.frequency);
    resolve(cut.coor_sys);
  }

  for (OtherRef& use : other_refs) resolve(use.ref);
}

void Model::resolve_frames() {
  // Coordinate systems: each use and each base names a frame (one that no file
  // defines is the global frame); the object of the same name, when it is no
  // coordinate system, is a wrong reference for the checks.
  read_coor_sys_refs_ = coor_sys_refs.size();
  coor_sys_uses([this](const CoorSysRef& use) { ++frames[use.frame].uses; });
  for (std::size_t f = 0; f < frames.size(); ++f) {
    if (frames[f].object < 0 || frames[f].base_ref.name.empty()) continue;
    const Name base = frames[f].base_ref.name;  // a new frame may move frames[f]
    const std::uint32_t b = frame_named(base);
    ++frames[b].uses;
    frames[f].base = static_cast<std::int32_t>(b);
    coor_sys_refs.push_back(CoorSysRef{static_cast<std::uint32_t>(frames[f].object), b, frames[f].base_ref.line});
  }
  for (Frame& f : frames) f.named = find_object(f.name);
  // A base chain that comes back to where it started is cut there.
  std::vector<std::uint32_t> mark(frames.size(), 0);
  for (std::uint32_t f = 0; f < frames.size(); ++f) {
    std::uint32_t walk = f;
    while (frames[walk].base >= 0 && mark[walk] != f + 1) {
      mark[walk] = f + 1;
      const auto next = static_cast<std::uint32_t>(frames[walk].base);
      if (mark[next] == f + 1) {
        const Frame& fr = frames[walk];
        const Object& o = objects[static_cast<std::size_t>(fr.object)];
        add_finding(Severity::Error, Check::CoordinateSystem, Subject::of_object(static_cast<std::uint32_t>(fr.object)),
                    o.file, fr.base_ref.line,
                    std::string(type_of(o)) + " " + quoted(fr.name) + ": its base " + quoted(fr.base_ref.name) +
                        " leads back to it; taken as based on the global frame");
        frames[walk].base = -1;
        break;
      }
      walk = next;
    }
  }
}

void Model::place_points() {
  // The feed points are placed where they stand; the wires' points are placed
  // where they are wanted (`placed`), here for their box.  Those of a large
  // model in a few runs at the same time.
  constexpr std::size_t RUNS = 4;
  std::vector<std::function<void()>> tasks;
  Box boxes[RUNS];
  double magnitudes[RUNS] = {};
  std::vector<std::array<float, 3>> kept(keep_placed ? wire_points.size() : 0);
  for (std::size_t r = 0; r < RUNS; ++r)
    tasks.emplace_back([this, r, &boxes, &magnitudes, &kept] {
      Box box;
      double magnitude = 0;
      for (std::size_t k = wires.size() * r / RUNS; k < wires.size() * (r + 1) / RUNS; ++k)
        for (std::uint32_t i = 0; i < wires[k].count; ++i) {
          const std::array<float, 3> p = placed(wires[k], i);
          if (!kept.empty()) kept[wires[k].first + i] = p;
          const V3 at = widen(p[0], p[1], p[2]);
          box.add(at);
          magnitude = std::max(magnitude, max_abs(at));
        }
      boxes[r] = box;
      magnitudes[r] = magnitude;
      for (const VoltageGenerator& g : generators) {
        const std::int32_t frame = objects[g.object].frame;
        const std::uint32_t from = g.first + static_cast<std::uint32_t>(std::uint64_t{g.count} * r / RUNS);
        const std::uint32_t to = g.first + static_cast<std::uint32_t>(std::uint64_t{g.count} * (r + 1) / RUNS);
        for (std::uint32_t i = from; i < to; ++i) place(frame, feeds[i].placed, feeds[i].placed);
      }
    });
  run_tasks(tasks, wire_points.size() + feeds.size() >= PARALLEL_FROM);
  for (std::size_t r = 0; r < RUNS; ++r) {
    wire_box.join(boxes[r]);
    wire_magnitude = std::max(wire_magnitude, magnitudes[r]);
  }
  placed_points_ = std::move(kept);
  for (MeshUse& use : mesh_uses) {
    if (use.mesh < 0) continue;
    const Mesh& mesh = meshes[static_cast<std::size_t>(use.mesh)].mesh;
    const std::int32_t frame = use.object >= 0 ? objects[static_cast<std::size_t>(use.object)].frame : -1;
    use.placed_first = static_cast<std::uint32_t>(mesh_points.size() / 3);
    for (const MeshNode& n : mesh.nodes) {
      const float local[3] = {n.x, n.y, n.z};
      float out[3];
      place(frame, local, out);
      mesh_points.insert(mesh_points.end(), out, out + 3);
    }
  }
}

}  // namespace model
