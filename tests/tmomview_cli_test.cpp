// tmomview as a whole process: its command line, its summary, its exit status and
// its JSON document.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"

namespace {

// The tests run tmomview as a child process and compare its exit status, standard output and
// standard error with the expected text. Most of them go through view, which writes the same three
// input files into a fresh directory and starts the program there with the given arguments.
// JsonCheck parses the JSON output by recursive descent, so the test needs no JSON library. The
// interrupt test forks and signals the program itself, because it must act while the run is still
// going. Across the tests, status 0 is a run without errors, 1 a run with errors and 2 a wrong
// command line.
const std::string TRY = "Try 'tmomview --help' for more information.\n";

// One rectangular patch with corners at x ±0.5 and y ±0.29999998. The area is 1 × 0.59999996,
// which the summary rounds to 0.6. The JSON test expects 0.599999964, the digits that come out
// when 0.29999998 is held as a 32-bit float.
const std::string PLATE_MESH =
    "[version]\nTICRA Mesh File, Version 1.0\n[title]\n MoM Mesh Ground Plane instead of each Array Element\n"
    "[region] 0\n 1.0  1.0  0.\n[node] 1\n  5.0000000E-01  2.9999998E-01  0.0000000E+00\n"
    "[node] 2\n -5.0000000E-01  2.9999998E-01  0.0000000E+00\n[node] 3\n -5.0000000E-01 -2.9999998E-01  0.0000000E+00\n"
    "[node] 4\n  5.0000000E-01 -2.9999998E-01  0.0000000E+00\n[patch]   1\n 4    0   0  0.0000  0.0000\n     1     2     3     4\n";

std::string dipole(const std::string& z_feed) {
  return "ground  tabulated_mesh\n(\n  coor_sys         : ref(dipole_cs)\n  file_name        : plate.msh\n)\n"
         "dipole_x  piecewise_straight_wire\n(\n  coor_sys         : ref(dipole_cs),\n  nodes            : sequence\n    (\n"
         "     struct(x: -2.500000E-01 m , y:  0.000000E+00 m , z:  2.500000E-01 m ),\n"
         "     struct(x: -2.500000E-02 m , y:  0.000000E+00 m , z:  2.500000E-01 m ),\n"
         "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  " + z_feed + " m ),\n"
         "     struct(x:  2.500000E-02 m , y:  0.000000E+00 m , z:  2.500000E-01 m ),\n"
         "     struct(x:  2.500000E-01 m , y:  0.000000E+00 m , z:  2.500000E-01 m ),\n    ),\n"
         "  radius           :  1.000000E-03 m \n)\n";
}

// a.tor names plate.msh in its file_name, so the mesh has to lie beside it even though no test
// passes it as an argument. bad.tor lacks the ':' after nodes and matters only to the test that
// names it.
RunResult view(const std::vector<std::string>& args, const std::string& feed = "2.500000E-01") {
  TempDir dir;
  dir.write("a.tor", dipole(feed));
  dir.write("plate.msh", PLATE_MESH);
  dir.write("bad.tor", "w  curved_wire\n(\n  nodes  sequence()\n)\n");
  return run_in(dir, "tmomview", "", args);
}

TEST(Tmomview, HelpAndVersion) {
  RunResult help = view({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: tmomview [OPTION]... FILE...\n", 0), 0u) << help.out;
  for (const char* option : {"--json", "--werror", "--min-segment-ratio R", "--gap LENGTH", "--frequency F"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  // Laid out as the generators' help: an Options section (the manual page's
  // OPTIONS), the option texts in one column, then the exit status.
  const std::size_t options = help.out.find("\n\nOptions:\n  --json                 print");
  const std::size_t help_option = help.out.find("\n  --help                 display this help and exit\n");
  const std::size_t exit_status = help.out.find("\n\nExit status: ");
  ASSERT_NE(options, std::string::npos) << help.out;
  EXPECT_LT(options, help_option);
  EXPECT_LT(help_option, exit_status);
  for (const std::string& line : lines_of(help.out)) EXPECT_LE(line.size(), 79u) << line;
  EXPECT_EQ(help.err, "");
  RunResult version = view({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tmomview ") + TMOM_VERSION + "\n");
}

TEST(Tmomview, UsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string first_line;
  };
  const std::vector<Case> cases = {
      {{"--frobnicate", "a.tor"}, "tmomview: unrecognized option '--frobnicate'"},
      {{"a.tor", "-x"}, "tmomview: unrecognized option '-x'"},
      {{}, "tmomview: missing file operand"},
      {{"a.tor", "--gap"}, "tmomview: option '--gap' requires an argument"},
      {{"--gap=wide", "a.tor"}, "tmomview: invalid argument 'wide' for '--gap'"},
      {{"--gap", "3 parsecs", "a.tor"}, "tmomview: invalid argument '3 parsecs' for '--gap'"},
      {{"--json=yes", "a.tor"}, "tmomview: option '--json' doesn't allow an argument"},
      {{"--min-segment-ratio", "0", "a.tor"}, "tmomview: invalid argument '0' for '--min-segment-ratio'"},
      {{"--frequency=-1", "a.tor"}, "tmomview: invalid argument '-1' for '--frequency'"},
      {{"--frequency", "3 parsecs", "a.tor"}, "tmomview: invalid argument '3 parsecs' for '--frequency'"},
      {{"--frequency=MHz", "a.tor"}, "tmomview: invalid argument 'MHz' for '--frequency'"},
      // The first of a usage error, --help and --version decides.
      {{"--bad", "--help"}, "tmomview: unrecognized option '--bad'"},
  };
  for (const Case& c : cases) {
    RunResult r = view(c.args);
    EXPECT_EQ(r.status, 2) << c.first_line;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.first_line + "\n" + TRY);
  }
  EXPECT_EQ(view({"--help", "--bad"}).status, 0);
}

// --frequency in GHz, or with a unit as --gap takes one.
TEST(Tmomview, AFrequencyWithItsUnit) {
  struct Case {
    const char* given;
    const char* line;
  };
  const Case cases[] = {
      {"3", "segment check at 3 GHz (--frequency)\n"},         {"3GHz", "segment check at 3 GHz (--frequency)\n"},
      {"300 MHz", "segment check at 0.3 GHz (--frequency)\n"}, {"2.5e9Hz", "segment check at 2.5 GHz (--frequency)\n"},
      {"1 ghz", "segment check at 1 GHz (--frequency)\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = view({"--frequency", c.given, "a.tor"});
    EXPECT_EQ(r.status, 0) << c.given;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.given << "\n" << r.out;
  }
}

TEST(Tmomview, TheSummaryOfAModel) {
  RunResult r = view({"a.tor"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The whole text is compared, so a change of wording or rounding shows up here. The segments
  // measure 0.225, 0.025, 0.025 and 0.225 m, 0.5 m in all. Segments 2 and 3 tie for the shortest,
  // and the first of them is named. The top of the bounding box, 0.25, comes from the wire, since
  // the mesh lies at z 0.
  EXPECT_EQ(r.out,
            "files: a.tor (2 objects), plate.msh (mesh)\n"
            "objects: 2\n"
            "        1 tabulated_mesh\n"
            "        1 piecewise_straight_wire\n"
            "meshes: 1\n"
            "  plate.msh: 4 nodes, 1 patch (1 of 4 nodes), area 0.6 m², box (-0.5, -0.3, 0) to (0.5, 0.3, 0) m\n"
            "    used by ground\n"
            "wires: 1 (1 piecewise_straight_wire), 5 points, 4 segments, length 0.5 m, shortest segment 0.025 m "
            "(dipole_x segment 2), radius 0.001 m\n"
            "voltage generators: 0\n"
            "analysis objects: 0\n"
            "bounding box: (-0.5, -0.3, 0) to (0.5, 0.3, 0.25) m\n"
            "coordinate systems: 1 used, 0 defined; used: dipole_cs\n"
            "  not defined in these files, taken as the global frame: dipole_cs\n"
            "0 errors, 0 warnings\n");
}

TEST(Tmomview, ExitStatusOfWarningsAndErrors) {
  // The feed 1 mm under the others: a segment of 25 mm is still 25 radii; the
  // ratio 30 makes two of them short.
  RunResult warn = view({"--min-segment-ratio=30", "a.tor"});
  EXPECT_EQ(warn.status, 0);
  // The limit is 30 × 0.001 = 0.03 m, which 0.025 m misses. The two neighbouring short segments
  // share one message, placed at the line of the node between them.
  EXPECT_NE(warn.out.find("a.tor:13: warning: piecewise_straight_wire 'dipole_x': segments 2 to 3 are 0.025 m long, shorter than 30 times the wire radius 0.001 m"),
            std::string::npos)
      << warn.out;
  EXPECT_NE(warn.out.find("\n0 errors, 1 warning\n"), std::string::npos);
  RunResult werror = view({"--werror", "--min-segment-ratio", "30", "a.tor"});
  // --werror changes the exit status and the note after the totals, but the warning is still
  // counted as a warning.
  EXPECT_EQ(werror.status, 1);
  EXPECT_NE(werror.out.find("\n0 errors, 1 warning (counted as errors)\n"), std::string::npos);
  // A segment of zero length is an error.
  RunResult error = view({"a.tor"}, "2.500000E-01 m ), struct(x: 0 m, y: 0 m, z: 0.25");
  // The feed text added a node at (0, 0, 0.25), the same point as the third node. The wire now has
  // six nodes, and segment 3 joins two equal ones.
  EXPECT_EQ(error.status, 1) << error.out;
  EXPECT_NE(error.out.find(": error: piecewise_straight_wire 'dipole_x': segment 3 (nodes 3 and 4) has zero length"),
            std::string::npos)
      << error.out;
}

// ---- Limits, placements, cut lines and folders ----

// A square plate of 4 nodes in z = 0 from (x0, -1) to (x1, 1) m.
std::string square_mesh(const std::string& x0, const std::string& x1) {
  return "[version]\nTICRA Mesh File, Version 1.0\n[title]\n t\n[region] 0\n 1.0  1.0  0.\n[node] 1\n  " + x1 +
         " 1.0 0.0\n[node] 2\n  " + x0 + " 1.0 0.0\n[node] 3\n  " + x0 + " -1.0 0.0\n[node] 4\n  " + x1 +
         " -1.0 0.0\n[patch]   1\n 4    0   0  0.0000  0.0000\n     1     2     3     4\n";
}

std::string mesh_object(const std::string& name, const std::string& file) {
  return name + "  tabulated_mesh\n(\n  coor_sys : ref(cs),\n  file_name : " + file + "\n)\n";
}

// A wire through points "x y z" (in metres) of the frame cs.
std::string wire_through(const std::string& name, const std::vector<std::string>& points, const std::string& radius) {
  std::string nodes;
  for (const std::string& p : points) {
    std::string x = p, y, z;
    y = x.substr(x.find(' ') + 1);
    x = x.substr(0, x.find(' '));
    z = y.substr(y.find(' ') + 1);
    y = y.substr(0, y.find(' '));
    nodes += (nodes.empty() ? "" : ", ") + ("struct(x: " + x + " m, y: " + y + " m, z: " + z + " m)");
  }
  return name + "  piecewise_straight_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence(" + nodes +
         "),\n  radius : " + radius + " m\n)\n";
}

// A straight wire between two points.
std::string wire(const std::string& name, const std::string& from, const std::string& to, const std::string& radius) {
  return wire_through(name, {from, to}, radius);
}

// Three sides of a square of side l, turning by a right angle at each inner node:
// every piece a chord of a curve.
std::string square_turns(const std::string& l) {
  return wire_through("w", {"0 0 0", l + " 0 0", l + " " + l + " 0", "0 " + l + " 0"}, "1e-6");
}

// A run of tmomview on files written into a new folder.
RunResult view_files(const std::vector<std::pair<std::string, std::string>>& files,
                     const std::vector<std::string>& args) {
  TempDir dir;
  for (const auto& [name, text] : files) {
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) std::filesystem::create_directories(dir.file(name.substr(0, slash)));
    dir.write(name, text);
  }
  return run_in(dir, "tmomview", "", args);
}

// Each threshold of the checks at its value, one step (a float's) past it and
// one short of it.  The chords of the tenth of the wavelength: at 0.3 GHz
// (the float 0.300000012) a tenth is 0.0999308153624 m, between the floats
// 0.0999308079 and 0.0999308154.
TEST(Tmomview, TheFindingsAtTheirThresholds) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    std::string finding;  // a part of the finding's line
    bool found;
  };
  const std::string SHORT = "shorter than 4 times the wire radius";
  const std::string LONG = "longer than a tenth of the wavelength";
  const std::string NEAR = "is within one wire radius of tabulated_mesh 'g'";
  const std::string GAP = "leave a gap of 0.5 m";
  auto plate_and_end = [](const std::string& z) {
    return std::vector<std::pair<std::string, std::string>>{
        {"a.tor", mesh_object("g", "g.msh") + wire("w", "0.3 0.3 " + z, "0.3 0.3 2", "0.25")},
        {"g.msh", square_mesh("-1.0", "1.0")}};
  };
  const std::vector<std::pair<std::string, std::string>> plates = {
      {"a.tor", mesh_object("a", "a.msh") + mesh_object("b", "b.msh")},
      {"a.msh", square_mesh("-1.0", "0.0")},
      {"b.msh", square_mesh("0.5", "1.5")}};
  const Case cases[] = {
      {"a segment of 4 radii", {{"a.tor", wire("w", "0 0 0", "1 0 0", "0.25")}}, {"a.tor"}, SHORT, false},
      {"a segment just under 4 radii", {{"a.tor", wire("w", "0 0 0", "1 0 0", "0.25000003")}}, {"a.tor"}, SHORT, true},
      {"a segment just over 4 radii", {{"a.tor", wire("w", "0 0 0", "1 0 0", "0.24999999")}}, {"a.tor"}, SHORT, false},
      {"a segment of 2 radii with the ratio 2", {{"a.tor", wire("w", "0 0 0", "1 0 0", "0.5")}},
       {"--min-segment-ratio", "2", "a.tor"}, "shorter than", false},
      {"a segment just under 2 radii with the ratio 2", {{"a.tor", wire("w", "0 0 0", "1 0 0", "0.50000006")}},
       {"--min-segment-ratio", "2", "a.tor"}, "shorter than 2 times", true},
      {"chords of a curve just over a tenth of the wavelength", {{"a.tor", square_turns("0.0999308154")}},
       {"--frequency", "0.3", "a.tor"}, LONG, true},
      {"chords of a curve just under a tenth of the wavelength", {{"a.tor", square_turns("0.0999308079")}},
       {"--frequency", "0.3", "a.tor"}, LONG, false},
      {"a straight piece of any length", {{"a.tor", wire("w", "0 0 0", "10 0 0", "1e-6")}},
       {"--frequency", "0.3", "a.tor"}, LONG, false},
      {"a wire end one radius over a plate", plate_and_end("0.25"), {"a.tor"}, NEAR, true},
      {"a wire end just inside one radius", plate_and_end("0.2499999"), {"a.tor"}, NEAR, true},
      {"a wire end just beyond one radius", plate_and_end("0.2500001"), {"a.tor"}, NEAR, false},
      {"a gap of 0.5 m with --gap 0.5", plates, {"--gap", "0.5", "a.tor"}, GAP, false},
      {"a gap of 0.5 m with --gap 0.4999999", plates, {"--gap", "0.4999999", "a.tor"}, GAP, true},
      {"a gap of 0.5 m with --gap 0.5000001", plates, {"--gap", "0.5000001", "a.tor"}, GAP, false},
      {"a gap of 0.5 m with --gap 50cm", plates, {"--gap", "50cm", "a.tor"}, GAP, false},
  };
  for (const Case& c : cases) {
    const RunResult r = view_files(c.files, c.args);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find(c.finding) != std::string::npos, c.found) << c.what << "\n" << r.out;
  }
}

// Each coordinate of an origin and each angle alone, each axis of a coor_sys, and
// a base: the wire from (0, 0, 0) to (1, 2, 3) in the frame cs, where they put it.
TEST(Tmomview, PlacementAlongEachAxisAlone) {
  struct Case {
    std::string frame;  // the object cs (and any it is based on)
    std::string box;
  };
  const std::string GRASP = "cs  coor_sys_grasp_angles\n(\n";
  const std::string PLAIN = "cs  coor_sys\n(\n";
  const std::string ANGLES0 = "  theta : 0,\n  phi : 0,\n  psi : 0,\n";
  const Case cases[] = {
      {GRASP + "  origin : struct(x: 5 m, y: 0 m, z: 0 m),\n" + ANGLES0 + ")\n", "(5, 0, 0) to (6, 2, 3)"},
      {GRASP + "  origin : struct(x: 0 m, y: 5 m, z: 0 m),\n" + ANGLES0 + ")\n", "(0, 5, 0) to (1, 7, 3)"},
      {GRASP + "  origin : struct(x: 0 m, y: 0 m, z: 5 m),\n" + ANGLES0 + ")\n", "(0, 0, 5) to (1, 2, 8)"},
      // theta turns z towards x (phi 0): x to -z.
      {GRASP + "  theta : 90,\n  phi : 0,\n  psi : 0\n)\n", "(0, 0, -1) to (3, 2, 0)"},
      // phi alone, with z where it was, turns nothing: psi - phi undoes it.
      {GRASP + "  theta : 0,\n  phi : 90,\n  psi : 0\n)\n", "(0, 0, 0) to (1, 2, 3)"},
      {GRASP + "  theta : 0,\n  phi : 0,\n  psi : 90\n)\n", "(-2, 0, 0) to (0, 1, 3)"},
      {GRASP + "  theta : 90,\n  phi : 90,\n  psi : 90\n)\n", "(-2, 0, -1) to (0, 3, 0)"},
      {PLAIN + "  origin : struct(x: 0 m, y: 0 m, z: 5 m)\n)\n", "(0, 0, 5) to (1, 2, 8)"},
      {PLAIN + "  x_axis : struct(x: 0, y: 1, z: 0),\n  y_axis : struct(x: -1, y: 0, z: 0)\n)\n",
       "(-2, 0, 0) to (0, 1, 3)"},
      {PLAIN + "  x_axis : struct(x: 0, y: 0, z: 1),\n  y_axis : struct(x: 1, y: 0, z: 0)\n)\n", "(0, 0, 0) to (2, 3, 1)"},
      {PLAIN + "  x_axis : struct(x: 1, y: 0, z: 0),\n  y_axis : struct(x: 0, y: 0, z: 1)\n)\n", "(0, -3, 0) to (1, 0, 2)"},
      {PLAIN + "  origin : struct(x: 0 m, y: 5 m, z: 0 m),\n  base : ref(up)\n)\n" +
           "up  coor_sys\n(\n  origin : struct(x: 5 m, y: 0 m, z: 0 m)\n)\n",
       "(5, 5, 0) to (6, 7, 3)"},
  };
  for (const Case& c : cases) {
    const RunResult r = view_files({{"a.tor", c.frame + wire("w", "0 0 0", "1 2 3", "0.001")}}, {"a.tor"});
    EXPECT_EQ(r.status, 0) << c.frame << r.out;
    EXPECT_NE(r.out.find("\nbounding box: " + c.box + " m\n"), std::string::npos) << c.frame << r.out;
  }
}

// A writer that puts at most 80 or 120 characters on a line goes on with a word
// on the next: a line of that length that ends inside a name is joined to the
// next; at one character more or less the next line is another word.
TEST(Tmomview, AWordCutAtTheLineLengthOfAWriter) {
  for (std::size_t width : {79u, 80u, 81u, 119u, 120u, 121u}) {
    SCOPED_TRACE("a line of " + std::to_string(width) + " characters");
    const std::string name = std::string(width - 13 + 5, 'w');  // 5 characters on the next line
    const std::string sequence = "sequence(ref(" + name + "),ref(v))";
    const std::string tor = wire(name, "0 0 0", "1 0 0", "0.001") + wire("v", "0 0 0", "0 1 0", "0.001") +
                            "all  scatterer_cluster\n(\n  scatterers :\n" + sequence.substr(0, width) + "\n" +
                            sequence.substr(width) + "\n)\n";
    const RunResult r = view_files({{"a.tor", tor}}, {"a.tor"});
    const bool joined = width == 80 || width == 120;
    EXPECT_EQ(r.status, joined ? 0 : 1) << r.out;
    EXPECT_EQ(r.out.find("\n0 errors, ") != std::string::npos, joined) << r.out;
  }
}

// A mesh file is read from the folder of the TOR file that names it, wherever
// tmomview runs.
TEST(Tmomview, MeshFilesFromTheFolderOfTheirTorFile) {
  struct Case {
    std::string tor, mesh;  // where they stand in the folder
    std::string named;      // the file_name in the TOR file
  };
  const Case cases[] = {
      {"sub/a.tor", "sub/g.msh", "g.msh"},
      {"sub/deep/a.tor", "sub/deep/meshes/g.msh", "meshes/g.msh"},
      {"sub/a.tor", "g.msh", "../g.msh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tor + " naming " + c.named);
    // A g.msh in the working folder that is not a mesh (replaced where the mesh is there).
    const RunResult r =
        view_files({{"g.msh", "not a mesh"}, {c.tor, mesh_object("g", c.named)}, {c.mesh, square_mesh("-1.0", "1.0")}},
                   {c.tor});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" 4 nodes, 1 patch "), std::string::npos) << r.out;
  }
}

TEST(Tmomview, FilesThatCannotBeRead) {
  // An input that cannot be read is the one diagnostic, before any summary, with
  // --json and with views alike; nothing is written.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"a.tor", "missing.tor"}, {"--json", "missing.tor", "a.tor"},
        {"--svg", "m.svg", "--vtu", "m.vtu", "a.tor", "missing.tor"}}) {
    RunResult missing = view(args);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "tmomview: error: cannot read missing.tor: No such file or directory\n");
  }
  RunResult folder = view({"a.tor", "."});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.out, "");
  EXPECT_EQ(folder.err, "tmomview: error: cannot read .: Is a directory\n");
  RunResult bad = view({"--", "bad.tor"});
  EXPECT_EQ(bad.status, 1);
  // The error with its line and a caret under its column; the checks still run.
  EXPECT_NE(bad.out.find("\nbad.tor:3:10: error: expected ':' after 'nodes'\n    nodes  sequence()\n           ^\n"
                         "1 error, 0 warnings\n"),
            std::string::npos)
      << bad.out;
  EXPECT_EQ(bad.err, "");
  // A file that is no object text (a megabyte of NUL bytes): the bytes about the
  // column of its error (here the end of the line) are shown, control bytes as '?'.
  TempDir zeros;
  zeros.write("z.tor", std::string(1 << 20, '\0'));
  RunResult z = run_in(zeros, "tmomview", "", {"z.tor"});
  EXPECT_EQ(z.status, 1);
  EXPECT_NE(z.out.find("z.tor:1:1048577: error: expected '(' after the object header '" + std::string(60, '?') +
                       "...'\n  " + std::string(80, '?') + "\n  " + std::string(80, ' ') + "^\n"),
            std::string::npos)
      << z.out.substr(0, 2000);
  EXPECT_LT(z.out.size(), 2000u);
}

