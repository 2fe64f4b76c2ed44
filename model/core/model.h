// The model of what the generators write: the objects of TOR files (each with
// its file, its line range and its exact text), the geometry they describe in
// metres and placed in the global frame, the mesh files they refer to, and the
// findings met while reading.
//
// A coordinate system given by coor_sys_grasp_angles places every object that
// refers to it with the GRASP angle placement of the generators (through its base
// chain); a plain coor_sys by its origin (and x_axis, y_axis when given).  A
// coordinate system that no file defines is taken as the global frame and listed
// as undefined.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <deque>
#include <vector>

#include "finding.h"
#include "geom.h"
#include "mesh.h"
#include "tor.h"

namespace model {

enum class FileKind : std::uint8_t { Tor, Mesh };

// The bytes of a file: held in memory, or (a large regular file) kept open and
// read block by block as the model takes it in, its bytes read again where a
// finding shows a line.
class FileText {
 public:
  // The most that is read of a file that is no regular file (a pipe, a device).
  static constexpr std::size_t STREAM_LIMIT = std::size_t{256} << 20;
  // A regular file from this size on is read in blocks by `open`, not held.
  static constexpr std::uint64_t HOLD_LIMIT = std::uint64_t{8} << 20;
  // The first bytes of a file that is not held (for telling its kind).
  static constexpr std::size_t HEAD = std::size_t{64} << 10;

  FileText() = default;
  FileText(FileText&& other) noexcept { *this = std::move(other); }
  FileText& operator=(FileText&& other) noexcept;
  FileText(const FileText&) = delete;
  FileText& operator=(const FileText&) = delete;
  ~FileText() { clear(); }

  // The bytes when held; empty for a file read in blocks.
  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  bool held() const { return fd_ < 0; }
  // Its first bytes: all of a held text, the first HEAD bytes of a file read in blocks.
  std::string_view head() const { return held() ? view_ : std::string_view(head_); }
  std::uint64_t size() const { return held() ? view_.size() : size_; }
  void assign(std::string text);
  // Reads a file whole: a regular file at the size it has (false when it changes
  // while it is read), anything else up to STREAM_LIMIT bytes.  A pipe without a
  // writer reads as empty.  False with the reason when it cannot be read.
  bool load(const std::string& path, std::string& reason);
  // As load, but a regular file of at least `hold_limit` bytes is only opened,
  // to be read with read_block.
  bool open(const std::string& path, std::string& reason, std::uint64_t hold_limit = HOLD_LIMIT);
  // Reads the whole of a file that is open into memory.
  bool hold(std::string& reason);
  // Bytes of a file that is open, from byte `at`: the count, 0 at its end, -1
  // with the reason when it cannot be read or changed since it was opened.
  long read_block(char* to, std::size_t size, std::uint64_t at, std::string& reason);
  // Bytes [at, at + size) of the text (fewer at its end); false when a file
  // read in blocks changed since.
  bool bytes(std::uint64_t at, std::size_t size, std::string& out) const;
  void clear();

 private:
  bool load_stream(int fd, std::string& reason);
  bool open_for_blocks(int& fd, const struct stat& state, std::string& reason);
  bool unchanged() const;
  std::unique_ptr<std::string> owned_;
  // The bytes of a regular file, in memory of their own (taken from the system
  // in one piece, with its pages made at once).
  struct Release {
    std::size_t size = 0;
    void operator()(char* p) const;
  };
  std::unique_ptr<char, Release> bytes_{nullptr, Release{}};
  std::string_view view_;
  // A file read in blocks.
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::int64_t changed_[3] = {0, 0, 0};  // its size and time of change when opened
  std::string head_;
};

// A piece of one line of a text.
struct LinePiece {
  bool found = false;       // the text has the line
  std::size_t length = 0;   // of the whole line, without its line end
  std::size_t from = 0;     // where the piece starts in the line
  std::string text;
};

struct SourceFile {
  std::string path;  // as named on the command line, or found from a TOR file
  FileKind kind = FileKind::Tor;
  FileText text;  // the whole file (a mesh file's bytes are let go once it is read)
  bool readable = false;  // opened and read without a syntax error
  std::uint32_t objects = 0;
  std::vector<LineMark> marks;  // known line starts of a file read in blocks

