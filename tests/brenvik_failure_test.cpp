// brenvik stopping on bad input: one diagnostic line, exit status 1, and the files
// written up to the stop kept as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

// Joins the first count answers, one per line. A count of 0 gives an empty file and a count past
// the end is cut to the list's size, so the caller sets where the answers run out.
std::string answers(const std::vector<std::string>& lines, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count && k < lines.size(); ++k) text += lines[k] + "\n";
  return text;
}

// Crossed dipoles over the large plate, with a cup answered yes: every question of
// the program is asked, each prompt paired with its answer line.
struct Question {
  const char* prompt;
  const char* answer;
};
// The index of an entry is also the number of answers read before it, and the tests below pick
// questions by fixed index. A new entry in the middle shifts those indices and the limits on k in
// the file checks.
const std::vector<Question> FULL_RUN = {
    {" Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ", "5"},
    {" Enter TOR file addition output file ", "d.tor"},
    {" Ground plane: 0 none, 1 every element, 2 Large ", "2"},
    {" Enter output mesh (*.msh) file for ground plane ", "g.msh"},
    {" Enter Dipole length ", "1"},
    {" Enter wire radius ", "0.001"},
    {" Enter Dipole height over ground ", "0.5"},
    {" Enter Pole Tilt Angle toward Ground, Rotation from X-axis ", "0 0"},
    {" Enter number of Dipoles 1 single 2 Crossed ", "2"},
    {" Enter Feed Points Separation ", "0.1"},
    {" Enter Ground plane Y-axis width, X-axis width along top ", "2 2"},
    {" Enter X-axis center width ", "2"},
    {" Include circular cup? ", "yes"},
    {" Enter cup diameter, height ", "1 1"},
    {" Enter coordinate system name ", "cs"},
    {" Enter x-axis dipole object name ", "dx"},
    {" Enter y-axis dipole object name ", "dy"},
    {" Enter large ground plane X-axis, Y-axis ", "2 1"},
};

std::vector<std::string> full_answers() {
  std::vector<std::string> a;
  for (const auto& q : FULL_RUN) a.push_back(q.answer);
  return a;
}

// Where a read from the answer file failed: its line and the question asked.
std::string where(std::size_t line, std::size_t question) {
  // Each prompt starts and ends with one blank, which the diagnostic leaves out: " Enter wire
  // radius " is quoted as "Enter wire radius".
  std::string q = FULL_RUN[question].prompt;
  return ", line " + std::to_string(line) + " (answer to \"" + q.substr(1, q.size() - 2) + "\")";
}

// The answer file lies in the folder the program runs in. The console supplies only the choice 1,
// for file input, and the file's name.
RunResult replay(const TempDir& dir, const std::string& text) {
  dir.write("a.ans", text);
  return run_in(dir, "brenvik", "1\na.ans\n");
}

TEST(BrenvikFailure, AnswerFileRunningOutAtEachQuestion) {
  const std::vector<std::string> all = full_answers();
  // The full list has to succeed first; otherwise a stop in the loop could come from a wrong
  // answer and not from a missing one.
  ASSERT_EQ(replay(TempDir(), answers(all, all.size())).status, 0);
  for (std::size_t k = 0; k < all.size(); ++k) {
    SCOPED_TRACE(FULL_RUN[k].prompt);
    TempDir dir;
    RunResult r = replay(dir, answers(all, k));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brenvik: error: end-of-file during read, unit 50, file a.ans" + where(k + 1, k) + "\n");
    // The stop comes at this question's prompt; the open line is ended.
    std::vector<std::string> out = lines_of(r.out);
    ASSERT_FALSE(out.empty());
    const std::string p = FULL_RUN[k].prompt;
    // The length is checked first because the unsigned subtraction below would wrap on a shorter
    // line.
    ASSERT_GE(out.back().size(), p.size());
    EXPECT_EQ(out.back().substr(out.back().size() - p.size()), p);
    EXPECT_EQ(r.out.back(), '\n');
    // Files named so far exist; the TOR text written so far is kept.
    EXPECT_EQ(dir.exists("d.tor"), k >= 2);
    // The mesh name is answer 3 counting from zero, so it has been read once k reaches 4; the TOR
    // name is answer 1, which gives the limit 2 above.
    EXPECT_EQ(dir.exists("g.msh"), k >= 4);
  }
}

TEST(BrenvikFailure, StopAtThePlateSizeKeepsTheOpeningLinesAndBothDipoles) {
  const std::vector<std::string> all = full_answers();
  TempDir dir;
  // Only the last answer, the plate's size, is left out. The mesh header is written by then, but
  // no node or patch.
  RunResult r = replay(dir, answers(all, all.size() - 1));
  ASSERT_EQ(r.status, 1);
  std::vector<std::string> mesh = lines_of(dir.read("g.msh"));
  std::vector<std::string> opening = {"[version]", "TICRA Mesh File, Version 1.0", "[title]",
                                      " MoM Mesh Ground Plane instead of each Array Element", "[region] 0",
                                      " 1.0  1.0  0."};
  EXPECT_EQ(mesh, opening);
  std::string tor = dir.read("d.tor");
  EXPECT_NE(tor.find("dx  piecewise_straight_wire\n"), std::string::npos);
  EXPECT_NE(tor.find("dy  piecewise_straight_wire\n"), std::string::npos);
}

