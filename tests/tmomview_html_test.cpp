// tmomview --html as a whole process: the page beside the summary, what is
// refused, and a page over an existing file.  The browser tests (tests/browser/)
// open the pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html.h"
#include "run.h"

namespace {

// Runs tmomview as a child process in a temporary folder and compares its exit status, its output
// and the files left there with what is expected. Both tests feed it the one wire object in MODEL.
// The first takes a run without --html as the reference for the summary; the second walks a table
// of command lines that must fail and checks that the input survives.
const std::string MODEL =
    "dipole  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n"
    "     struct(x: -2.500000E+02 mm, y:  0.000000E+00 mm, z:  2.500000E+02 mm),\n"
    "     struct(x:  2.500000E+02 mm, y:  0.000000E+00 mm, z:  2.500000E+02 mm),\n    ),\n"
    "  radius           :  1.000000E+00 mm\n)\n";

TEST(TmomviewHtml, ThePageBesideTheSummary) {
  if (!model::html_available()) GTEST_SKIP() << "this build has no three.js";
  TempDir dir;
  dir.write("a.tor", MODEL);
  const RunResult plain = run_in(dir, "tmomview", "", {"a.tor"});
  const RunResult r = run_in(dir, "tmomview", "", {"--html", "m.html", "a.tor"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, plain.out);
  const std::string page = dir.read("m.html");
  // rfind with position 0 can match only at the very start, so 0 means the page begins with the
  // doctype.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<title>a.tor - tmomview</title>"), std::string::npos);
  EXPECT_NE(page.find("\"unit\":\"mm\",\"unit_metres\":0.001"), std::string::npos);
  // The same page again; over an existing file, the file is replaced whole.
  dir.write("old.html", std::string(3000000, 'x'));
  // Any of the 3000000 filler bytes left behind would break the comparison with the first page,
  // which also shows that the output's name does not alter the page.
  ASSERT_EQ(run_in(dir, "tmomview", "", {"--html=old.html", "a.tor"}).status, 0);
  EXPECT_EQ(dir.read("old.html"), page);
  EXPECT_NE(run_in(dir, "tmomview", "", {"--help"}).out.find("  --html FILE.html "), std::string::npos);
}

TEST(TmomviewHtml, WhatIsRefused) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::string TRY = "Try 'tmomview --help' for more information.\n";
  // Status 2 goes with a malformed option and the TRY hint, status 1 with an output path that
  // clashes.
  const std::vector<Case> cases = {
      {{"a.tor", "--html"}, 2, "tmomview: option '--html' requires an argument\n" + TRY},
      {{"--html=", "a.tor"}, 2, "tmomview: invalid argument '' for '--html'\n" + TRY},
      {{"--html", "a.tor", "a.tor"}, 1, "tmomview: error: cannot write a.tor: it is the file a.tor that this run reads\n"},
      {{"--html", "m.x", "--svg", "m.x", "a.tor"}, 1,
       "tmomview: error: cannot write m.x: --html and --svg name the same file\n"},
      {{"--vtu", "m.x", "--html", "m.x", "a.tor"}, 1,
       "tmomview: error: cannot write m.x: --html and --vtu name the same file\n"},
  };
  for (const Case& c : cases) {
    // Without HTML support only the a.tor case is skipped: it has status 1 and its message lacks
    // "same file".
    if (!model::html_available() && c.status == 1 && c.err.find("same file") == std::string::npos) continue;
    TempDir dir;
    dir.write("a.tor", MODEL);
    const RunResult r = run_in(dir, "tmomview", "", c.args);
    EXPECT_EQ(r.status, c.status) << c.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(dir.read("a.tor"), MODEL);
    EXPECT_FALSE(dir.exists("m.x"));
  }
}

}  // namespace
