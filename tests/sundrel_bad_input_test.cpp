// sundrel runs that stop: helices the point list cannot take, units codes out of
// range, malformed answers and answer files that run out.  One diagnostic line,
// exit status 1, files written so far kept.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "run.h"

namespace {

// Answer lines of one run, by default those of examples/sundrel/helix_rh_taper_nocup.ans
// (N = 3, Np = 8, N0 = 0.5, K0 = 2, T = 50, Nt = 1).
std::vector<std::string> example_answers() {
  return {"5", "h.tor", "h.msh", "2", "0.01", "1", "3 8", "45", "0.5 2", "45 1", "50 1", "6 6", "6", "no",
          "cs", "ground", "feed", "helix"};
}

enum Row { UNITS = 0, D = 3, TURNS = 6, INITIAL = 8, TAPER = 10, CUP = 13, CS = 14, FEED = 16 };

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

struct Stopped {
  RunResult result;
  std::vector<std::string> out;
  bool tor_exists = false, mesh_exists = false;
  std::string tor, mesh;
};

Stopped run_answers(const std::string& answers) {
  TempDir dir;
  dir.write("h.ans", answers);
  Stopped s;
  s.result = run_in(dir, "sundrel", "1\nh.ans\n");
  s.out = lines_of(s.result.out);
  s.tor_exists = dir.exists("h.tor");
  s.mesh_exists = dir.exists("h.msh");
  s.tor = dir.read("h.tor");
  s.mesh = dir.read("h.msh");
  return s;
}

// One diagnostic line on standard error.
void expect_one_diagnostic(const Stopped& s, const std::string& message) {
  EXPECT_EQ(s.result.status, 1);
  EXPECT_EQ(s.result.err, "sundrel: error: " + message + "\n");
}

struct Refusal {
  const char* what;
  std::string turns, initial, taper;
  const char* reason;  // the words that tell which check refused
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.what; }

class SundrelRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SundrelRefusal, StopsRightAfterTheTaperAnswer) {
  const Refusal& c = GetParam();
  std::vector<std::string> a = example_answers();
  a[TURNS] = c.turns;
  a[INITIAL] = c.initial;
  a[TAPER] = c.taper;
  Stopped s = run_answers(joined(a));
  EXPECT_EQ(s.result.status, 1);
  ASSERT_EQ(lines_of(s.result.err).size(), 1u) << s.result.err;
  EXPECT_EQ(s.result.err.rfind("sundrel: error: ", 0), 0u);
  EXPECT_NE(s.result.err.find(c.reason), std::string::npos) << s.result.err;
  // The echo of the taper answer is the last console line; both files are open
  // and still empty.
  ASSERT_FALSE(s.out.empty());
  EXPECT_EQ(s.out.back().rfind(" Enter final turn taper (%), number of turns ", 0), 0u) << s.out.back();
  EXPECT_TRUE(s.tor_exists);
  EXPECT_TRUE(s.mesh_exists);
  EXPECT_EQ(s.tor, "");
  EXPECT_EQ(s.mesh, "");
}

const char* const FEW_INITIAL = "at least 1 point";
const char* const NEGATIVE_MAIN = "negative number of points";
const char* const TOO_MANY = "more than 501 points";

INSTANTIATE_TEST_SUITE_P(
    Choices, SundrelRefusal,
    ::testing::Values(
        Refusal{"no_initial_points", "3 8", "0.5 0", "50 1", FEW_INITIAL},
        // Checked first: also the main section is negative here.
        Refusal{"negative_initial_points_first", "1 8", "0.5 -3", "50 1", FEW_INITIAL},
        // Nm = -0.5: trunc(-0.49 * 8) = -3.
        Refusal{"turns_below_sections", "1 8", "0.5 2", "50 1", NEGATIVE_MAIN},
        // Nm = -0.3 with Np answered 2 would give trunc(-0.58) = 0; raised to 4 it is -1.
        Refusal{"negative_after_np_raise", "1.2 2", "0.5 2", "50 1", NEGATIVE_MAIN},
        // Checked before the point total: 1000 initial points as well.
        Refusal{"negative_before_total", "1 8", "0.5 1000", "50 1", NEGATIVE_MAIN},
        // 1 + 2 + 498 + the leftover point = 502.
        Refusal{"leftover_past_501", "62.8 8", "0.5 2", "50 0", TOO_MANY},
        // 1 + 600 initial points, a main section of trunc(0.01 * 4) = 0.
        Refusal{"initial_points_past_501", "0.5 4", "0.5 600", "50 0", TOO_MANY},
        // 1 + 2 + 0 + 2 * 62.5 * 4 = 503.
        Refusal{"taper_past_501", "63 4", "0.5 2", "50 62.5", TOO_MANY}),
    [](const ::testing::TestParamInfo<Refusal>& test) { return std::string(test.param.what); });

TEST(SundrelBadInput, SmallDeficitGivesEmptyMainSection) {
  // Nm = -0.2: trunc(-0.19 * 4) = 0 points, not negative; the helix is built: point 3
  // at 1 + pi, then 8 taper points of height pi Dk / 8 with Dk summing to 11.5.
  std::vector<std::string> a = example_answers();
  a[TURNS] = "1.3 4";
  Stopped s = run_answers(joined(a));
  EXPECT_EQ(s.result.status, 0) << s.result.err;
  EXPECT_EQ(s.out[s.out.size() - 2], " Helix length:     8.658 Lines in Curve Object:  19");
}