struct BadAnswer {
  std::size_t question;  // index into FULL_RUN
  const char* answer;
  const char* condition;
};

TEST(BrenvikFailure, MalformedAnswers) {
  // Text that is no number gives the syntax error. A number that does not fit the value asked for
  // gives the conversion error: 1.5 for a whole number, 1e40 above the 32-bit float limit of about
  // 3.4e38, 99999999999 above the 32-bit integer limit 2147483647. The two-value cases go wrong in
  // their second value.
  const std::vector<BadAnswer> cases = {
      {0, "five", "list-directed I/O syntax error"},
      {2, "1.5", "input conversion error"},
      {4, "x1", "list-directed I/O syntax error"},
      {5, "1e40", "input conversion error"},
      {7, "0 'a'", "list-directed I/O syntax error"},
      {8, "2.0", "input conversion error"},
      {8, "99999999999", "input conversion error"},
      {17, "2 ?", "list-directed I/O syntax error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(FULL_RUN[c.question].prompt) + c.answer);
    std::vector<std::string> all = full_answers();
    // The list keeps its full length, so the stop belongs to this answer and not to the end of the
    // file.
    all[c.question] = c.answer;
    TempDir dir;
    RunResult r = replay(dir, answers(all, all.size()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("brenvik: error: ") + c.condition + ", unit 50, file a.ans" +
                         where(c.question + 1, c.question) + "\n");
  }
}

TEST(BrenvikFailure, UnitsCodeOutOfRangeStopsBeforeAnyFile) {
  for (const char* code : {"0", "6", "-1"}) {
    SCOPED_TRACE(code);
    std::vector<std::string> all = full_answers();
    all[0] = code;
    TempDir dir;
    RunResult r = replay(dir, answers(all, all.size()));
    EXPECT_EQ(r.status, 1);
    // One plain diagnostic line after the echo of the code.
    EXPECT_EQ(r.err.rfind("brenvik: error: ", 0), 0u) << r.err;
    EXPECT_EQ(lines_of(r.err).size(), 1u);
    // The code is echoed right-justified in 12 columns: 11 blanks before "0", 10 before "-1".
    const std::string echo =
        " Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m " + std::string(12 - std::string(code).size(), ' ') + code + "\n";
    ASSERT_GE(r.out.size(), echo.size());
    EXPECT_EQ(r.out.substr(r.out.size() - echo.size()), echo);
    EXPECT_FALSE(dir.exists("d.tor"));
  }
}

TEST(BrenvikFailure, OutputFileInAMissingFolder) {
  {
    std::vector<std::string> all = full_answers();
    all[1] = "nowhere/d.tor";
    TempDir dir;
    RunResult r = replay(dir, answers(all, all.size()));
    EXPECT_EQ(r.status, 1);
    // An open is not a read, so the diagnostic names no answer line and no question.
    EXPECT_EQ(r.err, "brenvik: error: open failure, unit 41, file nowhere/d.tor\n");
  }
  {
    std::vector<std::string> all = full_answers();
    all[3] = "nowhere/g.msh";
    TempDir dir;
    RunResult r = replay(dir, answers(all, all.size()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brenvik: error: open failure, unit 40, file nowhere/g.msh\n");
    // The TOR file is opened before the mesh file is named and has no text yet, so it is left
    // behind empty.
    ASSERT_TRUE(dir.exists("d.tor"));
    EXPECT_EQ(dir.read("d.tor"), "");
  }
}

TEST(BrenvikFailure, OutputFileThatIsAnOpenFileIsRefused) {
  {
    // A TOR file named like the answer file would destroy the answers being read.
    std::vector<std::string> all = full_answers();
    all[1] = "a.ans";
    TempDir dir;
    const std::string text = answers(all, all.size());
    RunResult r = replay(dir, text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brenvik: error: open failure, unit 41, file a.ans\n");
    EXPECT_EQ(dir.read("a.ans"), text);
  }
  {
    std::vector<std::string> all = full_answers();
    // Here two outputs clash: d.tor is already open on unit 41 when unit 40 asks for it.
    all[3] = "d.tor";
    TempDir dir;
    RunResult r = replay(dir, answers(all, all.size()));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brenvik: error: open failure, unit 40, file d.tor\n");
  }
}

TEST(BrenvikFailure, MissingAnswerFile) {
  TempDir dir;
  RunResult r = run_in(dir, "brenvik", "1\nnone.ans\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "brenvik: error: file not found, unit 50, file none.ans\n");
  EXPECT_FALSE(dir.exists("none.ans"));
}

}  // namespace