  // Up to `most` bytes of line k (from 1), without its line end, from byte
  // `from` of it (earlier when the line is shorter).
  LinePiece line(std::uint32_t k, std::size_t from = 0, std::size_t most = std::string::npos) const;
  // An object's text, read again.
  std::string text_of(std::uint64_t begin, std::uint64_t end) const;
};

enum class Kind : std::uint8_t {
  TabulatedMesh,
  StraightWire,
  CurvedWire,
  CoorSys,
  GraspAngles,
  Cluster,
  VoltageGenerator,
  FrequencyRange,
  Mom,
  SphericalCut,
  Other,
};
std::string_view kind_type(Kind kind);  // the TOR type keyword of a kind
Kind kind_of_type(std::string_view type);  // Other for a type the model does not know
bool is_scatterer(Kind kind);
bool is_coordinate_system(Kind kind);

// A name kept in the model's NamePool: one pointer (where a std::string takes 32
// bytes and a std::string_view 16) to its length and its bytes, which stay in
// place as long as the model lives.  It reads as a std::string_view.
class Name {
 public:
  Name() = default;
  std::string_view view() const {
    const auto first = static_cast<unsigned char>(at_[0]);
    if (first < LONG) return {at_ + 1, first};
    std::size_t size = 0;
    std::memcpy(&size, at_ + 1, sizeof size);
    return {at_ + 1 + sizeof size, size};
  }
  operator std::string_view() const { return view(); }
  bool empty() const { return at_[0] == 0; }
  std::size_t size() const { return view().size(); }
  friend bool operator==(Name a, Name b) { return a.at_ == b.at_ || a.view() == b.view(); }
  friend bool operator==(Name a, std::string_view b) { return a.view() == b; }

 private:
  friend class NamePool;
  // The first byte is the length when it is below LONG; else a std::size_t follows it.
  static constexpr unsigned char LONG = 255;
  explicit Name(const char* at) : at_(at) {}
  const char* at_ = "";
};

// The bytes of names, in chunks that never move.
class NamePool {
 public:
  NamePool() = default;
  explicit NamePool(std::size_t chunk) : chunk_(chunk) {}
  Name add(std::string_view text);
  // Takes the chunks of another pool: its names stay where they are.
  void take(NamePool&& other) {
    for (auto& chunk : other.chunks_) chunks_.push_back(std::move(chunk));
    other.chunks_.clear();
    other.free_ = nullptr;
    other.left_ = 0;
  }

 private:
  static constexpr std::size_t CHUNK = std::size_t{64} << 10;
  std::size_t chunk_ = CHUNK;
  std::vector<std::unique_ptr<char[]>> chunks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

struct Ref {
  Name name;
  std::uint32_t line = 0;
  std::int32_t target = -1;  // the object it names, -1 when none
};

// An object of a file (Model::coor_sys_line gives the line of its coor_sys
// member).
struct Object {
  Name name;
  std::uint32_t file = 0;
  std::uint32_t header_line = 0, close_line = 0;
  std::int32_t frame = -1;          // the coordinate system it is placed in; -1: global
  // Its entry in the list of its kind; for the kind Other its type among the
  // types the model does not know (Model::type_of gives an object's type).
  std::uint32_t item = 0;

  // Its text in the file, the header line to the ")" line: bytes [begin, end).
  std::uint64_t begin() const { return begin_low_ | std::uint64_t{begin_high_} << 32; }
  std::uint64_t end() const { return end_low_ | std::uint64_t{end_high_} << 32; }
  // Places in a file of up to 1 TiB (Model::add_file reads no larger one).
  void set_text(std::uint64_t begin, std::uint64_t end) {
    begin_low_ = static_cast<std::uint32_t>(begin);
    begin_high_ = static_cast<std::uint8_t>(begin >> 32);
    end_low_ = static_cast<std::uint32_t>(end);
    end_high_ = static_cast<std::uint8_t>(end >> 32);
  }
  std::string text(const std::vector<SourceFile>& files) const { return files[file].text_of(begin(), end()); }