// A device or a pipe is read up to a bound, a pipe without a writer as empty (its
// open does not wait for one), and a tabulated_mesh may name either.
TEST(Tmomview, InputsThatAreNoRegularFiles) {
  TempDir dir;
  dir.write("a.tor", dipole("2.500000E-01"));
  dir.write("plate.msh", PLATE_MESH);
  std::string zero_mesh = dipole("2.500000E-01");
  zero_mesh.replace(zero_mesh.find("plate.msh"), 9, "/dev/zero");
  dir.write("z.tor", zero_mesh);
  ASSERT_EQ(::mkfifo(dir.file("idle").c_str(), 0600), 0);
  const std::string beyond = "cannot be read: it holds more than 256 MiB, the most that is read of a file that is no "
                             "regular file\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string line;  // a line of the output
  };
  const Case cases[] = {
      {{"z.tor"}, 1, "z.tor:4: error: mesh file '/dev/zero' " + beyond},
      {{"a.tor", "idle"}, 0, "files: a.tor (2 objects), idle (0 objects), plate.msh (mesh)\n"},
      {{"/dev/null"}, 0, "files: /dev/null (0 objects)\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_in(dir, "tmomview", "", c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << c.args[0];
  }
  const RunResult zero = run_in(dir, "tmomview", "", {"/dev/zero"});
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.out, "");
  EXPECT_EQ(zero.err, "tmomview: error: cannot read /dev/zero: " + beyond.substr(std::string("cannot be read: ").size()));
}

