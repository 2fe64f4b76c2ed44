// A large TOR file read in pieces on threads: the model is, field for field,
// the one a reading from start to end gives (for clean files, which take that
// way, and for faulty ones, which are read again from their start).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "checks.h"
#include "model.h"
#include "report.h"
#include "run.h"

namespace {

namespace fs = std::filesystem;

std::string bits(float f) {
  std::uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return std::to_string(u);
}

std::string bits(const float* f, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += bits(f[i]) + ",";
  return s;
}

std::string ref_of(const model::Ref& r) {
  return "[" + std::string(r.name) + " " + std::to_string(r.line) + " " + std::to_string(r.target) + "]";
}

// Everything a model holds, a line per record.
std::string dump(const model::Model& m) {
  std::ostringstream s;
  for (const model::SourceFile& f : m.files)
    s << "file " << f.path << " " << static_cast<int>(f.kind) << " " << f.readable << " " << f.objects << "\n";
  for (std::uint32_t i = 0; i < m.objects.size(); ++i) {
    const model::Object& o = m.objects[i];
    s << "object " << std::string(o.name) << " " << static_cast<int>(o.kind) << " " << m.type_of(o) << " " << o.file
      << " " << o.header_line << " " << o.close_line << " " << m.coor_sys_line(i) << " " << o.begin() << " "
      << o.end() << " " << o.frame << " " << o.item << "\n";
  }
  for (const model::Finding& f : m.findings)
    s << "finding " << static_cast<int>(f.severity) << " " << static_cast<int>(f.check) << " "
      << static_cast<int>(f.subject.what) << " " << f.subject.object << " " << f.subject.mesh << " " << f.subject.item
      << " " << f.file << " " << f.line << " " << f.column << " " << f.message << "\n";
  for (const model::Frame& f : m.frames)
    s << "frame " << std::string(f.name) << " " << f.object << " " << bits(f.R, 9) << " " << bits(f.origin, 3) << " "
      << f.base << " " << ref_of(f.base_ref) << " " << f.uses << " " << f.named << " " << f.identity << " "
      << m.frame_by_name.at(f.name) << "\n";
  s << "frame names " << m.frame_by_name.size() << "\n";
  // The lines of the points and feeds, which the model reads again from the
  // objects' texts (where the objects' places, above, say the text stands):
  // those of every generator, of every wire of more than two points and of
  // every 53rd other one.
  for (std::size_t i = 0; i < m.wires.size(); ++i) {
    const model::Wire& w = m.wires[i];
    s << "wire " << w.object << " " << w.first << " " << w.count << " " << bits(w.radius) << "\n";
    if (w.count <= 2 && i % 53 != 0) {
      for (std::uint32_t k = 0; k < w.count; ++k)
        s << "point " << bits(m.wire_points[w.first + k].local, 3) << " " << bits(m.placed(w, k).data(), 3) << " "
          << bits(m.radius(w, k)) << "\n";
      continue;
    }
    const std::vector<std::uint32_t> lines = m.item_lines(w.object);
    for (std::uint32_t k = 0; k < w.count; ++k) {
      const model::WirePoint& p = m.wire_points[w.first + k];
      s << "point " << bits(p.local, 3) << " " << bits(m.placed(w, k).data(), 3) << " " << bits(m.radius(w, k)) << " "
        << (k < lines.size() ? std::to_string(lines[k]) : "none") << "\n";
    }
    if (lines.size() != w.count) s << "lines " << lines.size() << "\n";
  }
  s << "points " << m.wire_points.size() << " " << m.point_radii.size() << "\n";
  for (const model::VoltageGenerator& g : m.generators) {
    s << "generator " << g.object << " " << g.first << " " << g.count << "\n";
    const std::vector<std::uint32_t> lines = m.item_lines(g.object);
    for (std::uint32_t k = 0; k < g.count; ++k)
      s << "feed " << bits(m.feeds[g.first + k].placed, 3) << " "
        << (k < lines.size() ? std::to_string(lines[k]) : "none") << "\n";
    if (lines.size() != g.count) s << "lines " << lines.size() << "\n";
  }
  s << "feeds " << m.feeds.size() << "\n";
  for (const model::MeshFile& f : m.meshes) s << "mesh " << f.file << " " << f.ok << " " << f.components << "\n";
  for (const model::MeshUse& u : m.mesh_uses)
    s << "mesh use " << u.object << " " << u.mesh << " " << u.file_name << " " << u.file_line << " "
      << u.placed_first << " " << m.files[static_cast<std::size_t>(u.mesh >= 0 ? m.meshes[static_cast<std::size_t>(u.mesh)].file : 0)].path << "\n";
  s << "mesh points " << bits(m.mesh_points.data(), static_cast<int>(m.mesh_points.size())) << "\n";
  for (const model::Cluster& c : m.clusters) {
    s << "cluster " << c.object;
    for (const model::Ref& r : c.members) s << " " << ref_of(r);
    s << "\n";
  }
  for (const model::FrequencyRange& r : m.frequency_ranges)
    s << "range " << r.object << " " << bits(r.start) << " " << bits(r.end) << " " << r.unit << " " << r.start_ghz
      << " " << r.end_ghz << " " << r.count << "\n";
  for (const model::Mom& x : m.moms) s << "mom " << x.object << " " << ref_of(x.frequency) << ref_of(x.scatterer) << "\n";
  for (const model::SphericalCut& c : m.cuts)
    s << "cut " << c.object << " " << ref_of(c.frequency) << ref_of(c.coor_sys) << bits(c.theta, 2) << bits(c.phi, 2)
      << " " << c.theta_points << " " << c.phi_points << " " << c.polarization << " " << c.file_name << "\n";
  for (std::uint32_t d : m.duplicates) s << "duplicate " << d << "\n";
  for (const model::Model::CoorSysRef& r : m.coor_sys_refs)
    s << "coor_sys ref " << r.object << " " << r.frame << " " << r.line << "\n";
  m.coor_sys_uses([&](const model::Model::CoorSysRef& r) { s << "use " << r.object << " " << r.frame << "\n"; });
  for (const model::Model::OtherRef& r : m.other_refs) s << "other ref " << r.object << " " << ref_of(r.ref) << "\n";
  // What tmomview prints of it.
  s << model::summary_text(m, model::ReportOptions{});
  std::vector<model::Finding> all = m.findings;
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, model::CheckOptions{});
    all.insert(all.end(), checks.begin(), checks.end());
  }
  model::sort_findings(all);
  for (const model::Finding& f : all) s << model::finding_text(m, f);
  for (const model::Object& o : m.objects) s << o.text(m.files);
  return s.str();
}