 private:
  friend class Model;
  // The places in 40 bits each and the line of the coor_sys member after the
  // header line (plus one; 0: none, FAR: in Model::far_coor_sys_lines_), so
  // that an object takes 40 bytes.
  static constexpr std::uint8_t FAR = 255;
  std::uint32_t begin_low_ = 0, end_low_ = 0;
  std::uint8_t begin_high_ = 0, end_high_ = 0;
  std::uint8_t coor_sys_ = 0;

 public:
  Kind kind = Kind::Other;
};

// A coordinate system: defined by an object, or only named by references.
struct Frame {
  Name name;
  std::int32_t object = -1;  // -1: no file defines it (taken as the global frame)
  float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // as the rotation helpers store it
  float origin[3] = {0, 0, 0};               // metres, in its base
  std::int32_t base = -1;
  Ref base_ref;
  std::uint32_t uses = 0;    // references to it
  std::int32_t named = -1;   // the object of its name (after finish), which may be no coordinate system
  bool identity = true;      // no rotation and no shift: placing in it changes nothing
};

// A wire's point as read; Model::placed gives it placed in the global frame,
// Model::radius the wire's radius there.
struct WirePoint {
  float local[3] = {0, 0, 0};   // metres, in the wire's coordinate system
};

struct Wire {
  std::uint32_t object = 0;  // its kind tells a curved_wire
  std::uint32_t first = 0, count = 0;  // Model::wire_points[first, first + count)
  float radius = -1;  // a piecewise_straight_wire's (metres; -1 when not given)
};

// A feed point is wanted only where it is placed: it is read in metres in its
// generator's coordinate system and placed where it stands by finish.
struct FeedPoint {
  float placed[3] = {0, 0, 0};  // metres, global (after finish)
};

struct VoltageGenerator {
  std::uint32_t object = 0;
  std::uint32_t first = 0, count = 0;  // Model::feeds
};

// A mesh file as read, with the connections of its nodes and patches.
struct MeshFile {
  std::uint32_t file = 0;  // its SourceFile (for the lines of findings)
  bool ok = false;
  Mesh mesh;
  std::vector<std::uint32_t> patch_index;  // node index of each patch node number, NONE when missing
  std::vector<int> component;              // per patch: the plate it belongs to
  int components = 0;
  double size = 0;  // diagonal of its box
  std::vector<std::uint32_t> users;  // the tabulated_mesh objects that refer to it (or none)
};

// One placement of a mesh file: by a tabulated_mesh object or as a file of its own.
struct MeshUse {
  std::int32_t object = -1;  // -1: a mesh file named on the command line
  std::int32_t mesh = -1;    // MeshFile; -1 when it could not be read
  std::string file_name;     // as the object names it
  std::uint32_t file_line = 0;
  std::uint32_t placed_first = 0;  // Model::mesh_points[placed_first + node index]
};

struct Cluster {
  std::uint32_t object = 0;
  std::vector<Ref> members;
};

struct FrequencyRange {
  std::uint32_t object = 0;
  float start = 0, end = 0;  // as written, in its unit
  std::string unit;
  double start_ghz = 0, end_ghz = 0;
  int count = 0;
};

struct Mom {
  std::uint32_t object = 0;
  Ref frequency, scatterer;
};

struct SphericalCut {
  std::uint32_t object = 0;
  Ref frequency, coor_sys;
  float theta[2] = {0, 0}, phi[2] = {0, 0};
  int theta_points = 0, phi_points = 0;
  std::string polarization, file_name;
};

// Reads a file's bytes; false with a reason (strerror) when it cannot.
using FileReader = std::function<bool(const std::string& path, FileText& text, std::string& reason)>;
// Reads with FileText::open: files from `hold_limit` bytes on are read in blocks.
FileReader file_system_reader(std::uint64_t hold_limit = FileText::HOLD_LIMIT);

class Model {
 public:
  explicit Model(FileReader reader = file_system_reader()) : reader_(std::move(reader)) {}
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Reads a TOR file, or a mesh file (one whose first line is "[version]"), named
  // on the command line.  False when it cannot be read or holds a syntax error (a
  // finding says why; after a syntax error the objects that follow are read).
  bool add_file(const std::string& path);
  // Resolves references and coordinate systems and places the geometry; call once
  // after the last add_file.
  void finish();

