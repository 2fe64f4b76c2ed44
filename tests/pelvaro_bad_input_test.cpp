// pelvaro runs that stop: unit labels outside the units table, element position
// files that end early or hold non-numeric records, and more elements than the
// mesh file's patch numbers hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

constexpr std::size_t OPENING = 6;
constexpr std::size_t PLATE = 2 * 49 + 3 * 4;  // lines of one plate

std::string isp(const std::string& unit_line, int elements) {
  std::string s = "header\n++++\n" + unit_line + "\n";
  for (int i = 1; i <= elements; ++i) s += std::to_string(i) + " 0.0 0.0 0.0 0.0 0.0 0.0\n";
  return s;
}

}  // namespace

struct LabelCase {
  std::string unit_line;
  std::string shown;     // the label on the " Input units: " line
  std::string node1_x;   // x of node 1 for an element at x = 1 of that unit, as E15.7
};

class PelvaroLabel : public ::testing::TestWithParam<LabelCase> {};

// The first two characters of the unit line, matched exactly: one character reads
// with a blank after it, the rest of a longer line is ignored, a carriage return
// is not part of the line.
TEST_P(PelvaroLabel, Accepted) {
  const LabelCase& c = GetParam();
  TempDir dir;
  dir.write("a.isp", "h\n++++\n" + c.unit_line + "\n1 1000.0 0.0 0.0 0.0 0.0 0.0\n");
  dir.write("run.ans", "g.msh\na.isp\n1\n6 6\n6\n0\n");
  RunResult r = run_in(dir, "pelvaro", "1\nrun.ans\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n Input units: " + c.shown + "\n"), std::string::npos) << r.out;
  auto mesh = lines_of(dir.read("g.msh"));
  ASSERT_GT(mesh.size(), OPENING + 1);
  EXPECT_EQ(mesh[OPENING], "[node] 1");
  EXPECT_EQ(mesh[OPENING + 1], c.node1_x + "  0.0000000E+00  0.0000000E+00");
}

INSTANTIATE_TEST_SUITE_P(Labels, PelvaroLabel,
                         ::testing::Values(LabelCase{"m", "m ", "  1.0000000E+03"},
                                           LabelCase{"m\r", "m ", "  1.0000000E+03"},
                                           LabelCase{"mm", "mm", "  1.0000000E+00"},
                                           LabelCase{"cmeters", "cm", "  1.0000000E+01"},
                                           LabelCase{"ft", "ft", "  3.0480002E+02"}));

struct UnknownLabelCase {
  std::string line;   // the unit line
  std::string shown;  // the label as the diagnostic quotes it
};

class PelvaroUnknownLabel : public ::testing::TestWithParam<UnknownLabelCase> {};

// A label outside the table ends the run right after the unit line: the plain stop
// line on standard output, one line on standard error naming the label (its two
// characters), the file and the line, exit 1, and the mesh keeps the complete plate
// of the earlier file.
TEST_P(PelvaroUnknownLabel, Terminated) {
  TempDir dir;
  dir.write("good.isp", isp("m", 1));
  dir.write("bad.isp", isp(GetParam().line, 1));
  dir.write("run.ans", "g.msh\ngood.isp\n1\n6 6\n6\n1\nbad.isp\n1\n6 6\n6\n0\n");
  RunResult r = run_in(dir, "pelvaro", "1\nrun.ans\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pelvaro: error: unit label '" + GetParam().shown +
                       "' of bad.isp, line 3, is not one of in, ft, mm, cm and m (in lower case)\n");
  const std::string tail = " Enter number of array elements            1\nStop - Program terminated.\n";
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(lines_of(dir.read("g.msh")).size(), OPENING + PLATE);
}

INSTANTIATE_TEST_SUITE_P(Labels, PelvaroUnknownLabel,
                         ::testing::Values(UnknownLabelCase{"MM", "MM"}, UnknownLabelCase{" m", " m"},
                                           UnknownLabelCase{"M", "M"}, UnknownLabelCase{"", ""},
                                           UnknownLabelCase{"mMeters", "mM"}));