// The marks of a file read in blocks are line starts, each with its line.
void expect_true_marks(const model::Model& m) {
  for (const model::SourceFile& f : m.files) {
    if (f.kind != model::FileKind::Tor || f.marks.empty()) continue;
    const std::string text = read_file(f.path);
    std::uint64_t at = 0;
    std::uint32_t line = 1;
    for (const model::LineMark& mark : f.marks) {
      ASSERT_GE(mark.offset, at) << f.path;
      for (; at < mark.offset; ++at) line += text[at] == '\n' ? 1 : 0;
      EXPECT_EQ(mark.line, line) << f.path << " at " << mark.offset;
      EXPECT_TRUE(mark.offset == 0 || text[mark.offset - 1] == '\n') << f.path << " at " << mark.offset;
    }
  }
}

struct Reading {
  std::string account;
  std::uint32_t in_pieces = 0;
  std::vector<std::string> lines;  // some lines of each file, as a finding would show them
};

// The files read in blocks, in pieces of about `piece` bytes on threads, or
// (piece 0) from start to end.
Reading read_files(const std::vector<std::string>& paths, std::uint64_t piece) {
  model::Model m(model::file_system_reader(1));
  m.block_limits = model::BlockLimits{512, 1024};
  m.piece_limits.on = piece > 0;
  m.piece_limits.piece = piece;
  m.piece_limits.threads = 4;
  for (const std::string& p : paths) m.add_file(p);
  m.finish();
  if (piece > 0) expect_true_marks(m);
  Reading r{dump(m), m.files_read_in_pieces, {}};
  for (const model::SourceFile& f : m.files)
    for (std::uint32_t k = 1; k < 4000; k += 37) r.lines.push_back(f.line(k, 2, 50).text);
  return r;
}

// Reads the file both ways: the same model; `in_pieces` tells whether the
// pieces were taken (a clean file) or not (a file read again from its start).
void expect_same(const std::string& path, std::uint64_t piece, bool in_pieces, const std::string& what) {
  const Reading whole = read_files({path}, 0);
  const Reading pieces = read_files({path}, piece);
  EXPECT_EQ(pieces.in_pieces, in_pieces ? 1u : 0u) << what;
  EXPECT_TRUE(pieces.account == whole.account) << what;
  if (pieces.account != whole.account) {
    std::istringstream a(whole.account), b(pieces.account);
    std::string la, lb;
    for (int n = 0; std::getline(a, la) && std::getline(b, lb); ++n)
      if (la != lb) {
        ADD_FAILURE() << what << ": first difference\n  " << la << "\n  " << lb;
        break;
      }
  }
  EXPECT_EQ(pieces.lines, whole.lines) << what;
}