  std::vector<SourceFile> files;
  std::vector<Object> objects;
  // The first object of a name, -1 when none (after finish).
  std::int32_t find_object(std::string_view name) const;
  std::vector<Finding> findings;                            // met while reading

  std::vector<Frame> frames;
  std::unordered_map<std::string_view, std::uint32_t> frame_by_name;  // views of the frames' names
  std::vector<Wire> wires;
  std::vector<WirePoint> wire_points;
  // The radius of each point of a curved_wire (metres; -1 when not given), at
  // the point's index: as far as the last such point, none in a model without
  // them.
  std::vector<float> point_radii;
  // Of the wires' points placed (after finish): their box, and the largest
  // size of any of their coordinates.
  Box wire_box;
  double wire_magnitude = 0;
  std::vector<VoltageGenerator> generators;
  std::vector<FeedPoint> feeds;
  std::vector<MeshFile> meshes;
  std::vector<MeshUse> mesh_uses;
  std::vector<float> mesh_points;  // x, y, z of every placed mesh node
  std::vector<Cluster> clusters;
  std::vector<FrequencyRange> frequency_ranges;
  std::vector<Mom> moms;
  std::vector<SphericalCut> cuts;
  std::vector<std::uint32_t> duplicates;  // objects whose name an earlier object has

  // References to coordinate systems: the coor_sys members that place objects
  // are kept in the objects themselves (Object::frame, Model::coor_sys_line);
  // coor_sys_refs holds the others (a spherical_cut's, those in objects of other
  // types under members named so or base, and after finish the bases of the
  // coordinate systems).  coor_sys_uses gives them all.
  struct CoorSysRef {
    std::uint32_t object;
    std::uint32_t frame;
    std::uint32_t line;
  };
  std::vector<CoorSysRef> coor_sys_refs;
  // Every reference to a coordinate system (after finish), in the order of the
  // objects, those of the bases last.
  template <typename Take>
  void coor_sys_uses(Take take) const {
    std::size_t k = 0;
    for (std::uint32_t i = 0; i < objects.size(); ++i) {
      for (; k < read_coor_sys_refs_ && coor_sys_refs[k].object < i; ++k) take(coor_sys_refs[k]);
      const Object& o = objects[i];
      if (o.frame >= 0) take(CoorSysRef{i, static_cast<std::uint32_t>(o.frame), coor_sys_line(i)});
    }
    for (; k < coor_sys_refs.size(); ++k) take(coor_sys_refs[k]);
  }
  // The other references of objects of other types.
  struct OtherRef {
    std::uint32_t object;
    Ref ref;
  };
  std::vector<OtherRef> other_refs;

  // How a TOR file that is not held is read, block by block.
  BlockLimits block_limits;
  // How a TOR file that is not held is read in pieces on threads of their own,
  // each piece into a model of its own, merged in the order of the file.  The
  // model is the one a reading from start to end makes: where any piece is not
  // read clean (no finding, no object left open at its end, nothing the merge
  // does not take), the file is read again from its start, on this thread.
  struct PieceLimits {
    bool on = true;
    std::uint64_t piece = std::uint64_t{256} << 10;  // bytes a piece has about
    unsigned threads = 0;                          // 0: as the machine has, at most 8
  };
  PieceLimits piece_limits;
  std::uint32_t files_read_in_pieces = 0;  // the files that took that way
  struct Piece;  // a piece as it is read (pieces.cpp)

  // A file could not be read at all (the checks need every file).
  bool read_failed() const { return read_failed_; }

  void add_finding(Severity severity, Check check, Subject subject, std::uint32_t file, std::uint32_t line,
                   std::string message, std::uint32_t column = 0);

