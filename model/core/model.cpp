#include "model.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <thread>

#include "f32.h"
#include "rotation.h"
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

struct TypeName {
  std::string_view type;
  Kind kind;
};
constexpr TypeName TYPES[] = {
    {"tabulated_mesh", Kind::TabulatedMesh},
    {"piecewise_straight_wire", Kind::StraightWire},
    {"curved_wire", Kind::CurvedWire},
    {"coor_sys", Kind::CoorSys},
    {"coor_sys_grasp_angles", Kind::GraspAngles},
    {"scatterer_cluster", Kind::Cluster},
    {"voltage_generator", Kind::VoltageGenerator},
    {"frequency_range", Kind::FrequencyRange},
    {"mom", Kind::Mom},
    {"spherical_cut", Kind::SphericalCut},
};

Kind kind_of_type(std::string_view type) {
  for (const TypeName& t : TYPES)
    if (t.type == type) return t.kind;
  return Kind::Other;
}

// Frequencies in GHz: the factor of a unit word, 0 when it is none.
double ghz_factor(std::string_view unit) {
  std::string u;
  for (char c : unit) u += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (u == "ghz") return 1.0;
  if (u == "mhz") return 1e-3;
  if (u == "khz") return 1e-6;
  if (u == "hz") return 1e-9;
  if (u == "thz") return 1e3;
  return 0.0;
}

// A count written as a number: its whole part, within the range of an int.
int count_of(float v) {
  if (!(v > -2e9f)) return v != v ? 0 : -2000000000;
  if (!(v < 2e9f)) return 2000000000;
  return static_cast<int>(v);
}

std::string_view directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// Reading the members of one object: each problem is a finding on its line.
class Members {
 public:
  Members(Model& model, const TorObject& tor, std::uint32_t file, std::uint32_t object, bool& unitless)
      : model_(model), tor_(tor), file_(file), object_(object), subject_(Subject::of_object(object)),
        unitless_(unitless) {}

  // The findings from here on are about one point or feed of the object.
  void about(Subject subject) { subject_ = subject; }
  // The findings since `first` are about the object as a whole after all (the
  // point or feed they were about is not kept).
  void about_object_since(std::size_t first) {
    for (std::size_t i = first; i < model_.findings.size(); ++i) model_.findings[i].subject = Subject::of_object(object_);
    subject_ = Subject::of_object(object_);
  }

  const Value* get(std::string_view name) const { return tor_.member(name); }
  const Value* require(std::string_view name, const Value* in = nullptr) {
    const Value* v = in ? tor_.field(*in, name) : tor_.member(name);
    if (!v) error(in ? in->line : tor_.header_line, "has no " + quoted(name));
    return v;
  }
  void error(std::uint32_t line, const std::string& what) { finding(Severity::Error, line, what); }
  void warning(std::uint32_t line, const std::string& what) { finding(Severity::Warning, line, what); }