// A text as quenlot writes it for an array: its clusters, the coordinate
// systems of its elements, their wires, a voltage generator with feeds and the
// analysis objects.  Wires of the first `early` elements come before the
// coordinate systems they name.
std::string quenlot_like(int elements, int early = 0) {
  std::ostringstream s;
  s << "array                 scatterer_cluster\n(\n  scatterers      :\nsequence(";
  for (int e = 1; e <= elements; ++e) s << (e > 1 ? (e % 6 == 0 ? "\n," : ",") : "") << "ref(elem" << e << ")";
  s << "\n)\n)\n\n";
  auto wires = [&](int e) {
    for (int w = 1; w <= 3; ++w)
      s << "wire" << w << "_" << e << "  piecewise_straight_wire\n(\n  coor_sys         : ref(coor_sys_elem" << e
        << "),\n  nodes            : sequence(struct(x: 0.0" << w << "0 m, y: 0.0 m, z: 0.0 m), struct(x: 0.0" << w
        << "0 m, y: 0.0 m, z: 0." << e % 10 << " m)),\n  radius           : 0.001 m\n)\n \n";
  };
  for (int e = 1; e <= elements; ++e)
    s << "elem" << e << "  scatterer_cluster\n(\n  scatterers      :\nsequence(ref(wire1_" << e << "),ref(wire2_" << e
      << ")\n,ref(wire3_" << e << ")\n)\n)\n\n";
  for (int e = 1; e <= early; ++e) wires(e);
  s << "array_coor_sys   coor_sys\n(\n  origin          : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),\n)\n\n";
  for (int e = 1; e <= elements; ++e)
    s << "coor_sys_elem" << e << "  coor_sys_grasp_angles\n(\n  origin         :struct(x:  " << e * 0.5
      << "E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),\n  theta          :  " << (e % 7) * 2.5
      << ",\n  phi            :  " << (e % 12) * 30 << ",\n  psi            :  " << (e % 5) * 15
      << ",\n  base           : ref(array_coor_sys)\n)\n\n";
  for (int e = early + 1; e <= elements; ++e) wires(e);
  s << "vg_cycle1             voltage_generator\n(\n  generators      :sequence\n(\n";
  for (int e = 1; e <= elements; ++e)
    s << "    struct(x:  " << e * 0.5 << "E+00 m , y:  3.674078E-03 m , z:  4.953108E-02 m ,\n    amplitude:  "
      << "2.45922E-01 V, phase:   32.500),\n";
  s << "   ),\n  parameter_selection : s_parameters,\n  parameter_file   : array.s16p,\n"
       "  coor_sys         : ref(array_coor_sys)\n)\n\n";
  s << "frequencies  frequency_range\n(\n  frequency_range  : struct(start_frequency: 1.0 GHz, end_frequency: 2.0 GHz,"
       " number_of_frequencies: 3)\n)\n\n";
  s << "analysis  mom\n(\n  frequency        : ref(frequencies),\n  scatterer        : ref(array)\n)\n\n";
  s << "cut  spherical_cut\n(\n  coor_sys         : ref(array_coor_sys),\n  theta_range      : struct(start: -180.0,"
       " end: 180.0, np: 361),\n  phi_range        : struct(start: 0.0, end: 90.0, np: 3),\n  polarization     :"
       " linear,\n  file_name        : array.cut,\n  frequency        : ref(frequencies)\n)\n";
  return s.str();
}

// The places after a ")" line (that of an object, or of a sequence that ends a
// line of its own inside one).
std::vector<std::size_t> object_ends(const std::string& text) {
  std::vector<std::size_t> ends;
  for (std::size_t at = text.find("\n)\n"); at != std::string::npos; at = text.find("\n)\n", at + 1))
    ends.push_back(at + 3);
  return ends;
}

class PiecesRead : public ::testing::Test {
 protected:
  std::string file(const std::string& name, const std::string& text) const {
    dir_.write(name, text);
    return dir_.file(name);
  }
  TempDir dir_;
};