TEST(SundrelBadInput, UnitsOutOfRangeStopBeforeAnyFile) {
  for (const char* code : {"0", "6", "-1"}) {
    std::vector<std::string> a = example_answers();
    a[UNITS] = code;
    Stopped s = run_answers(joined(a));
    EXPECT_EQ(s.result.status, 1) << code;
    ASSERT_EQ(lines_of(s.result.err).size(), 1u) << s.result.err;
    EXPECT_EQ(s.result.err.rfind("sundrel: error: ", 0), 0u);
    EXPECT_FALSE(s.tor_exists) << code;
    EXPECT_FALSE(s.mesh_exists) << code;
    ASSERT_EQ(s.out.size(), 2u);
    EXPECT_EQ(s.out[1].substr(s.out[1].size() - 12), std::string(11 - std::string(code).size(), ' ') +
                                                           " " + code);
  }
}

TEST(SundrelBadInput, MalformedAnswers) {
  struct Case {
    int row;
    const char* answer;
    const char* condition;
    const char* question;
  };
  const Case cases[] = {
      {D, "two", "list-directed I/O syntax error", "Enter Helix diameter"},
      {TURNS, "3 8.5", "input conversion error", "Enter number of turns, Model pts. per turn"},
      {INITIAL, "0.5 3000000000", "input conversion error", "Enter initial impedance helix: turns, pts"},
      {D, "1e99", "input conversion error", "Enter Helix diameter"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> a = example_answers();
    a[static_cast<std::size_t>(c.row)] = c.answer;
    Stopped s = run_answers(joined(a));
    expect_one_diagnostic(s, std::string(c.condition) + ", unit 50, file h.ans, line " + std::to_string(c.row + 1) +
                                 " (answer to \"" + c.question + "\")");
    EXPECT_TRUE(s.tor_exists);
    EXPECT_TRUE(s.mesh_exists);
    EXPECT_EQ(s.tor, "");
    EXPECT_EQ(s.mesh, "");
  }
}

TEST(SundrelBadInput, AnswerFileEndsAmongTheNumbers) {
  std::vector<std::string> a = example_answers();
  a.resize(TURNS);
  Stopped s = run_answers(joined(a));
  expect_one_diagnostic(
      s, "end-of-file during read, unit 50, file h.ans, line 7 (answer to \"Enter number of turns, Model pts. per turn\")");
  EXPECT_EQ(s.tor, "");
  EXPECT_EQ(s.mesh, "");
  // The open prompt is ended before the stop.
  EXPECT_EQ(s.out.back(), " Enter number of turns, Model pts. per turn ");
}

TEST(SundrelBadInput, AnswerFileEndsAtTheFeedProbeName) {
  std::vector<std::string> a = example_answers();
  a.resize(FEED);
  Stopped s = run_answers(joined(a));
  expect_one_diagnostic(s, "end-of-file during read, unit 50, file h.ans, line 17 (answer to \"Enter feed probe object name\")");
  // The mesh is complete; the TOR file keeps the mesh reference.
  EXPECT_EQ(lines_of(s.mesh).size(), 284u);
  EXPECT_EQ(s.tor, "ground  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : h.msh\n)\n");
  EXPECT_EQ(s.out.back(), " Enter feed probe object name ");
}

TEST(SundrelBadInput, AnswerFileEndsAtTheHelixName) {
  std::vector<std::string> a = example_answers();
  a.pop_back();
  Stopped s = run_answers(joined(a));
  // The question is the summary prompt's last line only.
  expect_one_diagnostic(
      s, "end-of-file during read, unit 50, file h.ans, line 18 (answer to \"Enter object name for helix curved wire\")");
  const std::vector<std::string> tor = lines_of(s.tor);
  ASSERT_EQ(tor.size(), 15u);
  EXPECT_EQ(tor[5], "feed  piecewise_straight_wire");
  EXPECT_EQ(tor.back(), ")");
  // Every point was traced before the summary.
  ASSERT_GE(s.out.size(), 2u);
  EXPECT_EQ(s.out[s.out.size() - 2], " Helix length:    18.181 Lines in Curve Object:  39");
  EXPECT_EQ(s.out.back(), " Enter object name for helix curved wire ");
}

TEST(SundrelBadInput, MissingCupSizeAfterYes) {
  std::vector<std::string> a = example_answers();
  a[CUP] = "yes";
  a.resize(CUP + 1);
  Stopped s = run_answers(joined(a));
  expect_one_diagnostic(s, "end-of-file during read, unit 50, file h.ans, line 15 (answer to \"Enter cup diameter, height\")");
  EXPECT_EQ(s.mesh, "");
}

TEST(SundrelBadInput, MissingAnswerFile) {
  TempDir dir;
  RunResult r = run_in(dir, "sundrel", "1\nnope.ans\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "sundrel: error: file not found, unit 50, file nope.ans\n");
  EXPECT_FALSE(dir.exists("nope.ans"));
}

}  // namespace
