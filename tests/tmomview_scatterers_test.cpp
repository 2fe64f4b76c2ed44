// tmomview --scatterers OUT FILE.tor as a program: what it writes and prints, and
// the outputs it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "run.h"

namespace {

// The tests run tmomview --scatterers in a temporary directory and check both results of a good
// run: the scatterer data file, and the answers on standard output, which are the object count
// followed by the names. ELEMENT is the input they share and RECORDS the file it must produce, so
// the two texts have to change together. The other tests cover runs that must write nothing, where
// existing files have to keep their content and no new file may appear. Expected messages quote
// line numbers counted in ELEMENT, which is 15 lines long.
const char* const ELEMENT =
    "plate  tabulated_mesh\n"
    "(\n"
    "  coor_sys         : ref(cs)\n"
    "  file_name        : plate.msh\n"
    ")\n"
    "arm  piecewise_straight_wire\n"
    "(\n"
    "  coor_sys         : ref(cs),\n"
    "  nodes            : sequence\n"
    "    (\n"
    "     struct(x: -1.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n"
    "     struct(x:  1.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n"
    "    ),\n"
    "  radius           :  1.000000E-03 m \n"
    ")\n";

// Each record opens with its number of lines, and the blank line that closes it is counted: plate
// has 5 lines of text and gives 6, arm has 10 and gives 11.
const char* const RECORDS =
    "6\n"
    "plate  tabulated_mesh\n"
    "(\n"
    "  coor_sys         : ref(cs)\n"
    "  file_name        : plate.msh\n"
    ")\n"
    "\n"
    "11\n"
    "arm  piecewise_straight_wire\n"
    "(\n"
    "  coor_sys         : ref(cs),\n"
    "  nodes            : sequence\n"
    "    (\n"
    "     struct(x: -1.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n"
    "     struct(x:  1.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n"
    "    ),\n"
    "  radius           :  1.000000E-03 m \n"
    ")\n"
    "\n";

const char* const PLATE =
    "[version]\nTICRA Mesh File, Version 1.0\n[title]\n test\n[region] 0\n 1.0  1.0  0.\n"
    "[node] 1\n  5.0E-01  5.0E-01  0.0E+00\n[node] 2\n -5.0E-01  5.0E-01  0.0E+00\n"
    "[node] 3\n -5.0E-01 -5.0E-01  0.0E+00\n[node] 4\n  5.0E-01 -5.0E-01  0.0E+00\n"
    "[patch]   1\n 4    0   0  0.0000  0.0000\n     1     2     3     4\n";

// The result is 0 when the file cannot be examined, so a missing file fails a comparison with
// 0640. stat follows symbolic links, so a link would give the mode of its target.
mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(TmomviewScatterers, WritesTheRecordsAndPrintsTheAnswers) {
  TempDir dir;
  dir.write("element.tor", ELEMENT);
  const RunResult r = run_in(dir, "tmomview", "", {"--scatterers", "element.sca", "element.tor"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "2\nplate\narm\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("element.sca"), RECORDS);

  // An existing file is replaced and keeps its permission bits; through a
  // symbolic link, the file it points to is, and the link stays.
  dir.write("old.sca", "old\n");
  // chmod is not subject to the umask, so the file starts with exactly 0640 whatever the
  // environment of the test run.
  ASSERT_EQ(chmod(dir.file("old.sca").c_str(), 0640), 0);
  ASSERT_EQ(symlink("old.sca", dir.file("link.sca").c_str()), 0);
  const RunResult again = run_in(dir, "tmomview", "", {"--scatterers=link.sca", "element.tor"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(dir.read("old.sca"), RECORDS);
  EXPECT_EQ(mode_of(dir.file("old.sca")), 0640u);
  struct stat st;
  // lstat looks at the link itself. With stat the check would see the target and could not tell
  // whether the link had been replaced by a plain file.
  ASSERT_EQ(lstat(dir.file("link.sca").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // A link to a file that does not exist yet makes that file.
  ASSERT_EQ(symlink("made.sca", dir.file("new.sca").c_str()), 0);
  // The link dangles at this point, so the program has to create made.sca through it instead of
  // putting a file in place of new.sca.
  const RunResult made = run_in(dir, "tmomview", "", {"--scatterers", "new.sca", "element.tor"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(dir.read("made.sca"), RECORDS);
  ASSERT_EQ(lstat(dir.file("new.sca").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(TmomviewScatterers, NeverReplacesAFileOfTheElement) {
  TempDir dir;
  dir.write("element.tor", ELEMENT);
  dir.write("plate.msh", "[version]\n");
  ASSERT_EQ(symlink("element.tor", dir.file("link.tor").c_str()), 0);
  struct Case {
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"element.tor", "tmomview: error: 'element.tor' is the TOR file read; the scatterer data file must be another file\n"
                      "tmomview: error: 'element.tor' not written: it would replace a file of the element\n"},
      {"link.tor", "tmomview: error: 'link.tor' is the TOR file read; the scatterer data file must be another file\n"
                   "tmomview: error: 'link.tor' not written: it would replace a file of the element\n"},
      {"./plate.msh", "tmomview: error: './plate.msh' is the mesh file of 'plate' (element.tor:4); the scatterer data "
                      "file must be another file\n"
                      "tmomview: error: './plate.msh' not written: it would replace a file of the element\n"},
  };
  for (const Case& c : cases) {
    const RunResult r = run_in(dir, "tmomview", "", {"--scatterers", c.out, "element.tor"});
    EXPECT_EQ(r.status, 1) << c.out;
    EXPECT_EQ(r.out, "") << c.out;
    EXPECT_EQ(r.err, c.err) << c.out;
  }
  EXPECT_EQ(dir.read("element.tor"), ELEMENT);
  EXPECT_EQ(dir.read("plate.msh"), "[version]\n");

  // The mesh file stands in the TOR file's folder, wherever tmomview runs.
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/element.tor", ELEMENT);
  dir.write("sub/plate.msh", "[version]\n");
  const RunResult below = run_in(dir, "tmomview", "", {"--scatterers", "sub/plate.msh", "sub/element.tor"});
  EXPECT_EQ(below.status, 1);
  EXPECT_NE(below.err.find("'sub/plate.msh' is the mesh file of 'plate' (sub/element.tor:4)"), std::string::npos)
      << below.err;
  EXPECT_EQ(dir.read("sub/plate.msh"), "[version]\n");

  // Nor the mesh file the TOR file names when it is not there yet.
  TempDir fresh;
  fresh.write("element.tor", ELEMENT);
  const RunResult r = run_in(fresh, "tmomview", "", {"--scatterers", "plate.msh", "element.tor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'plate.msh' is the mesh file of 'plate'"), std::string::npos) << r.err;
  EXPECT_FALSE(fresh.exists("plate.msh"));
}

// The mesh file a TOR file names stands in the TOR file's folder: run from another
// folder, an output of that path is refused, and the mesh stays as it was.
TEST(TmomviewScatterers, TheMeshBesideTheTorFileRunFromAnotherFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("sub"));
  dir.write("sub/element.tor", ELEMENT);
  dir.write("sub/plate.msh", "[version]\n");
  const RunResult r = run_in(dir, "tmomview", "", {"--scatterers", "sub/plate.msh", "sub/element.tor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tmomview: error: 'sub/plate.msh' is the mesh file of 'plate' (sub/element.tor:4); the scatterer data file "
            "must be another file\ntmomview: error: 'sub/plate.msh' not written: it would replace a file of the element\n");
  EXPECT_EQ(dir.read("sub/plate.msh"), "[version]\n");
  // plate.msh of the folder run from is no file of the element.
  const RunResult here = run_in(dir, "tmomview", "", {"--scatterers", "plate.msh", "sub/element.tor"});
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(dir.read("plate.msh"), RECORDS);
  EXPECT_EQ(dir.read("sub/plate.msh"), "[version]\n");
}

// The data file read back by tmomview is the element's model: the same objects,
// no finding.  Its records are checked against its objects: each one object from
// the record's first line to the line before its last, which is empty, with its
// coor_sys member on line 3.
TEST(TmomviewScatterers, TheDataFileReadBack) {
  TempDir dir;
  dir.write("element.tor", ELEMENT);
  dir.write("plate.msh", PLATE);
  ASSERT_EQ(run_in(dir, "tmomview", "", {"--scatterers", "element.sca", "element.tor"}).status, 0);
  const RunResult tor = run_in(dir, "tmomview", "", {"element.tor"});
  const RunResult sca = run_in(dir, "tmomview", "", {"element.sca"});
  EXPECT_EQ(sca.status, 0) << sca.out;
  EXPECT_EQ(sca.err, "");
  std::string expected = tor.out;
  expected.replace(expected.find("element.tor"), 11, "element.sca");
  EXPECT_EQ(sca.out, expected);

  const std::string records = RECORDS;
  // The records with the first (or last) `from` made `to`.
  auto changed = [](std::string s, const std::string& from, const std::string& to, bool last = false) {
    const std::size_t at = last ? s.rfind(from) : s.find(from);
    return s.replace(at, from.size(), to);
  };
  struct Case {
    const char* what;
    std::string text;
    std::string finding;
    int errors;
  };
  const Case cases[] = {
      // The ")" is the record's last line; without it the arm does not read.
      {"a count one short", changed(records, "11\n", "10\n"),
       "bad.sca:18: error: the last line of the record of line 8 (10 lines), line 18, is not empty: quenlot writes a "
       "blank in its place; it is the ')' of the record's object, so the count should be 11", 2},
      // Then the ")" is read where the next count line should stand.
      {"a count two short", changed(records, "11\n", "9\n"),
       "bad.sca:17: error: the last line of the record of line 8 (9 lines), line 17, is not empty: quenlot writes a "
       "blank in its place", 3},
      // The count line after it is then the record's last line, and the next
      // record starts at the arm's header.
      {"a count one long", changed(records, "6\n", "7\n"),
       "bad.sca:1: error: tabulated_mesh 'plate' ends on line 6, so its record's count should be 6, not 7 (its lines "
       "and the empty line after them): quenlot writes a blank in place of the record's last line", 2},
      {"the file ends early", changed(records, "11\n", "12\n"),
       "bad.sca:8: error: the count line says 12 lines follow; the file ends after 11 lines", 1},
      {"line 3 is no coor_sys", changed(records, "(\n  coor_sys         : ref(cs)\n  file_name        : plate.msh\n",
                                        "(\n  file_name        : plate.msh\n  coor_sys         : ref(cs)\n"),
       "bad.sca:4: error: tabulated_mesh 'plate' has its coor_sys member on line 5: quenlot writes the element's "
       "coor_sys in place of line 3 of the record, line 4", 1},
      // quenlot writes a blank there, so the object reads.
      {"a last line that is not empty", changed(records, ")\n\n", ")\n!\n", true),
       "bad.sca:19: error: the last line of the record of line 8 (11 lines), line 19, is not empty: quenlot writes a "
       "blank in its place", 1},
      {"two objects in one record", changed(changed(records, ")\n\n11\n", ")\n\n"), "6\n", "17\n"),
       "bad.sca:8: error: the record of line 1 (17 lines) holds a second object, 'arm': quenlot copies one object per "
       "record, each after its own count line", 1},
      {"a count line that is no number", changed(records, "11\n", "eleven\n"),
       "bad.sca:8: error: expected the count line of a record (the number of the lines of its object, its empty last "
       "line included), found 'eleven'", 1},
  };
  for (const Case& c : cases) {
    dir.write("bad.sca", c.text);
    const RunResult r = run_in(dir, "tmomview", "", {"bad.sca"});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_NE(r.out.find("\n" + c.finding + "\n"), std::string::npos) << c.what << "\n" << r.out;
    EXPECT_NE(r.out.find("\n" + std::to_string(c.errors) + (c.errors == 1 ? " error" : " errors") + ", 0 warnings\n"),
              std::string::npos)
        << c.what << "\n"
        << r.out;
  }
  // A TOR file whose first object is named by digits stays a TOR file.
  dir.write("digits.tor", changed(records, "arm  ", "11  ").substr(records.find("11\n") + 3));
  const RunResult digits = run_in(dir, "tmomview", "", {"digits.tor"});
  EXPECT_EQ(digits.status, 0) << digits.out;
  EXPECT_NE(digits.out.find("files: digits.tor (1 object)\n"), std::string::npos) << digits.out;
}

TEST(TmomviewScatterers, ARefusedObjectLeavesTheOutputAsItWas) {
  TempDir dir;
  dir.write("element.tor", std::string(ELEMENT) +
                               "f1  frequency_range\n(\n  frequency_range : struct(start_frequency: 1 GHz)\n)\n"
                               "arm2  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n");
  dir.write("element.sca", "kept\n");
  const RunResult r = run_in(dir, "tmomview", "", {"--scatterers", "element.sca", "element.tor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "element.tor:16: error: object 'f1': a frequency_range is no scatterer, and quenlot lists every object of "
            "the file in each element's scatterer_cluster\n"
            "element.tor:20: warning: in an array of 21 or more elements 'arm21' is both element 21's copy of 'arm' "
            "and element 1's copy of 'arm2'\n"
            "tmomview: error: 'element.sca' not written: 1 error\n");
  EXPECT_EQ(dir.read("element.sca"), "kept\n");

  // A warning alone does not stop the writing, unless warnings count as errors.
  dir.write("warned.tor", std::string(ELEMENT) + "arm2  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n");
  const RunResult warned = run_in(dir, "tmomview", "", {"--scatterers", "warned.sca", "warned.tor"});
  EXPECT_EQ(warned.status, 0);
  EXPECT_EQ(warned.out, "3\nplate\narm\narm2\n");
  const RunResult werror = run_in(dir, "tmomview", "", {"--werror", "--scatterers", "other.sca", "warned.tor"});
  EXPECT_EQ(werror.status, 1);
  EXPECT_NE(werror.err.find("'other.sca' not written: 1 error (warnings counted as errors)\n"), std::string::npos)
      << werror.err;
  EXPECT_FALSE(dir.exists("other.sca"));

  // Text that does not read, a mesh file, a missing file.
  dir.write("bad.tor", "w  curved_wire\n(\n  coor_sys : ref(cs),,\n)\n");
  const RunResult bad = run_in(dir, "tmomview", "", {"--scatterers", "bad.sca", "bad.tor"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, "bad.tor:3:22: error: unexpected ','\ntmomview: error: 'bad.sca' not written: the TOR file does not read\n");
  dir.write("plate.msh", "[version]\n");
  const RunResult mesh = run_in(dir, "tmomview", "", {"--scatterers", "bad.sca", "plate.msh"});
  EXPECT_EQ(mesh.status, 1);
  EXPECT_EQ(mesh.err, "plate.msh: error: this is a mesh file; give the TOR file of the element\n");
  const RunResult missing = run_in(dir, "tmomview", "", {"--scatterers", "bad.sca", "missing.tor"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tmomview: error: cannot read missing.tor: No such file or directory\n");
  EXPECT_FALSE(dir.exists("bad.sca"));
  // No temporary file is left behind by any of these runs.
  std::set<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) files.insert(entry.path().filename());
  EXPECT_EQ(files, (std::set<std::string>{"bad.tor", "element.sca", "element.tor", "plate.msh", "warned.sca",
                                          "warned.tor"}));
}

TEST(TmomviewScatterers, UsageErrors) {
  TempDir dir;
  dir.write("a.tor", ELEMENT);
  // An empty value after '=' is told apart from a missing one. Naming the same TOR file twice
  // counts as two files.
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"--scatterers"}, "tmomview: option '--scatterers' requires an argument"},
      {{"--scatterers=", "a.tor"}, "tmomview: invalid argument '' for '--scatterers'"},
      {{"--scatterers", "out.sca", "a.tor", "a.tor"}, "tmomview: option '--scatterers' takes one TOR file, not 2"},
      {{"--json", "--scatterers", "out.sca", "a.tor"},
       "tmomview: option '--scatterers' prints answers, not JSON: leave out '--json'"},
  };
  for (const auto& c : cases) {
    const RunResult r = run_in(dir, "tmomview", "", c.args);
    EXPECT_EQ(r.status, 2) << c.first_line;
    EXPECT_EQ(r.err, c.first_line + "\nTry 'tmomview --help' for more information.\n");
  }
  // Two of the cases name out.sca with a readable TOR file, so the command line must be refused
  // before any output is made.
  EXPECT_FALSE(dir.exists("out.sca"));
}

}  // namespace