struct BadFileCase {
  const char* what;
  std::string content;   // the element position file; empty: not written at all
  int n;
  std::string error;     // standard error after "pelvaro: error: "
  std::size_t plates;    // complete plates in the mesh
};

class PelvaroBadFile : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(PelvaroBadFile, Stops) {
  const BadFileCase& c = GetParam();
  TempDir dir;
  if (!c.content.empty()) dir.write("x.isp", c.content);
  dir.write("run.ans", "g.msh\nx.isp\n" + std::to_string(c.n) + "\n6 6\n6\n0\n");
  RunResult r = run_in(dir, "pelvaro", "1\nrun.ans\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pelvaro: error: " + c.error + "\n");
  EXPECT_EQ(lines_of(dir.read("g.msh")).size(), OPENING + c.plates * PLATE);
  EXPECT_EQ(dir.exists("x.isp"), !c.content.empty());
}

const std::string EOF32 = "end-of-file during read, unit 32, file x.isp";

INSTANTIATE_TEST_SUITE_P(
    Files, PelvaroBadFile,
    ::testing::Values(
        BadFileCase{"missing", "", 1, "file not found, unit 32, file x.isp", 0},
        BadFileCase{"no terminator", "header\n+++ almost\n", 1, EOF32 + ", line 3", 0},
        BadFileCase{"no unit line", "header\n++++\n", 1, EOF32 + ", line 3", 0},
        BadFileCase{"fewer records than N", isp("m", 2), 3, EOF32 + ", line 6", 2},
        BadFileCase{"letters in a record", "h\n++++\nm\n1 0 0 0 0 0 0\n2 0 zero 0 0 0 0\n", 2,
                    "list-directed I/O syntax error, unit 32, file x.isp, line 5", 1},
        BadFileCase{"decimal element number", "h\n++++\nm\n1.5 0 0 0 0 0 0\n", 1,
                    "input conversion error, unit 32, file x.isp, line 4", 0}),
    [](const auto& test) {
      std::string s = test.param.what;
      for (char& ch : s)
        if (ch == ' ') ch = '_';
      return s;
    });

struct LimitCase {
  std::vector<int> files;  // elements per file
  bool refused;
};

class PelvaroElementLimit : public ::testing::TestWithParam<LimitCase> {};

// 249 plates use patches up to 996; element 250 of the run, counted over all files,
// would need 997 to 1000 and is refused before its first node is written.
TEST_P(PelvaroElementLimit, PatchNumbersUpTo999) {
  const LimitCase& c = GetParam();
  TempDir dir;
  std::string answers = "g.msh\n";
  int total = 0;
  for (std::size_t f = 0; f < c.files.size(); ++f) {
    std::string name = "f" + std::to_string(f) + ".isp";
    dir.write(name, isp("m", c.files[f]));
    answers += name + "\n" + std::to_string(c.files[f]) + "\n6 6\n6\n" +
               (f + 1 < c.files.size() ? "1\n" : "0\n");
    total += c.files[f];
  }
  dir.write("run.ans", answers);
  RunResult r = run_in(dir, "pelvaro", "1\nrun.ans\n");
  auto mesh = lines_of(dir.read("g.msh"));
  if (c.refused) {
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("pelvaro: error: element 250 ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("999"), std::string::npos) << r.err;
    ASSERT_EQ(mesh.size(), OPENING + 249 * PLATE);
    EXPECT_EQ(mesh[mesh.size() - 3], "[patch] 996");
  } else {
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(mesh.size(), OPENING + static_cast<std::size_t>(total) * PLATE);
    EXPECT_EQ(mesh[mesh.size() - 3], "[patch] 996");
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, PelvaroElementLimit,
                         ::testing::Values(LimitCase{{249}, false}, LimitCase{{250}, true},
                                           LimitCase{{200, 49}, false},
                                           LimitCase{{200, 60}, true}));