  // A placed point of a mesh use.
  V3 mesh_point(const MeshUse& use, std::uint32_t node) const {
    const float* p = &mesh_points[3 * (use.placed_first + node)];
    return widen(p[0], p[1], p[2]);
  }
  // Places a point given in metres in a frame (-1: global); `out` may be `local`.
  void place(std::int32_t frame, const float local[3], float out[3]) const;
  // The radius of a wire at its point k (metres; -1 when not given): a
  // curved_wire's at each point, a piecewise_straight_wire's one for all.
  float radius(const Wire& w, std::uint32_t k) const {
    if (point_radii.empty() || objects[w.object].kind != Kind::CurvedWire) return w.radius;
    return point_radii[w.first + k];
  }
  // Point k of a wire placed in the global frame (metres): placed again at each
  // call, the same each time, so that the model keeps only the points as read
  // (unless keep_placed).
  std::array<float, 3> placed(const Wire& w, std::uint32_t k) const {
    if (!placed_points_.empty()) return placed_points_[w.first + k];
    std::array<float, 3> out;
    place(objects[w.object].frame, wire_points[w.first + k].local, out.data());
    return out;
  }
  // Whether finish keeps every wire point placed as well, for the views, which
  // read each point many times.
  bool keep_placed = false;

  // The lines of the items a wire or a voltage generator took (its points,
  // its feeds), in their order: read again from the object's text where a
  // finding or a view needs them, as the model does not keep them.  Fewer
  // (none) when the file cannot be read again.
  std::vector<std::uint32_t> item_lines(std::uint32_t object) const;
  // The line of one of them; 0 when it cannot be read again.
  std::uint32_t item_line(std::uint32_t object, std::uint32_t k) const {
    const std::vector<std::uint32_t> lines = item_lines(object);
    return k < lines.size() ? lines[k] : 0;
  }

  // The line of an object's coor_sys member; 0 when it has none.
  std::uint32_t coor_sys_line(std::uint32_t object) const;

  // The TOR type keyword of a kind, and of an object.
  static std::string_view type_of(Kind kind);
  std::string_view type_of(const Object& o) const {
    return o.kind == Kind::Other ? std::string_view(types_[o.item]) : type_of(o.kind);
  }
  // Keeps a name in the model's pool: the names of objects and references.
  Name keep(std::string_view name) { return names_pool_.add(name); }

  struct Reading;  // the object being read (members.h)

 private:
  // Each kind of object: the function that takes a complete object of it into
  // the model, and the one that takes the items of its sequences as they are read
  // (kinds.cpp).
  struct KindRule {
    std::string_view type;
    Kind kind;
    void (Model::*object)(Reading&);
    void (Model::*item)(Reading&, const Value& sequence, const Value& item);  // null: the items wait for the object
    std::vector<std::string_view> members;  // the members an object of the kind has (none for Other)
  };
  static const KindRule& rule_of(Kind kind);
  void add_tabulated_mesh(Reading& r);
  void add_wire(Reading& r);
  void add_wire_point(Reading& r, const Value& sequence, const Value& item);
  void add_coordinate_system(Reading& r);
  void add_cluster(Reading& r);
  void add_cluster_member(Reading& r, const Value& sequence, const Value& item);
  void add_generator(Reading& r);
  void add_feed(Reading& r, const Value& sequence, const Value& item);
  void add_frequency_range(Reading& r);
  void add_mom(Reading& r);
  void add_cut(Reading& r);
  void add_other(Reading& r);
  void add_other_item(Reading& r, const Value& sequence, const Value& item);
  void use_coor_sys(Reading& r, std::string_view member, bool required);