// A large generated text in many pieces, cut at many places (and with a
// margin of blocks that makes long values be read again).
TEST_F(PiecesRead, ALargeCleanTextGivesTheModelOfAReadingFromItsStart) {
  const std::string text = quenlot_like(3000, 40);
  ASSERT_GT(text.size(), std::size_t{2} << 20);
  const std::string path = file("large.tor", text);
  for (std::uint64_t piece : {std::uint64_t{7000}, std::uint64_t{64} << 10})
    expect_same(path, piece, true, "piece " + std::to_string(piece));
}

// Objects of many thousands of points and feeds, each a piece of its own that is
// merged block by block, between smaller ones.
TEST_F(PiecesRead, ObjectsOfManyPointsAndFeedsGiveTheModelOfAReadingFromItsStart) {
  std::ostringstream s;
  s << quenlot_like(20);
  s << "\nlong_wire  piecewise_straight_wire\n(\n  coor_sys : ref(coor_sys_elem3),\n  nodes : sequence(\n";
  for (int k = 0; k < 6000; ++k) s << "    struct(x: " << k << ".5 mm, y: " << k % 7 << " mm, z: 0 m),\n";
  s << "  ),\n  radius : 0.5 mm\n)\n\nvg_long  voltage_generator\n(\n  generators : sequence(\n";
  for (int k = 0; k < 6000; ++k)
    s << "    struct(x: " << k << ".5 mm, y: " << k % 7 << " mm, z: 0 m, amplitude: 1 V, phase: " << k % 360 << "),\n";
  s << "  ),\n  coor_sys : ref(coor_sys_elem5)\n)\n\n" << quenlot_like(20);
  const std::string path = file("long.tor", s.str());
  expect_same(path, 7000, true, "objects of many points and feeds");
}

// Faults placed at or near the places the text may be cut: each is read as a
// reading from the start reads it.
TEST_F(PiecesRead, FaultsNearCutsGiveTheModelOfAReadingFromItsStart) {
  const std::string clean = quenlot_like(200, 5);
  const std::vector<std::size_t> ends = object_ends(clean);
  ASSERT_GT(ends.size(), 100u);
  struct Fault {
    const char* what;
    std::string text;
    bool in_pieces;
  };
  const std::size_t cut = ends[ends.size() / 2];
  const std::size_t late = ends[ends.size() * 3 / 4];
  std::string unclosed = clean;
  unclosed.erase(cut - 2, 2);  // the ")" line of an object
  std::string open_value = clean;
  open_value.insert(cut - 3, "\n  extra  : struct(x: 1.0 m,\n");
  std::string syntax = clean;
  syntax.insert(cut, "broken  coor_sys\n(\n  origin : struct(x: 1.0 m y: )\n)\n\n");
  std::string after_close = clean;
  after_close.insert(cut - 1, " trailing");
  std::string header_in_value = clean;  // a member at column 1 after a ")" line, inside an object
  const std::size_t vg = header_in_value.find("   ),\n  parameter_selection");
  header_in_value.replace(vg, 6, ")\n \nparameter_selection");
  std::string duplicates = clean;
  duplicates.insert(late, "elem1  scatterer_cluster\n(\n  scatterers      :\nsequence(ref(wire1_1))\n)\n\n");
  duplicates.insert(ends[3], "coor_sys_elem7  coor_sys\n(\n  origin : struct(x: 9.0 m, y: 0.0 m, z: 0.0 m)\n)\n\n");
  std::string other = clean;
  other.insert(late, "extra  gaussian_beam\n(\n  coor_sys : ref(coor_sys_elem9),\n  taper : -12.0\n)\n\n");
  std::string names = clean;
  names.insert(late, "12345  coor_sys\n(\n)\n\n");
  std::string no_end = clean.substr(0, cut - 2);
  std::string crlf;
  for (char c : clean.substr(0, late)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf += clean.substr(late);
  std::string bom = "\xEF\xBB\xBF" + clean;
  std::string undefined = clean;  // a frame no file defines, named in several pieces
  for (std::size_t at = undefined.find("ref(coor_sys_elem1"); at != std::string::npos;
       at = undefined.find("ref(coor_sys_elem1", at + 1))
    undefined.replace(at, 18, "ref(nowhere_elem1");
  const std::string plate = "plate  tabulated_mesh\n(\n  coor_sys : ref(array_coor_sys),\n  file_name : plate.msh\n)\n\n";
  std::string mesh = clean;  // a mesh file that no folder holds
  mesh.insert(ends[3], plate);  // after the first element's cluster
  std::string curved = clean;  // radii of their own at the points, in two pieces
  const std::string curved_wire =
      "  curved_wire\n(\n  coor_sys : ref(array_coor_sys),\n  nodes : sequence(struct(x: 0.0 m, y: 0.0 m, z: 0.0 m, "
      "radius: 1.0 mm), struct(x: 0.0 m, y: 0.1 m, z: 0.0 m, radius: 2.0 mm), struct(x: 0.1 m, y: 0.1 m, z: 0.0 m, "
      "radius: 3.0 mm))\n)\n\n";
  curved.insert(late, "cw2" + curved_wire);
  curved.insert(ends[3], "cw1" + curved_wire);
  std::string mesh_then_error = syntax;
  mesh_then_error.insert(ends[3], plate);
  const Fault faults[] = {
      {"clean", clean, true},
      {"an object without its ')'", unclosed, false},
      {"a struct left open", open_value, false},
      {"a syntax error after a cut", syntax, false},
      {"text after an object's ')'", after_close, false},
      {"a member line that looks like a header after a ')' line", header_in_value, false},
      {"duplicate names and a frame defined twice, in different pieces", duplicates, true},
      {"a type the model does not know", other, false},
      {"a name of digits", names, false},
      {"the text ends inside an object", no_end, false},
      {"line ends with carriage returns", crlf, true},
      {"a byte order mark", bom, true},
      {"frames that no file defines", undefined, true},
      {"a tabulated_mesh", mesh, true},
      {"curved wires in two pieces", curved, true},
      {"a tabulated_mesh, then a syntax error", mesh_then_error, false},
  };
  for (const Fault& f : faults) {
    const std::string path = file("fault.tor", f.text);
    expect_same(path, 1500, f.in_pieces, f.what);
  }
}

// Random changes of a generated text: whatever they make of it, both ways read
// the same model.
TEST_F(PiecesRead, RandomChangesGiveTheModelOfAReadingFromItsStart) {
  const std::string clean = quenlot_like(60, 3);
  std::mt19937 random(20270103);
  const std::string bytes = "()\n,:\" x1\r\t";
  for (int round = 0; round < 60; ++round) {
    std::string text = clean;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = bytes[random() % bytes.size()]; break;
        case 1: text.erase(at, 1 + random() % 40); break;
        case 2: text.insert(at, text.substr(random() % text.size(), 1 + random() % 200)); break;
        default: text.insert(at, 1, bytes[random() % bytes.size()]); break;
      }
    }
    const std::string path = file("mutated.tor", text);
    const Reading whole = read_files({path}, 0);
    const Reading pieces = read_files({path}, 700);
    EXPECT_TRUE(whole.account == pieces.account) << "round " << round;
    EXPECT_EQ(whole.lines, pieces.lines) << "round " << round;
  }
}