  // A number without unit (angles, counts).
  bool number(const Value* v, float& out) {
    if (!v) return false;
    if (v->kind != ValueKind::Number) {
      error(v->line, quoted(v->name) + " is not a number");
      return false;
    }
    out = v->number;
    return true;
  }
  // A length in metres: the value times the factor of its unit.
  bool length(const Value* v, float& metres) {
    if (!v) return false;
    if (v->kind != ValueKind::Number) {
      error(v->line, quoted(v->name) + " is not a length");
      return false;
    }
    float factor = 1.0f;
    if (v->unit.empty()) {
      if (!unitless_) warning(v->line, quoted(v->name) + " has no length unit; taken in metres");
      unitless_ = true;
    } else {
      factor = unit_of(v->unit);
      if (factor == 0.0f) {
        error(v->line, quoted(v->name) + " has the unit " + quoted(v->unit) +
                           ", which is no length unit (m, cm, mm, in, ft)");
        return false;
      }
    }
    metres = f32::r(f32::d(v->number) * f32::d(factor));
    return true;
  }
  // A struct of x, y, z lengths.
  bool point(const Value* v, float out[3]) {
    if (!v) return false;
    if (v->kind != ValueKind::Struct) {
      error(v->line, (v->name.empty() ? std::string("an item") : quoted(v->name)) + " is not a struct(x: , y: , z: )");
      return false;
    }
    const Value* c[3] = {nullptr, nullptr, nullptr};
    for (const Value& f : tor_.children(*v))
      if (f.name.size() == 1 && f.name[0] >= 'x' && f.name[0] <= 'z' && !c[f.name[0] - 'x']) c[f.name[0] - 'x'] = &f;
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      if (!c[i]) {
        error(v->line, std::string("has no '") + static_cast<char>('x' + i) + "'");
        ok = false;
      } else {
        ok = length(c[i], out[i]) && ok;
      }
    }
    return ok;
  }
  // A ref(name) member; false (after a finding) when it is something else.
  bool ref(const Value* v, Ref& out) {
    if (!v) return false;
    if (v->kind != ValueKind::Ref) {
      error(v->line, quoted(v->name) + " is not a ref(name)");
      return false;
    }
    out.name = std::string(v->text);
    out.line = v->line;
    return true;
  }
  // A file name or word: text, word or string.
  bool text(const Value* v, std::string& out) {
    if (!v) return false;
    if (v->kind != ValueKind::Text && v->kind != ValueKind::Word && v->kind != ValueKind::String &&
        v->kind != ValueKind::Empty) {
      error(v->line, quoted(v->name) + " is not a name");
      return false;
    }
    out = std::string(v->text);
    return true;
  }
  const Value* sequence(std::string_view name) {
    const Value* v = require(name);
    if (v && v->kind != ValueKind::Sequence) {
      error(v->line, quoted(name) + " is not a sequence(...)");
      return nullptr;
    }
    return v;
  }
  const TorObject& tor() const { return tor_; }

 private:
  // The factor of the last unit met again, without looking it up.
  float unit_of(std::string_view unit) {
    if (unit != last_unit_) {
      last_unit_ = unit;
      last_factor_ = length_factor(unit);
    }
    return last_factor_;
  }
  void finding(Severity severity, std::uint32_t line, const std::string& what) {
    model_.add_finding(severity, Check::Object, subject_, file_, line,
                       std::string(tor_.type) + " " + quoted(tor_.name) + ": " + what);
  }
  Model& model_;
  const TorObject& tor_;
  std::uint32_t file_;
  std::uint32_t object_;
  Subject subject_;
  bool& unitless_;
  std::string_view last_unit_;
  float last_factor_ = 0;
};

// The rows of R are the system's axes in its base: x, y and z = x cross y.
void axes(Members& m, Frame& frame) {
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
    for (int i = 0; i < 3; ++i) m.number(m.require(i == 0 ? "x" : i == 1 ? "y" : "z", v), out[i]);
  };
  direction(xv, xa);
  direction(yv, ya);
  V3 x = widen(xa[0], xa[1], xa[2]), y = widen(ya[0], ya[1], ya[2]);
  const double lx = norm(x);
  V3 z = cross(x, y);
  const double lz = norm(z);
  if (!(lx > 0) || !(lz > 0)) {
    m.error(xv ? xv->line : yv->line, "x_axis and y_axis do not span a plane");
    return;
  }
  x = (1.0 / lx) * x;
  z = (1.0 / lz) * z;
  y = cross(z, x);
  const V3 rows[3] = {x, y, z};
  for (int i = 0; i < 3; ++i) {
    frame.R[i] = static_cast<float>(rows[i].x);
    frame.R[3 + i] = static_cast<float>(rows[i].y);
    frame.R[6 + i] = static_cast<float>(rows[i].z);
  }
}