  void reserve_for(std::uint64_t size);
  // Reading in pieces (pieces.cpp).
  bool read_in_pieces(std::uint32_t file);
  bool read_piece(FileText& text, Piece& piece, BlockLimits limits);
  void take_piece(Model& piece, std::uint32_t file);
  void add_object(std::uint32_t file, const TorObject& tor);
  void add_item(std::uint32_t file, const TorObject& tor, const Value& sequence, const Value& item);
  void check_name(std::uint32_t index);
  void check_type_and_members(std::uint32_t index, const TorObject& tor);
  void drop_failed_items();
  // The steps of finish.
  void load_named_meshes();
  void index_names();
  void resolve_references();
  void resolve_frames();
  void place_points();
  void start_items(std::uint32_t file, const TorObject& tor);
  void add_ref(std::uint32_t object, const Value& v, bool coor_sys);
  std::uint32_t intern(std::string_view type);
  std::uint32_t frame_of(std::string_view name);
  std::int32_t load_mesh(const std::string& path, std::uint32_t from_file, std::uint32_t from_line, Subject from);
  std::uint32_t frame_named(std::string_view name);
  std::uint32_t frame_named(Name name);  // a name already kept
  std::string resolve_path(const std::string& name, std::uint32_t from_file) const;

  FileReader reader_;
  bool read_failed_ = false;
  std::vector<std::array<float, 3>> placed_points_;  // with keep_placed
  std::vector<std::uint32_t>* item_lines_ = nullptr;  // where a reading again puts the lines of items
  void set_coor_sys_line(std::uint32_t object, std::uint32_t line);
  // The lines of coor_sys members far after their objects' header lines, in the
  // order of the objects.
  struct FarLine {
    std::uint32_t object, line;
  };
  std::vector<FarLine> far_coor_sys_lines_;
  NamePool names_pool_;
  std::deque<std::string> types_;  // the types of objects of the kind Other
  // The first object of each name (NONE in a free slot): open addressing over
  // hashes of the names.
  std::vector<std::uint32_t> names_;
  // The slot a name's search starts at (the hash scaled to the table), and the next.
  std::size_t name_slot(std::string_view name) const {
    const auto hash = static_cast<std::uint32_t>(std::hash<std::string_view>()(name));
    return static_cast<std::size_t>((std::uint64_t{hash} * names_.size()) >> 32);
  }
  std::size_t next_name_slot(std::size_t k) const { return k + 1 < names_.size() ? k + 1 : 0; }
  std::size_t read_coor_sys_refs_ = 0;  // coor_sys_refs before the bases
  // What the items of the object being read have given.
  struct Items {
    std::uint32_t file = NONE, header_line = 0;
    Kind kind = Kind::Other;
    const KindRule* rule = nullptr;  // of its kind
    std::uint32_t first_point = 0, first_feed = 0;
    std::size_t first_finding = 0, first_coor_sys_ref = 0, first_other_ref = 0, first_frame = 0;
    std::vector<Ref> members;
    bool unitless = false;
  };
  Items items_;
  std::string_view last_frame_name_;  // a frame's name
  std::uint32_t last_frame_ = 0;
  bool last_frame_valid_ = false;
  std::unordered_map<std::string, std::int32_t> mesh_by_path_;
  struct PendingMesh {
    std::uint32_t use;
    std::string path;
    std::uint32_t file, line;
  };
  std::vector<PendingMesh> pending_meshes_;
};


// The lines of the items of one object at a time (Model::item_lines), read
// again only when another object's are asked for: the findings about one wire
// or one generator read its text once.
class ItemLines {
 public:
  const std::vector<std::uint32_t>& of(const Model& model, std::uint32_t object) {
    if (object != object_) {
      lines_ = model.item_lines(object);
      object_ = object;
    }
    return lines_;
  }
  // Item k's line; 0 when it cannot be read again.
  std::uint32_t line(const Model& model, std::uint32_t object, std::uint32_t k) {
    const std::vector<std::uint32_t>& lines = of(model, object);
    return k < lines.size() ? lines[k] : 0;
  }

 private:
  std::uint32_t object_ = static_cast<std::uint32_t>(-1);
  std::vector<std::uint32_t> lines_;
};

// Lengths: the factor to metres of a unit word (m, cm, mm, in, ft), 0 when none.
float length_factor(std::string_view unit);
// Frequencies: the factor to GHz of a unit word in any case (Hz, kHz, MHz, GHz,
// THz), 0 when none.
double ghz_factor(std::string_view unit);

}  // namespace model