// What the generators write for the examples, each file in small pieces, and
// all of them as one model.
TEST_F(PiecesRead, TheExamplesGiveTheModelOfAReadingFromTheirStart) {
  std::vector<std::string> paths;
  for (const char* prog : {"sundrel", "quenlot", "pelvaro", "brenvik", "altrosk"}) {
    const std::string folder = dir_.file(prog);
    fs::copy(source_dir() + "/examples/" + prog, folder, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string answers = entry.path().filename().string();
      if (answers.size() < 4 || answers.substr(answers.size() - 4) != ".ans") continue;
      TempDir run_dir;
      fs::copy(folder, run_dir.path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
      ASSERT_EQ(run_in(run_dir, prog, "1\n" + answers + "\n").status, 0) << prog << " " << answers;
      for (const auto& out : fs::directory_iterator(run_dir.path())) {
        const std::string name = out.path().filename().string();
        if (name.size() > 4 && (name.substr(name.size() - 4) == ".tor" || name.substr(name.size() - 4) == ".msh"))
          fs::copy(out.path(), folder + "/" + name, fs::copy_options::overwrite_existing);
      }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tor") paths.push_back(entry.path().string());
    }
  }
  ASSERT_GT(paths.size(), 10u);
  std::uint32_t in_pieces = 0;
  for (const std::string& p : paths) {
    const Reading whole = read_files({p}, 0);
    const Reading pieces = read_files({p}, 300);
    EXPECT_TRUE(whole.account == pieces.account) << p;
    in_pieces += pieces.in_pieces;
  }
  // The files cut at no place (a single object) are read from their start.
  EXPECT_GE(in_pieces, paths.size() / 2);
  EXPECT_TRUE(read_files(paths, 0).account == read_files(paths, 300).account);
}

}  // namespace