// The references within a value: to coordinate systems when they stand under a
// member named coor_sys (or ending so) or base.
template <typename Take>
void refs_within(const TorObject& tor, const Value& top, bool coor_sys, Take take) {
  struct Walk {
    const Value* v;
    bool coor_sys;
  };
  std::vector<Walk> todo{{&top, coor_sys}};
  while (!todo.empty()) {
    Walk w = todo.back();
    todo.pop_back();
    const std::string_view name = w.v->name;
    const bool cs = w.coor_sys || name == "base" || (name.size() >= 8 && name.substr(name.size() - 8) == "coor_sys");
    if (w.v->kind == ValueKind::Ref) take(*w.v, cs);
    for (const Value& c : tor.children(*w.v)) todo.push_back({&c, cs});
  }
}

}  // namespace

std::string_view kind_type(Kind kind) {
  for (const TypeName& t : TYPES)
    if (t.kind == kind) return t.type;
  return "other";
}

bool is_scatterer(Kind kind) {
  return kind == Kind::TabulatedMesh || kind == Kind::StraightWire || kind == Kind::CurvedWire ||
         kind == Kind::Cluster || kind == Kind::Other;
}

bool is_coordinate_system(Kind kind) { return kind == Kind::CoorSys || kind == Kind::GraspAngles; }

float length_factor(std::string_view unit) {
  if (unit == "m") return unit_factor(5);
  if (unit == "cm") return unit_factor(4);
  if (unit == "mm") return unit_factor(3);
  if (unit == "in") return unit_factor(1);
  if (unit == "ft") return unit_factor(2);
  return 0.0f;
}

