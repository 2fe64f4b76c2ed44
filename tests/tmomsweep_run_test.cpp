// Whole sweeps: every member's files are those of a direct run of the program on
// its answer file; lists, ranges, CSV rows and their combinations number the
// members; usage errors write nothing; a failing member leaves the others be; the
// emitted commands run by GNU parallel give the same files; an interrupt ends the
// sweep with a manifest of what finished.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <utmp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "params.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

using Files = std::map<std::string, std::string>;
using Lines = std::vector<std::pair<std::string, std::string>>;  // a line, and what replaces it

// Every line equal to a first of `swaps` replaced by its second.
std::string swapped(const std::string& text, const Lines& swaps) {
  std::vector<std::string> lines = lines_of(text);
  for (std::string& line : lines)
    for (const auto& [from, to] : swaps)
      if (line == from) line = to;
  return joined(lines);
}

Files files_in(const std::string& folder) {
  Files files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = read_file(e.path().string());
  return files;
}

// The manifest as rows of named fields.
struct Manifest {
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  std::string at(std::size_t row, const std::string& column) const {
    for (std::size_t c = 0; c < columns.size(); ++c)
      if (columns[c] == column) return rows.at(row).at(c);
    ADD_FAILURE() << "no column " << column;
    return "";
  }
};

Manifest manifest(const TempDir& dir, const std::string& out = "sweep") {
  const tmomsweep::Axis csv = tmomsweep::parse_csv(dir.read(out + "/sweep.csv"), "sweep.csv");
  return Manifest{csv.names, csv.rows};
}

// The program run directly on `answers`, as answers.txt in a folder two levels
// below a copy of the example's input files (where a member's folder stands below
// the sweep's): every file of that folder, the console's too.
Files direct_run(const std::string& prog, const std::string& answers) {
  TempDir dir;
  copy_example(dir, prog);
  fs::create_directories(dir.file("a/b"));
  dir.write("a/b/answers.txt", answers);
  const std::string cmd = "cd " + shell_quoted(dir.file("a/b")) + " && " +
                          shell_quoted(std::string(TMOM_BIN_DIR) + "/" + prog) +
                          " answers.txt </dev/null >console.txt 2>errors.txt";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << prog;
  return files_in(dir.file("a/b"));
}

struct ProgramSweep {
  const char* prog;
  const char* example;
  Lines swaps;  // the answer lines that become placeholders (or name inputs from the member folder)
  std::vector<std::string> args;
  std::vector<std::vector<std::string>> values;  // per member, in the order of the placeholders
  std::vector<std::string> names;
};