// Running out of memory is the one line the generators write, and exit status 1.
TEST(Tmomview, OutOfMemoryIsOneLine) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#endif
  TempDir dir;
  // A sparse file of 4 GiB: its bytes do not fit into 1 GiB of address space.
  const int fd = ::open(dir.file("huge.tor").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
  ::close(fd);
  const std::string command = "cd '" + dir.path() + "' && ulimit -v 1048576 && '" + TMOM_BIN_DIR +
                              "/tmomview' huge.tor > out 2> err; echo $? > status";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(dir.read("status"), "1\n");
  EXPECT_EQ(dir.read("err"), "tmomview: error: out of memory\n");
  EXPECT_EQ(dir.read("out"), "");
}

// A JSON value at s[i]: true when the text from i on is one well-formed value.
class JsonCheck {
 public:
  // The checker keeps a reference to the text, so the string must outlive it. A checker serves one
  // pass, as nothing sets i_ back to 0.
  explicit JsonCheck(const std::string& s) : s_(s) {}
  bool document() {
    if (!value()) return false;
    space();
    // Anything but white space after the value fails, so two documents in a row are refused.
    return i_ == s_.size();
  }

 private:
  void space() {
    while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
  }
  // The position moves only on a match, so value can try one word after another from the same
  // place.
  bool literal(const char* w) {
    const std::string word = w;
    if (s_.compare(i_, word.size(), word) != 0) return false;
    i_ += word.size();
    return true;
  }
  // At the end of the text s_[i_] reads as the null character, so a missing key fails here without
  // a separate range check. The cast keeps UTF-8 bytes above 0x7F from comparing as negative and
  // being taken for control characters.
  bool string() {
    if (s_[i_] != '"') return false;
    for (++i_; i_ < s_.size(); ++i_) {
      if (static_cast<unsigned char>(s_[i_]) < 0x20) return false;
      if (s_[i_] == '\\') {
        // Stepping over the escaped character keeps \" from ending the string.
        ++i_;
        continue;
      }
      if (s_[i_] == '"') {
        ++i_;
        return true;
      }
    }
    return false;
  }
  bool number() {
    const std::size_t start = i_;
    if (s_[i_] == '-') ++i_;
    while (i_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[i_])) || s_[i_] == '.' || s_[i_] == 'e' ||
                              s_[i_] == 'E' || s_[i_] == '+' || s_[i_] == '-'))
      ++i_;
    // A digit must come last, so "0.6" passes while "-" and "1." fail. The test on start comes
    // first: when nothing was consumed, i_ - 1 is not looked at.
    return i_ > start && std::isdigit(static_cast<unsigned char>(s_[i_ - 1]));
  }
  bool value() {
    space();
    if (i_ >= s_.size()) return false;
    const char c = s_[i_];
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++i_;
      space();
      // The empty object or array is settled before the loop, where a member must follow. A comma
      // before the closing bracket therefore fails: in "[1,]" the value after the comma would be
      // "]".
      if (i_ < s_.size() && s_[i_] == close) return ++i_, true;
      for (;;) {
        if (c == '{') {
          space();
          if (!string()) return false;
          space();
          if (i_ >= s_.size() || s_[i_++] != ':') return false;
        }
        if (!value()) return false;
        space();
        if (i_ >= s_.size()) return false;
        if (s_[i_] == close) return ++i_, true;
        if (s_[i_++] != ',') return false;
      }
    }
    if (c == '"') return string();
    if (literal("true") || literal("false") || literal("null")) return true;
    // A number is tried last, so an unknown word ends here and fails for want of a digit.
    return number();
  }
  const std::string& s_;
  std::size_t i_ = 0;
};