std::string_view SourceFile::line(std::uint32_t k) const {
  const std::string_view t = text.view();
  std::size_t pos = 0;
  for (std::uint32_t i = 1; i < k; ++i) {
    pos = t.find('\n', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  if (pos > t.size()) return {};
  const std::size_t end = t.find('\n', pos);
  std::string_view l = t.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  return l;
}

void FileText::Release::operator()(char* p) const {
  if (p) ::munmap(p, size);
}

void FileText::assign(std::string text) {
  bytes_.reset();
  owned_ = std::make_unique<std::string>(std::move(text));
  view_ = *owned_;
}

void FileText::clear() {
  bytes_.reset();
  owned_.reset();
  view_ = {};
}

namespace {

// Reads up to `size` bytes into `to`; the count read (short at the end of the
// file), or -1 with errno.
ssize_t read_up_to(int fd, char* to, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, to + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

bool same_state(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads bytes [0, size) of a regular file at their places, a large file in four
// parts at once (copying from the page cache runs that much faster); false when
// 0 when every part is complete, -1 when one ends early (the file shrank), else
// the errno of a read that failed.
int read_at_places(int fd, char* to, std::size_t size) {
  constexpr std::size_t PARTS = 4, LARGE = std::size_t{8} << 20;
  const std::size_t parts = size >= LARGE ? PARTS : 1;
  const std::size_t step = (size + parts - 1) / parts;
  int result[PARTS] = {0, 0, 0, 0};
  auto read_part = [&](std::size_t k) {
    std::size_t at = k * step;
    const std::size_t end = std::min(size, at + step);
    while (at < end) {
      const ssize_t n = ::pread(fd, to + at, end - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        result[k] = n < 0 ? errno : -1;
        return;
      }
      at += static_cast<std::size_t>(n);
    }
  };
  std::vector<std::thread> others;
  for (std::size_t k = 1; k < parts; ++k) others.emplace_back(read_part, k);
  read_part(0);
  for (std::thread& t : others) t.join();
  for (std::size_t k = 0; k < parts; ++k)
    if (result[k] != 0) return result[k];
  return 0;
}

}  // namespace

bool FileText::load(const std::string& path, std::string& reason) {
  clear();
  // Not blocking in open: a pipe without a writer opens (and reads as empty).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(before.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  // Reads from here on wait for data as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // A regular file of size 0 may still hold bytes (those of /proc do).
  if (!S_ISREG(before.st_mode) || before.st_size == 0) return load_stream(fd, reason);
  // The file at its size; then nothing may follow, and its size and time of
  // change must be what they were.
  const auto size = static_cast<std::size_t>(before.st_size);
  void* memory = size == 0 ? nullptr
                            : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
  std::unique_ptr<char, Release> bytes(static_cast<char*>(memory), Release{size});
  const int read = read_at_places(fd, bytes.get(), size);
  if (read > 0) {
    reason = std::strerror(read);
    return false;
  }
  char more = 0;
  struct stat after {};
  if (read < 0 || ::pread(fd, &more, 1, static_cast<off_t>(size)) != 0 || ::fstat(fd, &after) != 0 ||
      !same_state(before, after)) {
    reason = "the file changed while it was read";
    return false;
  }
  bytes_ = std::move(bytes);
  view_ = std::string_view(bytes_.get(), size);
  return true;
}

bool FileText::load_stream(int fd, std::string& reason) {
  std::string text;
  std::size_t done = 0;
  while (done <= STREAM_LIMIT) {
    text.resize(std::min(STREAM_LIMIT + 1, std::max<std::size_t>(2 * done, 1 << 16)));
    const ssize_t n = read_up_to(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
    if (done < text.size()) break;  // the end of the file
  }
  if (done > STREAM_LIMIT) {
    reason = "it holds more than " + std::to_string(STREAM_LIMIT >> 20) +
             " MiB, the most that is read of a file that is no regular file";
    return false;
  }
  text.resize(done);
  assign(std::move(text));
  return true;
}

FileReader file_system_reader() {
  return [](const std::string& path, FileText& text, std::string& reason) { return text.load(path, reason); };
}

void Model::add_finding(Severity severity, Check check, Subject subject, std::uint32_t file, std::uint32_t line,
                        std::string message, std::uint32_t column) {
  findings.push_back(Finding{severity, check, subject, file, line, column, std::move(message)});
}

bool Model::add_file(const std::string& path) {
  const auto index = static_cast<std::uint32_t>(files.size());
  files.push_back(SourceFile{});
  files.back().path = path;
  std::string reason;
  if (!reader_(path, files.back().text, reason)) {
    add_finding(Severity::Error, Check::File, Subject::whole_file(), index, 0, "cannot be read: " + reason);
    read_failed_ = true;
    return false;
  }
  if (looks_like_mesh(files.back().text)) {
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
  const bool ok = reader.read(
      files[index].text, [&](const TorObject& tor) { add_object(index, tor); }, error, on_item);
  if (!ok) {
    // The items of the object that did not read may have given findings about it.
    for (Finding& f : findings)
      if (f.subject.object >= static_cast<std::int32_t>(objects.size())) f.subject = Subject::nothing();
    add_finding(Severity::Error, Check::Syntax, Subject::nothing(), index, error.line, error.message, error.column);
    read_failed_ = true;
  }
  files[index].readable = ok;
  return ok;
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
  items_.first_point = static_cast<std::uint32_t>(wire_points.size());
  items_.first_feed = static_cast<std::uint32_t>(feeds.size());
}

void Model::add_item(std::uint32_t file, const TorObject& tor, const Value& sequence, const Value& item) {
  start_items(file, tor);
  const auto index = static_cast<std::uint32_t>(objects.size());  // the object being read
  Members m(*this, tor, file, index, items_.unitless);
  const std::size_t first_finding = findings.size();
  const std::string_view member = sequence.name;
  switch (items_.kind) {
    case Kind::StraightWire:
    case Kind::CurvedWire:
      if (member == "nodes") {
        WirePoint p;
        p.line = item.line;
        m.about(Subject::wire_point(index, static_cast<std::uint32_t>(wire_points.size()) - items_.first_point));
        if (!m.point(&item, p.local)) return m.about_object_since(first_finding);
        if (items_.kind == Kind::CurvedWire) m.length(m.require("radius", &item), p.radius);
        wire_points.push_back(p);
      }
      break;
    case Kind::VoltageGenerator:
      if (member == "generators") {
        Feed feed;
        feed.line = item.line;
        m.about(Subject::feed(index, static_cast<std::uint32_t>(feeds.size()) - items_.first_feed));
        if (m.point(&item, feed.local))
          feeds.push_back(feed);
        else
          m.about_object_since(first_finding);
      }
      break;
    case Kind::Cluster:
      if (member == "scatterers") {
        if (item.kind == ValueKind::Ref) {
          Ref r;
          r.name = std::string(item.text);
          r.line = item.line;
          items_.members.push_back(std::move(r));
        } else {
          m.error(item.line, "a scatterer that is not a ref(name)");
        }
      }
      break;
    case Kind::Other:
      refs_within(tor, item, member == "base" || (member.size() >= 8 && member.substr(member.size() - 8) == "coor_sys"),
                  [&](const Value& v, bool cs) { add_ref(index, v, cs); });
      break;
    default:
      break;
  }
}

void Model::add_ref(std::uint32_t object, const Value& v, bool coor_sys) {
  if (coor_sys) {
    coor_sys_refs.push_back(CoorSysRef{object, frame_named(std::string(v.text)), v.line});
  } else {
    Ref r;
    r.name = std::string(v.text);
    r.line = v.line;
    other_refs.push_back(OtherRef{object, std::move(r)});
  }
}

void Model::add_object(std::uint32_t file, const TorObject& tor) {
  start_items(file, tor);
  const auto index = static_cast<std::uint32_t>(objects.size());
  objects.push_back(Object{});
  Object& o = objects.back();
  o.name = std::string(tor.name);
  o.type = intern(tor.type);
  o.kind = items_.kind;
  o.file = file;
  o.header_line = tor.header_line;
  o.open_line = tor.open_line;
  o.close_line = tor.close_line;
  o.begin = tor.begin;
  o.end = tor.end;
  ++files[file].objects;

  // Odd names: the analysis program names objects by one word.
  const Subject self = Subject::of_object(index);
  if (o.name.empty())
    add_finding(Severity::Warning, Check::Name, self, file, o.header_line, std::string(o.type) + " object without a name");
  else if (all_digits(o.name))
    add_finding(Severity::Warning, Check::Name, self, file, o.header_line,
                std::string(o.type) + " " + quoted(o.name) + ": a name of digits only");
  else if (o.name.find_first_of(" \t") != std::string::npos)
    add_finding(Severity::Warning, Check::Name, self, file, o.header_line,
                std::string(o.type) + " " + quoted(o.name) + ": a name with blanks");

  Members m(*this, tor, file, index, items_.unitless);
  // The coordinate system a member names; its frame is the object's.
  auto coor_sys = [&](std::string_view member, bool required) {
    const Value* v = required ? m.require(member) : m.get(member);
    Ref r;
    if (!v || !m.ref(v, r)) return;
    if (member == "coor_sys") objects[index].coor_sys_line = r.line;
    const std::uint32_t f = frame_of(r.name);
    coor_sys_refs.push_back(CoorSysRef{index, f, r.line});
    objects[index].frame = static_cast<std::int32_t>(f);
  };

  switch (o.kind) {
    case Kind::TabulatedMesh: {
      coor_sys("coor_sys", true);
      MeshUse use;
      use.object = static_cast<std::int32_t>(index);
      const Value* name = m.require("file_name");
      if (name && m.text(name, use.file_name)) {
        use.file_line = name->line;
        if (use.file_name.empty())
          m.error(name->line, "names no mesh file");
        else
          pending_meshes_.push_back(
              PendingMesh{static_cast<std::uint32_t>(mesh_uses.size()), use.file_name, file, name->line});
      }
      objects[index].item = static_cast<std::uint32_t>(mesh_uses.size());
      mesh_uses.push_back(use);
      break;
    }
    case Kind::StraightWire:
    case Kind::CurvedWire: {
      coor_sys("coor_sys", true);
      Wire w;
      w.object = index;
      w.curved = o.kind == Kind::CurvedWire;
      w.first = items_.first_point;
      w.count = static_cast<std::uint32_t>(wire_points.size()) - w.first;
      m.sequence("nodes");
      if (!w.curved) {
        float radius = -1.0f;
        if (const Value* r = m.get("radius")) m.length(r, radius);
        for (std::uint32_t i = w.first; i < w.first + w.count; ++i) wire_points[i].radius = radius;
      }
      objects[index].item = static_cast<std::uint32_t>(wires.size());
      wires.push_back(w);
      break;
    }
    case Kind::CoorSys:
    case Kind::GraspAngles: {
      const std::uint32_t f = frame_named(o.name);
      objects[index].item = f;
      Frame frame;
      frame.name = o.name;
      frame.object = static_cast<std::int32_t>(index);
      if (const Value* origin = m.get("origin")) m.point(origin, frame.origin);
      if (o.kind == Kind::GraspAngles) {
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
      frame.identity = std::equal(frame.R, frame.R + 9, unit) && frame.origin[0] == 0 && frame.origin[1] == 0 &&
                       frame.origin[2] == 0;
      Frame& slot = frames[f];
      if (slot.object < 0) {
        frame.uses = slot.uses;
        slot = frame;
      }
      break;
    }
    case Kind::Cluster: {
      Cluster c;
      c.object = index;
      m.sequence("scatterers");
      c.members = std::move(items_.members);
      objects[index].item = static_cast<std::uint32_t>(clusters.size());
      clusters.push_back(std::move(c));
      break;
    }
    case Kind::VoltageGenerator: {
      coor_sys("coor_sys", false);
      VoltageGenerator g;
      g.object = index;
      g.first = items_.first_feed;
      g.count = static_cast<std::uint32_t>(feeds.size()) - g.first;
      m.sequence("generators");
      objects[index].item = static_cast<std::uint32_t>(generators.size());
      generators.push_back(g);
      break;
    }
    case Kind::FrequencyRange: {
      FrequencyRange r;
      r.object = index;
      const Value* range = m.require("frequency_range");
      if (range && range->kind == ValueKind::Struct) {
        auto frequency = [&](std::string_view name, float& value, double& ghz) {
          const Value* v = m.require(name, range);
          if (!m.number(v, value)) return;
          const double factor = ghz_factor(v->unit);
          if (factor == 0.0)
            m.error(v->line, quoted(name) + " has " +
                                 (v->unit.empty() ? std::string("no frequency unit") : "the unit " + quoted(v->unit)) +
                                 " (Hz, kHz, MHz, GHz)");
          else if (r.unit.empty())
            r.unit = std::string(v->unit);
          ghz = static_cast<double>(value) * factor;
        };
        frequency("start_frequency", r.start, r.start_ghz);
        frequency("end_frequency", r.end, r.end_ghz);
        float count = 0;
        if (m.number(m.require("number_of_frequencies", range), count)) r.count = count_of(count);
      } else if (range) {
        m.error(range->line, "'frequency_range' is not a struct(...)");
      }
      objects[index].item = static_cast<std::uint32_t>(frequency_ranges.size());
      frequency_ranges.push_back(r);
      break;
    }
    case Kind::Mom: {
      Mom mom;
      mom.object = index;
      m.ref(m.require("frequency"), mom.frequency);
      m.ref(m.require("scatterer"), mom.scatterer);
      objects[index].item = static_cast<std::uint32_t>(moms.size());
      moms.push_back(mom);
      break;
    }
    case Kind::SphericalCut: {
      SphericalCut cut;
      cut.object = index;
      if (m.ref(m.require("coor_sys"), cut.coor_sys)) {
        objects[index].coor_sys_line = cut.coor_sys.line;
        coor_sys_refs.push_back(CoorSysRef{index, frame_of(cut.coor_sys.name), cut.coor_sys.line});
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
        if (m.number(m.require("np", v), np)) points = count_of(np);
      };
      range("theta_range", cut.theta, cut.theta_points);
      range("phi_range", cut.phi, cut.phi_points);
      m.text(m.get("polarization"), cut.polarization);
      m.text(m.get("file_name"), cut.file_name);
      m.ref(m.require("frequency"), cut.frequency);
      objects[index].item = static_cast<std::uint32_t>(cuts.size());
      cuts.push_back(cut);
      break;
    }
    case Kind::Other:
      for (const Value& v : tor.members()) refs_within(tor, v, false, [&](const Value& r, bool cs) { add_ref(index, r, cs); });
      break;
  }
  items_ = Items{};
}

std::string_view Model::intern(std::string_view type) {
  for (const std::string& t : types_)
    if (t == type) return t;
  types_.emplace_back(type);
  return types_.back();
}

// The frame of a name, remembering the last one asked for.
std::uint32_t Model::frame_of(const std::string& name) {
  if (!last_frame_valid_ || last_frame_name_ != name) {
    last_frame_ = frame_named(name);
    last_frame_name_ = name;
    last_frame_valid_ = true;
  }
  return last_frame_;
}

std::uint32_t Model::frame_named(const std::string& name) {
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
  // The node of each number (its first record), the nodes of each patch, and the
  // plates: patches joined through shared nodes.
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
  const auto index = static_cast<std::int32_t>(meshes.size());
  meshes.push_back(std::move(mf));
  files[file].text.clear();  // what a mesh holds is read; its lines are not needed again
  mesh_by_path_.emplace(path, index);
  return index;
}

std::int32_t Model::find_object(std::string_view name) const {
  if (names_.empty()) return -1;
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
  for (std::uint32_t k = hash & name_mask_; names_[k].object != NONE; k = (k + 1) & name_mask_)
    if (names_[k].hash == hash && objects[names_[k].object].name == name) return static_cast<std::int32_t>(names_[k].object);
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

  // Names: the first object of each; a later one of the same name is a duplicate.
  std::size_t capacity = 16;
  while (capacity < 2 * objects.size()) capacity *= 2;
  names_.assign(capacity, Slot{});
  name_mask_ = static_cast<std::uint32_t>(capacity - 1);
  for (std::uint32_t i = 0; i < objects.size(); ++i) {
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(objects[i].name));
    std::uint32_t k = hash & name_mask_;
    bool taken = false;
    for (; names_[k].object != NONE; k = (k + 1) & name_mask_)
      if (names_[k].hash == hash && objects[names_[k].object].name == objects[i].name) {
        taken = true;
        break;
      }
    if (taken)
      duplicates.push_back(i);
    else
      names_[k] = Slot{hash, i};
  }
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

  // Coordinate systems: each use and each base names a frame (one that no file
  // defines is the global frame); the object of the same name, when it is no
  // coordinate system, is a wrong reference for the checks.
  for (const CoorSysRef& use : coor_sys_refs) ++frames[use.frame].uses;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    if (frames[f].object < 0 || frames[f].base_ref.name.empty()) continue;
    const std::string base = frames[f].base_ref.name;  // a new frame may move frames[f]
    const std::uint32_t b = frame_named(base);
    ++frames[b].uses;
    frames[f].base = static_cast<std::int32_t>(b);
    coor_sys_refs.push_back(CoorSysRef{static_cast<std::uint32_t>(frames[f].object), b, frames[f].base_ref.line});
  }
  for (Frame& f : frames) f.named = find_object(f.name);
  for (OtherRef& use : other_refs) resolve(use.ref);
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
                    std::string(o.type) + " " + quoted(fr.name) + ": its base " + quoted(fr.base_ref.name) +
                        " leads back to it; taken as based on the global frame");
        frames[walk].base = -1;
        break;
      }
      walk = next;
    }
  }

  // Placement of every point.
  for (const Wire& w : wires) {
    const std::int32_t frame = objects[w.object].frame;
    for (std::uint32_t i = w.first; i < w.first + w.count; ++i) place(frame, wire_points[i].local, wire_points[i].placed);
  }
  for (const VoltageGenerator& g : generators) {
    const std::int32_t frame = objects[g.object].frame;
    for (std::uint32_t i = g.first; i < g.first + g.count; ++i) place(frame, feeds[i].local, feeds[i].placed);
  }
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