// One sweep of every dialogue program: each member's folder holds exactly what the
// direct run of its answer file writes, byte for byte.
TEST(SweepRun, EveryMemberEqualsADirectRun) {
  const ProgramSweep sweeps[] = {
      {"brenvik", "cup_crossed.ans", {{"95         dipole length", "{length}   dipole length"}},
       {"--param", "length=90,100"}, {{"90"}, {"100"}}, {"length"}},
      {"altrosk", "single.ans", {{"0.5        dipole length", "{l}"}}, {"--param", "l=0.4:0.5:0.1"},
       {{"0.4"}, {"0.5"}}, {"l"}},
      {"pelvaro", "pelvaro.ans",
       {{"array_mm.isp", "../../array_mm.isp"}, {"array_cm.isp", "../../array_cm.isp"}, {"600.0 600.0", "{w} 600.0"}},
       {"--param", "w=500,600"}, {{"500"}, {"600"}}, {"w"}},
      {"sundrel", "helix_rh_taper_nocup.ans", {{"3 8", "{turns} {points}"}},
       {"--param", "turns=3,4", "--param", "points=8"}, {{"3", "8"}, {"4", "8"}}, {"turns", "points"}},
      {"quenlot", "array.ans",
       {{"array.isp", "../../array.isp"}, {"scatterers.tor", "../../scatterers.tor"}, {"taper.exi", "../../taper.exi"},
        {"array", "{name}"}},
       {"--params", "names.csv"}, {{"row_a"}, {"row_b"}}, {"name"}},
      {"tmomjob", "two_cuts.ans", {{"cut_phi0", "{cut}"}}, {"--param", "cut=c1,c2"}, {{"c1"}, {"c2"}}, {"cut"}},
  };
  for (const ProgramSweep& s : sweeps) {
    SCOPED_TRACE(s.prog);
    TempDir dir;
    copy_example(dir, s.prog);
    const std::string original = dir.read(s.example);
    const std::string templ = swapped(original, s.swaps);
    ASSERT_NE(templ, original);
    dir.write("template.ans", templ);
    dir.write("names.csv", "name\nrow_a\nrow_b\n");
    std::vector<std::string> args = s.args;
    args.insert(args.end(), {s.prog, "template.ans"});
    const RunResult r = run_in(dir, "tmomsweep", "", args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Manifest m = manifest(dir);
    ASSERT_EQ(m.rows.size(), s.values.size());
    for (std::size_t k = 0; k < s.values.size(); ++k) {
      const tmomsweep::Template t = tmomsweep::parse_template(templ);
      const Files expected = direct_run(s.prog, t.fill(s.names, s.values[k]));
      const std::string folder = "sweep/" + std::to_string(k + 1);
      EXPECT_EQ(files_in(dir.file(folder)), expected) << folder;
      EXPECT_EQ(m.at(k, "member"), std::to_string(k + 1));
      EXPECT_EQ(m.at(k, "folder"), folder);
      EXPECT_EQ(m.at(k, "status"), "0");
      for (std::size_t p = 0; p < s.names.size(); ++p) EXPECT_EQ(m.at(k, s.names[p]), s.values[k][p]);
      // The files the program wrote, beside the three of the sweep.
      std::string written;
      for (const auto& [name, text] : expected)
        if (name != "answers.txt" && name != "console.txt" && name != "errors.txt") written += (written.empty() ? "" : " ") + name;
      EXPECT_EQ(m.at(k, "files"), written);
      // Checked, except the analysis objects, which belong to a model of other files.
      EXPECT_EQ(m.at(k, "errors"), std::string(s.prog) == "tmomjob" ? "" : "0");
    }
  }
}

// The figures of a member's model are those of tmomview's summary.
TEST(SweepRun, TheManifestHoldsTheModelsFigures) {
  TempDir dir;
  copy_example(dir, "brenvik");
  dir.write("t.ans", swapped(dir.read("cup_crossed.ans"), {{"95         dipole length", "{length}"}}));
  const RunResult r = run_in(dir, "tmomsweep", "", {"--param", "length=95", "brenvik", "t.ans"});
  ASSERT_EQ(r.status, 0) << r.err;
  // tmomview cup_crossed.tor: 3 objects, 28 patches of 16 nodes, 2 wires of 8
  // segments, the shortest 0.00475 m, box (-0.15, -0.15, 0) to (0.15, 0.15, 0.04) m
  // for the mesh, with the tilted dipoles reaching 0.051 m above it.
  EXPECT_EQ(dir.read("sweep/sweep.csv"),
            "member,folder,length,status,files,diagnostic,program_warnings,parts,patches,wires,segments,"
            "shortest_segment_m,box_min_x_m,box_min_y_m,box_min_z_m,box_max_x_m,box_max_y_m,box_max_z_m,errors,"
            "warnings\n"
            "1,sweep/1,95,0,cup_crossed.msh cup_crossed.tor,,,3,28,2,8,0.00475,-0.15,-0.15,0,0.15,0.15,0.051,0,0\n");
  EXPECT_EQ(dir.read("sweep/sweep.json"),
            "{\"program\": \"brenvik\",\n"
            "  \"parameters\": [\"length\"],\n"
            "  \"members\": [\n"
            "    {\"member\": 1, \"folder\": \"sweep/1\", \"values\": {\"length\": \"95\"},\n"
            "     \"status\": 0, \"files\": [\"cup_crossed.msh\", \"cup_crossed.tor\"], \"diagnostic\": null, "
            "\"program_warnings\": [],\n"
            "     \"model\": {\"parts\": 3, \"patches\": 28, \"wires\": 2, \"segments\": 8, \"shortest_segment_m\": "
            "0.00475, \"box_m\": [[-0.15, -0.15, 0], [0.15, 0.15, 0.051]], \"errors\": 0, \"warnings\": 0}}\n"
            "  ]}\n");
}

// Members numbered from 1 in the order of the combinations, zero-padded to the
// width of the count; --dry-run lists them and writes nothing.
TEST(SweepRun, MembersAreNumberedInTheOrderOfTheCombinations) {
  TempDir dir;
  dir.write("t.ans", "{a}\n{b} {c}\n");
  dir.write("bc.csv", "b,c\n1,x\n2,\"y z\"\n");
  const RunResult r = run_in(dir, "tmomsweep", "",
                             {"--dry-run", "--out", "fam", "--param", "a=0.3:0.6:0.1", "--params", "bc.csv",
                              "--param=a2=7", "brenvik", "t.ans"});
  // a2 is used by no placeholder: a usage error, even for a dry run.
  EXPECT_EQ(r.status, 2);
  dir.write("t.ans", "{a}\n{b} {c} {a2}\n");
  const RunResult dry = run_in(dir, "tmomsweep", "",
                               {"--dry-run", "--out", "fam", "--param", "a=0.3:0.6:0.1", "--params", "bc.csv",
                                "--param=a2=7,8", "brenvik", "t.ans"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  std::string expected = "member,folder,a,b,c,a2\n";
  int k = 0;
  for (const char* a : {"0.3", "0.4", "0.5", "0.6"})
    for (const char* bc : {"1,x", "2,y z"})
      for (const char* a2 : {"7", "8"}) {
        ++k;
        expected += std::to_string(k) + ",fam/" + (k < 10 ? "0" : "") + std::to_string(k) + "," + a + "," + bc + "," +
                    a2 + "\n";
      }
  EXPECT_EQ(dry.out, expected);
  EXPECT_FALSE(dir.exists("fam"));
  // A folder named with a slash at its end is the same folder.
  const RunResult slash = run_in(dir, "tmomsweep", "", {"--dry-run", "--out", "fam/", "--param", "a=1", "--param", "b=2",
                                                        "--param", "c=3", "--param", "a2=4", "brenvik", "t.ans"});
  EXPECT_EQ(slash.out, "member,folder,a,b,c,a2\n1,fam/1,1,2,3,4\n");

  const RunResult run = run_in(dir, "tmomsweep", "",
                               {"--no-check", "--out", "fam", "--param", "a=0.3:0.6:0.1", "--params", "bc.csv",
                                "--param=a2=7,8", "brenvik", "t.ans"});
  // Two lines are no brenvik run: every member fails, each told on its own line.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lines_of(run.err).size(), 16u) << run.err;
  EXPECT_EQ(dir.read("fam/01/answers.txt"), "0.3\n1 x 7\n");
  EXPECT_EQ(dir.read("fam/16/answers.txt"), "0.6\n2 y z 8\n");
  EXPECT_EQ(dir.read("fam/06/answers.txt"), "0.4\n1 x 8\n");
}

// A usage error names the fault, exit status 2, and nothing is written.
TEST(SweepRun, UsageErrorsWriteNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const std::string ok = "length=1";
  const Case cases[] = {
      {{}, "missing file operand"},
      {{"brenvik"}, "missing file operand after 'brenvik'"},
      {{"--param", ok, "brenvik", "t.ans", "more"}, "extra operand 'more'"},
      {{"--param", ok, "tmomview", "t.ans"},
       "'tmomview' is not a dialogue program: brenvik, altrosk, pelvaro, sundrel, quenlot or tmomjob"},
      {{"brenvik", "t.ans"}, "no parameter given: name one with --param or --params"},
      {{"--param", ok, "--bogus", "brenvik", "t.ans"}, "unrecognized option '--bogus'"},
      // The first of a usage error, --help and --version decides.
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"--param", ok, "--jobs", "0", "brenvik", "t.ans"}, "invalid argument '0' for '--jobs'"},
      {{"--param", ok, "--jobs=2x", "brenvik", "t.ans"}, "invalid argument '2x' for '--jobs'"},
      {{"--param", ok, "--out=", "brenvik", "t.ans"}, "invalid argument '' for '--out'"},
      {{"brenvik", "t.ans", "--param"}, "option '--param' requires an argument"},
      {{"--param", ok, "--strict=yes", "brenvik", "t.ans"}, "option '--strict' doesn't allow an argument"},
      {{"--param", ok, "--dry-run", "--emit-commands", "c.txt", "brenvik", "t.ans"},
       "options '--dry-run' and '--emit-commands' exclude each other"},
      {{"--param", "height=1", "brenvik", "t.ans"}, "the template's placeholder {length} is given by no parameter"},
      {{"--param", ok, "--param", "height=2", "brenvik", "t.ans"},
       "the parameter height is used by no placeholder {height} of the template"},
      {{"--param", ok, "--param", "length=2", "brenvik", "t.ans"}, "the parameter length is given twice"},
      {{"--param", "length=1:2", "brenvik", "t.ans"}, "the range '1:2' of length is not start:stop:step"},
      {{"--param", "length=2:1:1", "brenvik", "t.ans"},
       "the range '2:1:1' gives no value: its step leads away from its stop"},
      {{"--params", "bad.csv", "brenvik", "t.ans"}, "bad.csv:3: 2 fields, but the header names 1"},
      {{"--param", ok, "brenvik", "brace.ans"},
       "template line 2: '}' closes no placeholder (write '}}' for a brace)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("t.ans", "3\n{length}\n");
    dir.write("brace.ans", "{length}\n}\n");
    dir.write("bad.csv", "length\n1\n2,3\n");
    const Files before = files_of(dir);
    std::vector<std::string> args = c.args;
    const RunResult r = run_in(dir, "tmomsweep", "", args);
    EXPECT_EQ(r.status, 2) << c.line;
    EXPECT_EQ(r.err, "tmomsweep: " + c.line + "\nTry 'tmomsweep --help' for more information.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_of(dir), before) << c.line;
    EXPECT_FALSE(dir.exists("sweep")) << c.line;
    EXPECT_FALSE(dir.exists("c.txt")) << c.line;
  }
}

// --help and --version as every program of the suite gives them: no operand is
// needed, and no later argument is looked at.
TEST(SweepRun, HelpAndVersion) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"brenvik", "--help", "--bogus"}}) {
    const RunResult help = run_in(dir, "tmomsweep", "", args);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: tmomsweep [OPTION]... PROGRAM TEMPLATE\n", 0), 0u) << help.out;
    // The option texts in one column, wide enough for the longest option.
    const std::size_t options = help.out.find("\n\nOptions:\n  --param NAME=VALUES   the values");
    const std::size_t emit = help.out.find("\n  --emit-commands FILE  prepare every");
    const std::size_t help_option = help.out.find("\n  --help                display this help and exit\n");
    const std::size_t exit_status = help.out.find("\n\nExit status: 0 when every member");
    ASSERT_NE(options, std::string::npos) << help.out;
    EXPECT_LT(options, emit);
    EXPECT_LT(emit, help_option);
    EXPECT_LT(help_option, exit_status);
    EXPECT_NE(exit_status, std::string::npos);
    for (const std::string& line : lines_of(help.out)) EXPECT_LE(line.size(), 79u) << line;
  }
  const RunResult version = run_in(dir, "tmomsweep", "", {"--version", "--bogus"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, std::string("tmomsweep ") + TMOM_VERSION + "\n");
  EXPECT_TRUE(files_of(dir).empty());
}

