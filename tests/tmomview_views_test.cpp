// tmomview --vtu and --svg as a whole process: the files written, where they go,
// what is refused, and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "html.h"
#include "run.h"

namespace {

// One four-node patch and no more. Together with the two nodes and one segment of the dipole in
// MODEL it fixes the counts the tests look for, 4 + 2 = 6 points and 1 + 1 = 2 cells, so a change
// here changes those numbers too.
const std::string PLATE_MESH =
    "[version]\nTICRA Mesh File, Version 1.0\n[title]\n test\n[region] 0\n 1.0  1.0  0.\n"
    "[node] 1\n  5.0000000E-01  2.9999998E-01  0.0000000E+00\n[node] 2\n -5.0000000E-01  2.9999998E-01  0.0000000E+00\n"
    "[node] 3\n -5.0000000E-01 -2.9999998E-01  0.0000000E+00\n[node] 4\n  5.0000000E-01 -2.9999998E-01  0.0000000E+00\n"
    "[patch]   1\n 4    0   0  0.0000  0.0000\n     1     2     3     4\n";

// The mesh is named by a relative path, so plate.msh has to lie beside a.tor. The coordinate
// system cs is referred to but defined nowhere, and the runs still count on 0 errors and 0
// warnings. The mm of the dipole is the unit expected in the picture.
const std::string MODEL =
    "ground  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : plate.msh\n)\n"
    "dipole  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n"
    "     struct(x: -2.500000E+02 mm, y:  0.000000E+00 mm, z:  2.500000E+02 mm),\n"
    "     struct(x:  2.500000E+02 mm, y:  0.000000E+00 mm, z:  2.500000E+02 mm),\n    ),\n"
    "  radius           :  1.000000E+00 mm\n)\n";

// Each Dir is a fresh directory holding just the model and its mesh. The listing in
// AnExistingFileIsReplacedWhole names both files, so a further file written here has to be added
// there.
struct Dir {
  TempDir dir;
  Dir() {
    dir.write("a.tor", MODEL);
    dir.write("plate.msh", PLATE_MESH);
  }
  RunResult run(const std::vector<std::string>& args) const { return run_in(dir, "tmomview", "", args); }
};

TEST(TmomviewViews, BothFilesBesideTheSummary) {
  Dir d;
  const RunResult plain = d.run({"a.tor"});
  // One option takes its file as the next argument and the other after "=", so both spellings are
  // covered by one run.
  const RunResult r = d.run({"--vtu", "m.vtu", "--svg=m.svg", "a.tor"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Asking for views must not alter the summary: it is compared with that of a run without them.
  EXPECT_EQ(r.out, plain.out);
  const std::string vtu = d.dir.read("m.vtu");
  EXPECT_NE(vtu.find("<Piece NumberOfPoints=\"6\" NumberOfCells=\"2\">"), std::string::npos) << vtu;
  const std::string svg = d.dir.read("m.svg");
  EXPECT_NE(svg.find("<title>tmomview: a.tor</title>"), std::string::npos);
  // A scale bar in each view, in the unit of the TOR file: a round length.
  std::size_t bars = 0;
  // Each hit is the end of a text element; going back to the last '>' gives what stands before the
  // unit. From ">200 mm</text>" that is "200". Searching on from at + 1 keeps the loop moving.
  for (std::size_t at = svg.find(" mm</text>"); at != std::string::npos; at = svg.find(" mm</text>", at + 1)) {
    const std::string number = svg.substr(svg.rfind('>', at) + 1, at - svg.rfind('>', at) - 1);
    if (number.find_first_not_of("0123456789.") != std::string::npos) continue;  // not a bar's
    // A round length is 1, 2 or 5 followed by nothing but zeros: 200 passes, 250 fails at its
    // second digit, and so would 0.5 at its leading zero.
    EXPECT_TRUE(number.find_first_of("125") == 0 && number.find_first_not_of('0', 1) == std::string::npos) << number;
    ++bars;
  }
  // One bar for the large view and one for each of the three small ones. Without this count the
  // loop would pass on a picture that has no bar at all.
  EXPECT_EQ(bars, 4u);
  EXPECT_NE(svg.find("lengths in mm"), std::string::npos);
  // The same files again from the same model.
  ASSERT_EQ(d.run({"--svg", "n.svg", "--vtu", "n.vtu", "a.tor"}).status, 0);
  // The second run swaps the options and uses other file names, so equal bytes also show that
  // neither gets into the contents.
  EXPECT_EQ(d.dir.read("n.vtu"), vtu);
  EXPECT_EQ(d.dir.read("n.svg"), svg);
  const std::string help = d.run({"--help"}).out;
  EXPECT_NE(help.find("  --vtu FILE.vtu "), std::string::npos);
  EXPECT_NE(help.find("  --svg FILE.svg "), std::string::npos);
}

TEST(TmomviewViews, WhatIsRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string TRY = "Try 'tmomview --help' for more information.\n";
  // Status 2 goes with a command line that cannot be understood, and the hint at --help follows;
  // status 1 goes with a file that cannot be written. The mesh is protected although only the
  // model names it, and "./plate.msh" is recognised as the same file as "plate.msh".
  const std::vector<Case> cases = {
      {{"a.tor", "--vtu"}, 2, "tmomview: option '--vtu' requires an argument\n" + TRY},
      {{"--svg=", "a.tor"}, 2, "tmomview: invalid argument '' for '--svg'\n" + TRY},
      {{"--vtu", "a.tor", "a.tor"}, 1, "tmomview: error: cannot write a.tor: it is the file a.tor that this run reads\n"},
      {{"--svg", "./plate.msh", "a.tor"}, 1,
       "tmomview: error: cannot write ./plate.msh: it is the file plate.msh that this run reads\n"},
      {{"--vtu", "no/m.vtu", "a.tor"}, 1, "tmomview: error: cannot write no/m.vtu: open failure (No such file or directory)\n"},
      {{"--vtu", "m.x", "--svg", "m.x", "a.tor"}, 1,
       "tmomview: error: cannot write m.x: --vtu and --svg name the same file\n"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that nothing left by one can hide or cause a failure in
    // the next.
    Dir d;
    const RunResult r = d.run(c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
    // Two of the cases name an input as the output; the refusal has to come before that file is
    // truncated.
    EXPECT_EQ(d.dir.read("a.tor"), MODEL);
    EXPECT_EQ(d.dir.read("plate.msh"), PLATE_MESH);
    // When both views name one file, neither is written, not even the first.
    EXPECT_FALSE(d.dir.exists("m.x"));
  }
  // The summary still comes, and the file that can be written is written.
  Dir d;
  const RunResult r = d.run({"--vtu", "no/m.vtu", "--svg", "m.svg", "a.tor"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("0 errors, 0 warnings\n"), std::string::npos);
  EXPECT_TRUE(d.dir.exists("m.svg"));
}

TEST(TmomviewViews, AnExistingFileIsReplacedWhole) {
  Dir d;
  // Filler that would show if the new picture were shorter and merely written over the start: the
  // last characters would then be x and not the closing tag.
  d.dir.write("old.svg", std::string(100000, 'x'));
  ASSERT_EQ(::chmod(d.dir.file("old.svg").c_str(), 0640), 0);
  // The target is relative to the directory of the link, so it leads to the old.svg beside it.
  ASSERT_EQ(::symlink("old.svg", d.dir.file("link.svg").c_str()), 0);
  ASSERT_EQ(d.run({"--svg", "link.svg", "a.tor"}).status, 0);
  struct stat link {}, target {};
  // lstat looks at the link itself. Had the new file been put in place of the link, this would
  // find a regular file.
  ASSERT_EQ(::lstat(d.dir.file("link.svg").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  ASSERT_EQ(::stat(d.dir.file("old.svg").c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 0777, 0640u);
  const std::string svg = d.dir.read("old.svg");
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // No file of the writing is left beside it.
  std::vector<std::string> names;
  // The order of a directory listing is unspecified, hence the sort before the comparison with the
  // full list.
  for (const auto& entry : std::filesystem::directory_iterator(d.dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.tor", "link.svg", "old.svg", "plate.msh"}));
}

TEST(TmomviewViews, AModelReadInPartIsStillDrawn) {
  Dir d;
  d.dir.write("bad.tor", "w  curved_wire\n(\n  nodes  sequence()\n)\n");
  const RunResult r = d.run({"--vtu", "m.vtu", "--svg", "m.svg", "a.tor", "bad.tor"});
  EXPECT_EQ(r.status, 1);
  // The two cells are the plate and the dipole of a.tor; the broken wire adds none.
  EXPECT_NE(d.dir.read("m.vtu").find("NumberOfCells=\"2\""), std::string::npos);
  const std::string svg = d.dir.read("m.svg");
  // The message is also shown in the picture, where its quotes have to be escaped for XML.
  EXPECT_NE(svg.find("bad.tor:3:10: error: expected &apos;:&apos; after &apos;nodes&apos;"), std::string::npos);
}

// "-" writes a view to standard output, and the report then to standard error.
TEST(TmomviewViews, ToStandardOutput) {
  Dir d;
  // The views written to files, and the reports of runs without views, are the reference for the
  // cases below: redirecting must change where the bytes go and not the bytes.
  ASSERT_EQ(d.run({"--svg", "m.svg", "--vtu", "m.vtu", "a.tor"}).status, 0);
  const RunResult plain = d.run({"a.tor"});
  const RunResult json = d.run({"--json", "a.tor"});
  const struct {
    std::vector<std::string> args;
    std::string out, err;
  } cases[] = {
      {{"--svg", "-", "a.tor"}, d.dir.read("m.svg"), plain.out},
      {{"--vtu=-", "--json", "a.tor"}, d.dir.read("m.vtu"), json.out},
      {{"--vtu", "-", "--svg", "n.svg", "a.tor"}, d.dir.read("m.vtu"), plain.out},
  };
  for (const auto& c : cases) {
    const RunResult r = d.run(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
  EXPECT_EQ(d.dir.read("n.svg"), d.dir.read("m.svg"));
  EXPECT_FALSE(d.dir.exists("-"));
  // The page alike: the report after it would make it no page.
  if (model::html_available()) {
    ASSERT_EQ(d.run({"--html", "m.html", "a.tor"}).status, 0);
    const RunResult page = d.run({"--html", "-", "a.tor"});
    EXPECT_EQ(page.status, 0);
    EXPECT_EQ(page.out, d.dir.read("m.html"));
    EXPECT_EQ(page.err, plain.out);
  }
  // Two views on standard output count as two views in one file. Nothing is drawn, and the report
  // still goes to standard error, after the message.
  const RunResult both = d.run({"--vtu", "-", "--svg", "-", "a.tor"});
  EXPECT_EQ(both.status, 1);
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(both.err, "tmomview: error: cannot write -: --vtu and --svg name the same file\n" + plain.out);
  // A file of that name is written through its path.
  ASSERT_EQ(d.run({"--svg", "./-", "a.tor"}).status, 0);
  EXPECT_EQ(d.dir.read("-"), d.dir.read("m.svg"));
}

// --view chooses the large view; the small ones stay.  An octant is named by the
// signs of the direction the viewer looks from.
TEST(TmomviewViews, TheLargeView) {
  Dir d;
  ASSERT_EQ(d.run({"--svg", "iso.svg", "a.tor"}).status, 0);
  const std::string iso = d.dir.read("iso.svg");
  // Without --view the large view is iso, and iso is another name for the octant +x+y+z.
  for (const char* same : {"iso", "+x+y+z"}) {
    ASSERT_EQ(d.run({"--view", same, "--svg", "v.svg", "a.tor"}).status, 0);
    EXPECT_EQ(d.dir.read("v.svg"), iso) << same;
  }
  // Right and up are unit vectors at right angles to the viewing direction. For (1, -1, -1) right
  // is (1, 1, 0)/√2, about 0.7071, and up is (1, -1, 2)/√6, about 0.4082, -0.4082 and 0.8165; both
  // have a zero product with the direction.
  const struct {
    const char* view;
    std::string group, label;
  } cases[] = {
      {"top", "<g id=\"large\" class=\"view\" data-right=\"1 0 0\" data-up=\"0 1 0\"", ">top (x right, y up)<"},
      {"side", "<g id=\"large\" class=\"view\" data-right=\"0 1 0\" data-up=\"0 0 1\"", ">side (y right, z up)<"},
      // From (1, -1, -1): x to the lower right, y to the lower left, z up.
      {"+x-y-z",
       "<g id=\"large\" class=\"view\" data-right=\"0.7071067811865476 0.7071067811865476 0\" data-up=\"0.4082482904638631 "
       "-0.4082482904638631 0.8164965809277261\"",
       ">+x-y-z, from (1, -1, -1)<"},
      {"-x-y+z",
       "<g id=\"large\" class=\"view\" data-right=\"0.7071067811865476 -0.7071067811865476 0\" data-up=\"0.4082482904638631 "
       "0.4082482904638631 0.8164965809277261\"",
       ">-x-y+z, from (-1, -1, 1)<"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(d.run({"--view=" + std::string(c.view), "--svg", "v.svg", "a.tor"}).status, 0);
    const std::string svg = d.dir.read("v.svg");
    EXPECT_NE(svg.find(c.group), std::string::npos) << c.view << "\n" << svg.substr(0, 3000);
    EXPECT_NE(svg.find(c.label), std::string::npos) << c.view;
    for (const char* small : {"<g id=\"top\"", "<g id=\"front\"", "<g id=\"side\""})
      EXPECT_NE(svg.find(small), std::string::npos) << c.view;
    // The three small views are fixed, so once another view is chosen as the large one, iso is not
    // drawn small in its place.
    EXPECT_EQ(svg.find("<g id=\"iso\""), std::string::npos) << c.view;
  }
  // In turn: empty, a sign missing, an axis missing, axes out of order, wrong case, and a
  // character too many.
  for (const char* wrong : {"", "x+y+z", "+x+y", "+y+x+z", "ISO", "+x+y+z+"}) {
    const RunResult r = d.run({"--view", wrong, "--svg", "v.svg", "a.tor"});
    EXPECT_EQ(r.status, 2) << wrong;
    EXPECT_EQ(r.err, "tmomview: invalid argument '" + std::string(wrong) + "' for '--view'\nTry 'tmomview --help' for more information.\n");
  }
}

// A straight wire of `points` nodes 1 mm apart, radius 0.1 mm: so many points for
// the VTK file and one segment fewer for the picture.
std::string long_wire(int points) {
  std::string tor = "w  piecewise_straight_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence(\n";
  for (int i = 0; i < points; ++i) tor += "    struct(x: " + std::to_string(i) + " mm, y: 0 mm, z: 0 mm),\n";
  return tor + "  ),\n  radius : 0.1 mm\n)\n";
}

// The VTK file is binary from 100,001 points on; the picture is drawn at reduced
// detail from 10,001 patches, segments and feed points on.
TEST(TmomviewViews, TheSwitchesOfFormatAndDetail) {
  struct Case {
    int points;
    bool binary;
    const char* reduced;  // the picture's note of reduced detail, or null
  };
  // The wire has one segment fewer than points, so the two limits fall one point apart from what
  // the counts suggest: 10,001 points are 10,000 segments and keep full detail, 10,002 are the
  // first reduced. The format goes by points, so 100,000 is still text and 100,001 binary.
  const Case cases[] = {{10000, false, nullptr},
                        {10001, false, nullptr},
                        {10002, false, "Reduced detail for 10,001 items:"},
                        {99999, false, "Reduced detail for 99,998 items:"},
                        {100000, false, "Reduced detail for 99,999 items:"},
                        {100001, true, "Reduced detail for 100,000 items:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.points) + " points");
    TempDir dir;
    dir.write("w.tor", long_wire(c.points));
    const RunResult r = run_in(dir, "tmomview", "", {"--vtu", "w.vtu", "--svg", "w.svg", "w.tor"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string vtu = dir.read("w.vtu");
    // One line cell per segment.
    EXPECT_NE(vtu.find("<Piece NumberOfPoints=\"" + std::to_string(c.points) + "\" NumberOfCells=\"" +
                       std::to_string(c.points - 1) + "\">"),
              std::string::npos);
    // Comparing the result of the search with the flag checks both sides of the limit: the mark
    // must be absent below it as well as present above.
    EXPECT_EQ(vtu.find(" format=\"binary\"") != std::string::npos, c.binary);
    const std::string svg = dir.read("w.svg");
    EXPECT_EQ(svg.find("Reduced detail for ") != std::string::npos, c.reduced != nullptr);
    // A null pointer must not reach find, which takes it for a C string.
    if (c.reduced) {
      EXPECT_NE(svg.find(c.reduced), std::string::npos);
    }
  }
}

}  // namespace