TEST(Tmomview, OneJsonDocument) {
  RunResult r = view({"--json", "--gap", "2mm", "a.tor", "bad.tor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(JsonCheck(r.out).document()) << r.out;
  for (const char* part : {"\"objects_by_type\": {\"tabulated_mesh\": 1, \"piecewise_straight_wire\": 1}",
                           "\"format_version\": 1, ", "\"area_m2\": 0.59999996", "\"radius_m\": {\"min\": 0.001, \"max\": 0.001}", "\"undefined\": [\"dipole_cs\"]",
                           "{\"file\": \"bad.tor\", \"line\": 3, \"column\": 10, \"severity\": \"error\", \"check\": "
                           "\"syntax\", \"message\": \"expected ':' after 'nodes'\", \"subject\": {\"kind\": \"place\", "
                           "\"object\": null}}",
                           "\"errors\": 1, \"warnings\": 0"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  EXPECT_EQ(r.out.back(), '\n');
  RunResult clean = view({"--json", "a.tor"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_TRUE(JsonCheck(clean.out).document()) << clean.out;
  // A finding about a wire names the wire and the point it stands at.
  RunResult wire = view({"--json", "--min-segment-ratio", "100", "a.tor"});
  EXPECT_NE(wire.out.find("\"check\": \"wire-segment\", \"message\": \"piecewise_straight_wire 'dipole_x': segment"),
            std::string::npos)
      << wire.out;
  EXPECT_NE(wire.out.find("\"subject\": {\"kind\": \"wire-point\", \"object\": \"dipole_x\", \"item\": "),
            std::string::npos)
      << wire.out;
}

}  // namespace

// An interrupt ends tmomview like the other programs: one line, exit status 128 +
// the signal, and no file of its own left behind.  The TOR file is a named pipe
// that the test holds open without writing, so the run is still reading when the
// signal comes.
TEST(Tmomview, AnInterruptEndsTheRun) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    TempDir dir;
    const std::string fifo = dir.file("slow.tor");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string err = dir.file("err.txt");
    const std::string prog = std::string(TMOM_BIN_DIR) + "/tmomview";
    const std::string svg = dir.file("a.svg");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0 || ::dup2(fd, 2) < 0) ::_exit(127);
      ::execl(prog.c_str(), "tmomview", "--svg", svg.c_str(), fifo.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // tmomview waits in the read of the pipe; the signal may come before its
    // handlers are set, so it is sent until the process has ended.
    int status = 0;
    for (int tries = 0; tries < 2000; ++tries) {
      ::usleep(5000);
      if (tries >= 40) ::kill(pid, sig);
      if (::waitpid(pid, &status, WNOHANG) == pid) break;
    }
    ASSERT_TRUE(WIFEXITED(status) || WIFSIGNALED(status));
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
      EXPECT_EQ(read_file(err), "tmomview: error: interrupted\n");
    }
    ::close(writer);
    ::unlink(fifo.c_str());
    for (const auto& [name, content] : files_of(dir)) EXPECT_TRUE(name == "err.txt") << name;
    EXPECT_FALSE(dir.exists("a.svg"));
  }
}

namespace {

// Names of any bytes come out as UTF-8 (a well-formed sequence as it is, any other
// byte as its Latin-1 character), and reals with the fewest digits that give the
// 32-bit value back (2.5e7 mm is 25000.002 m: the product of the two 32-bit values
// 2.5e7 and 0.001, rounded to 32 bits).
TEST(Tmomview, JsonIsUtf8WithShortestReals) {
  TempDir dir;
  dir.write("n.tor",
            "d\xE9part\xC3\xBC\xC3  piecewise_straight_wire\n(\n  nodes : sequence\n    (\n"
            "     struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),\n     struct(x: 0.0 m, y: 0.0 m, z: 0.1 m)\n    ),\n"
            "  radius : 0.0008 m\n)\nw2  piecewise_straight_wire\n(\n  nodes : sequence\n    (\n"
            "     struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),\n     struct(x: 0.0 m, y: 0.0 m, z: 2.5e7 mm)\n    ),\n"
            "  radius : 0.000025 m\n)\n");
  RunResult r = run_in(dir, "tmomview", "", {"--json", "n.tor"});
  EXPECT_TRUE(JsonCheck(r.out).document()) << r.out;
  for (const char* part : {"\"wire\": \"d\xC3\xA9part\xC3\xBC\xC3\x83\"", "\"radius_m\": {\"min\": 2.5e-05, \"max\": 0.0008}",
                           "\"length_m\": 25000.102", "\"max\": [0, 0, 25000.002]"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
}

}  // namespace