// '-' as the value of --emit-commands is standard output, not a file, an option
// or an operand.
TEST(SweepRun, CommandsOnStandardOutput) {
  TempDir dir;
  dir.write("t.ans", "3\n{length}\n");
  const RunResult r = run_in(dir, "tmomsweep", "", {"--emit-commands", "-", "--param", "length=1,2", "brenvik", "t.ans"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  for (const std::string& line : lines)
    EXPECT_NE(line.find("brenvik' answers.txt </dev/null >console.txt 2>errors.txt"), std::string::npos) << line;
  EXPECT_FALSE(dir.exists("-"));
  EXPECT_EQ(dir.read("sweep/2/answers.txt"), "3\n2\n");
}

// Faults of the files around the sweep stop it before a member runs (exit 1),
// and leave the files as they were.
TEST(SweepRun, FilesThatCannotBeUsedStopTheSweep) {
  TempDir dir;
  dir.write("t.ans", "{length}\n");
  fs::create_directories(dir.file("sweep/old"));
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--param", "length=1", "brenvik", "t.ans"},
       "tmomsweep: error: 'sweep' is not an empty folder: name a new one with --out, or remove it\n"},
      {{"--param", "length=1", "brenvik", "missing.ans"},
       "tmomsweep: error: cannot read the template missing.ans: No such file or directory\n"},
      {{"--params", "missing.csv", "brenvik", "t.ans"},
       "tmomsweep: error: cannot read the parameter file missing.csv: No such file or directory\n"},
      {{"--out", "new", "--emit-commands", "t.ans", "--param", "length=1", "brenvik", "t.ans"},
       "tmomsweep: error: 't.ans' is the template; the commands go to another file\n"},
      // The folders made for the commands go again, those on the way to DIR too.
      {{"--out", "new/deeper", "--emit-commands", "no/c.txt", "--param", "length=1,2", "brenvik", "t.ans"},
       "tmomsweep: error: cannot write no/c.txt: open failure (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    const Files before = files_of(dir);
    const RunResult r = run_in(dir, "tmomsweep", "", c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(files_of(dir), before);
    EXPECT_FALSE(dir.exists("new"));
    EXPECT_TRUE(fs::is_directory(dir.file("sweep/old")));
  }
}

// A member that fails, and one whose model has an error, do not stop the others;
// each is told on one line, and the exit status is 1.
TEST(SweepRun, AFailingMemberBesideGoodOnes) {
  TempDir dir;
  copy_example(dir, "brenvik");
  dir.write("t.ans", swapped(dir.read("cup_crossed.ans"), {{"95         dipole length", "{length}"}}));
  const RunResult r = run_in(dir, "tmomsweep", "", {"--jobs", "2", "--param", "length=0,abc,95", "brenvik", "t.ans"});
  EXPECT_EQ(r.status, 1);
  const Manifest m = manifest(dir);
  ASSERT_EQ(m.rows.size(), 3u);
  const std::string syntax =
      "brenvik: error: list-directed I/O syntax error, unit 50, file answers.txt, line 5 (answer to \"Enter Dipole "
      "length\")";
  EXPECT_EQ(m.at(1, "status"), "1");
  EXPECT_EQ(m.at(1, "diagnostic"), syntax);
  EXPECT_EQ(m.at(1, "errors"), "");  // a failed run is not checked
  EXPECT_EQ(m.at(0, "status"), "0");
  EXPECT_NE(m.at(0, "errors"), "0");
  EXPECT_EQ(m.at(2, "status"), "0");
  EXPECT_EQ(m.at(2, "errors"), "0");
  EXPECT_EQ(files_in(dir.file("sweep/3")), direct_run("brenvik", swapped(dir.read("t.ans"), {{"{length}", "95"}})));
  // One line per failure, in the order they end (two run at a time).
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_EQ(lines.size(), 2u) << r.err;
  const std::string bad = "tmomsweep: member sweep/2 failed: exit status 1: " + syntax;
  EXPECT_TRUE(lines[0] == bad || lines[1] == bad) << r.err;
  const std::string zero = lines[0] == bad ? lines[1] : lines[0];
  EXPECT_EQ(zero.rfind("tmomsweep: member sweep/1 failed: " + m.at(0, "errors") + " errors in its model: sweep/1/", 0), 0u)
      << zero;
}

// The commands of --emit-commands, run by GNU parallel, write what the built-in
// runner writes; nothing runs until then.
TEST(SweepRun, EmittedCommandsRunByGnuParallel) {
  ASSERT_EQ(std::system("command -v parallel >/dev/null"), 0) << "GNU parallel is missing: scripts/setup.sh installs it";
  TempDir dir;
  copy_example(dir, "quenlot");
  dir.write("t.ans", swapped(dir.read("array.ans"), {{"array.isp", "../../array.isp"},
                                                     {"scatterers.tor", "../../scatterers.tor"},
                                                     {"taper.exi", "../../taper.exi"},
                                                     {"4", "{n}"}}));
  const std::vector<std::string> params = {"--param", "n=1:4:1", "quenlot", "t.ans"};
  std::vector<std::string> args = {"--out", "own"};
  args.insert(args.end(), params.begin(), params.end());
  ASSERT_EQ(run_in(dir, "tmomsweep", "", args).status, 0);
  args = {"--out", "par", "--emit-commands", "cmds.txt", "--strict"};
  args.insert(args.end(), params.begin(), params.end());
  const RunResult emit = run_in(dir, "tmomsweep", "", args);
  ASSERT_EQ(emit.status, 0) << emit.err;
  EXPECT_EQ(emit.out + emit.err, "");
  EXPECT_FALSE(dir.exists("par/sweep.csv"));
  EXPECT_EQ(files_in(dir.file("par/1")), (Files{{"answers.txt", read_file(dir.file("own/1/answers.txt"))}}));
  const std::string top = fs::canonical(dir.path()).string();
  const std::string bin = fs::canonical(TMOM_BIN_DIR).string();
  std::vector<std::string> cmds = lines_of(dir.read("cmds.txt"));
  ASSERT_EQ(cmds.size(), 4u);
  EXPECT_EQ(cmds[2], "cd '" + top + "/par/3' && '" + bin + "/quenlot' '--strict' answers.txt </dev/null >console.txt 2>errors.txt");

  // Without --strict (not every program takes it yet), the same commands.
  for (std::string& c : cmds) {
    const std::size_t at = c.find(" '--strict'");
    ASSERT_NE(at, std::string::npos);
    c.erase(at, 11);
  }
  dir.write("cmds.txt", joined(cmds));
  const std::string run = "cd " + shell_quoted(dir.path()) + " && parallel --will-cite -j 2 < cmds.txt";
  ASSERT_EQ(std::system(run.c_str()), 0);
  for (const char* k : {"1", "2", "3", "4"})
    EXPECT_EQ(files_in(dir.file(std::string("par/") + k)), files_in(dir.file(std::string("own/") + k))) << k;
}

// --strict reaches every member: a warning then stops it.
TEST(SweepRun, StrictIsPassedToEveryMember) {
  TempDir dir;
  if (run_in(dir, "brenvik", "", {"--help"}).out.find("--strict") == std::string::npos)
    GTEST_SKIP() << "brenvik does not take --strict yet";
  copy_example(dir, "brenvik");
  // "95,5" for one value: a decimal comma, warned about.
  dir.write("t.ans", swapped(dir.read("cup_crossed.ans"), {{"95         dipole length", "{length}"}}));
  dir.write("l.csv", "length\n\"95,5\"\n");
  ASSERT_EQ(run_in(dir, "tmomsweep", "", {"--out", "lax", "--params", "l.csv", "brenvik", "t.ans"}).status, 0);
  EXPECT_EQ(manifest(dir, "lax").at(0, "program_warnings").rfind("brenvik: warning: ", 0), 0u);
  EXPECT_EQ(run_in(dir, "tmomsweep", "", {"--strict", "--out", "strict", "--params", "l.csv", "brenvik", "t.ans"}).status,
            1);
}

// tmomsweep started in the background, its standard error in a file.
pid_t start_sweep(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string prog = std::string(TMOM_BIN_DIR) + "/tmomsweep";
  const std::string err = dir.file(".stderr");
  std::vector<std::string> words;
  std::vector<char*> argv = exec_argv("tmomsweep", args, words);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(e, 2);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  return pid;
}

// An interrupt ends the member running and the sweep; the manifest lists the
// members that finished, the members never started keep their answer files alone.
TEST(SweepRun, AnInterruptMidSweep) {
  TempDir dir;
  copy_example(dir, "brenvik");
  dir.write("t.ans", swapped(dir.read("cup_crossed.ans"), {{"95         dipole length", "{length}"}}));
  const pid_t pid = start_sweep(dir, {"--jobs", "1", "--param", "length=50:99.9:0.1", "brenvik", "t.ans"});
  ASSERT_GT(pid, 0);
  // Once member 20 has started, the sweep is well under way.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!dir.exists("sweep/020/console.txt") && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ::kill(pid, SIGINT);
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  ASSERT_TRUE(WIFEXITED(ws));
  EXPECT_EQ(WEXITSTATUS(ws), 128 + SIGINT);
  EXPECT_EQ(dir.read(".stderr"), "tmomsweep: error: interrupted\n");
  const Manifest m = manifest(dir);
  ASSERT_GE(m.rows.size(), 19u);
  ASSERT_LT(m.rows.size(), 500u);
  for (std::size_t k = 0; k < m.rows.size(); ++k) {
    EXPECT_EQ(m.at(k, "member"), std::to_string(k + 1));
    EXPECT_EQ(m.at(k, "status"), "0");
    EXPECT_EQ(m.at(k, "errors"), "0");
  }
  // After the member running at the interrupt, none started.
  char next[16];
  std::snprintf(next, sizeof next, "sweep/%03zu", m.rows.size() + 2);
  EXPECT_EQ(files_in(dir.file(next)).size(), 1u) << next;
  EXPECT_TRUE(dir.exists("sweep/500/answers.txt"));
}

// tmomsweep with its standard error (and input and output) on a pseudo-terminal
// without output processing: what it wrote there.
std::string at_terminal(const TempDir& dir, const std::vector<std::string>& args, int& status) {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "";
  termios mode {};
  ::tcgetattr(slave, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(slave, TCSANOW, &mode);
  const std::string prog = std::string(TMOM_BIN_DIR) + "/tmomsweep";
  std::vector<std::string> words;
  std::vector<char*> argv = exec_argv("tmomsweep", args, words);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(master);
    if (::login_tty(slave) != 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(127);
    ::execv(prog.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(slave);
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child and its terminal are gone
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(master);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  return out;
}

// At a terminal, one progress line, drawn again in place: members done of all,
// failures, the time taken and (while members remain) the time left.
TEST(SweepRun, AProgressLineAtATerminal) {
  TempDir dir;
  copy_example(dir, "brenvik");
  dir.write("t.ans", swapped(dir.read("cup_crossed.ans"), {{"95         dipole length", "{length}"}}));
  int status = -1;
  const std::string out = at_terminal(dir, {"--jobs", "1", "--param", "length=90,abc,100", "brenvik", "t.ans"}, status);
  EXPECT_EQ(status, 1);
  // Every state: "\r", the line, and the erasure of what stood after it.
  ASSERT_EQ(out.substr(out.size() < 1 ? 0 : out.size() - 1), "\n");
  std::vector<std::string> states;
  for (std::size_t at = 0; at < out.size() - 1;) {
    ASSERT_EQ(out[at], '\r') << out;
    const std::size_t end = out.find("\x1b[K", at);
    ASSERT_NE(end, std::string::npos) << out;
    states.push_back(out.substr(at + 1, end - at - 1));
    at = end + 3;
  }
  ASSERT_GE(states.size(), 2u) << out;
  EXPECT_EQ(states.front(), "tmomsweep: 0 of 3 members done, 0 failed, 0:00 elapsed");
  for (const std::string& state : states) {
    int done = -1, failed = -1, m = -1, sec = -1, used = 0;
    ASSERT_EQ(std::sscanf(state.c_str(), "tmomsweep: %d of 3 members done, %d failed, %d:%2d elapsed%n", &done, &failed,
                          &m, &sec, &used),
              4)
        << state;
    const std::string rest = state.substr(static_cast<std::size_t>(used));
    int lm = -1, ls = -1;
    EXPECT_TRUE(rest.empty() || (done > 0 && done < 3 && std::sscanf(rest.c_str(), ", %d:%2d left", &lm, &ls) == 2))
        << state;
  }
  // The last state stays on its line; no line of its own for the failure.
  EXPECT_EQ(states.back().rfind("tmomsweep: 3 of 3 members done, 1 failed, ", 0), 0u) << out;
  EXPECT_EQ(out.find("member sweep/2 failed"), std::string::npos) << out;
}

}  // namespace
