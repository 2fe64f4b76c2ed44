// Whole runs of quenlot that stop: one diagnostic line naming the condition, the
// channel and the file, exit status 1, and the TOR file as far as it was written.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "run.h"

namespace {

// Typed at the console: 1 chooses file input, then comes the name of the answer file that run_case
// writes.
const std::string REPLAY = "1\nrun.ans\n";

// Two elements, one three-line scatterer record, one cycle with one feed.
const std::map<std::string, std::string> BASE_FILES = {
    {"run.isp", "array\n++++\nm\n1 0.0 0.0 0.0 0 0 0\n2 0.5 0.0 0.0 0 0 0\n"},
    {"scat.tor", "3\ndipole  curved_wire\n(\n  coor_sys : ref(x),\n"},
    {"run.exi", "excitation\n++++\n1 0 0\n2 0 0\n"},
};
// One answer per line of run.ans, so index k is line k + 1. The tests below replace or cut answers
// by these indexes, so inserting one here shifts them all. The "1" at index 7 starts a generator
// cycle and the final "0" ends the loop.
const std::vector<std::string> BASE_ANSWERS = {"run.tor", "run.isp", "2",  "arr", "1",      "dipole", "scat.tor",
                                               "1",       "run.exi", "0 0 0", "vg", "sp.s2p", "0"};

// Runs quenlot in dir on the base files with the given changes, so that a case lists just the
// files in which it differs.
RunResult run_case(const TempDir& dir, const std::map<std::string, std::string>& changes,
                   const std::vector<std::string>& answers) {
  for (const auto& [name, content] : BASE_FILES) dir.write(name, content);
  // Written after the base files, so a changed file replaces the base file of the same name.
  for (const auto& [name, content] : changes) dir.write(name, content);
  dir.write("run.ans", joined(answers));
  return run_in(dir, "quenlot", REPLAY);
}

// The complete TOR file of the base run.
std::string complete_tor() {
  // The reference comes from a run of the program itself, so the failure cases check how far the
  // output got, not whether the complete text is right.
  TempDir dir;
  RunResult r = run_case(dir, {}, BASE_ANSWERS);
  EXPECT_EQ(r.status, 0) << r.err;
  return dir.read("run.tor");
}

// The text before the first line equal to line.
std::string before_line(const std::string& text, const std::string& line) {
  // The first line of the text has no line end before it, so it is tested separately; elsewhere
  // the line must match in full, between two line ends.
  std::size_t at = text.rfind(line + "\n", 0) == 0 ? 0 : text.find("\n" + line + "\n");
  // This text is not expected in any TOR file, so a marker line that is missing shows up as a
  // failed comparison that names it.
  if (at == std::string::npos) return "(line " + line + " missing)";
  // The + 1 keeps the line end of the preceding line, since the kept text must end with a whole
  // line.
  return text.substr(0, at == 0 ? 0 : at + 1);
}

// One way to make the base run stop. Files and answers left empty mean that the base ones are used
// unchanged.
struct FailCase {
  const char* what;
  std::map<std::string, std::string> files;
  std::vector<std::pair<std::size_t, std::string>> answers;  // answer lines replaced
  const char* diagnostic;
  // Points into strings declared in the test, which must outlive the table of cases.
  const char* written_up_to;  // the TOR holds the complete run's text before this line
};

// Each case breaks one input and checks both the diagnostic and the place where the TOR file ends.
// The place shows how late an input is read: a missing excitation file still leaves everything
// before the voltage generator, while a bad element count stops the run before the cluster is
// written.
TEST(QuenlotFailure, StopsKeepWhatWasWritten) {
  const std::string arr = "arr                   scatterer_cluster";
  const std::string coor1 = "coor_sys_elem1  coor_sys_grasp_angles";
  const std::string coor2 = "coor_sys_elem2  coor_sys_grasp_angles";
  const std::string entry1 = "    struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ,";
  const std::string entry2 = "    struct(x:  5.000000E-01 m , y:  0.000000E+00 m , z:  0.000000E+00 m ,";
  const std::string vg = "vg                    voltage_generator";
  const FailCase cases[] = {
      {"missing element position file", {}, {{1, "none.isp"}}, "file not found, unit 32, file none.isp",
       arr.c_str()},
      {"missing scatterer file", {}, {{6, "none.tor"}}, "file not found, unit 33, file none.tor",
       "dipole1  curved_wire"},
      {"missing excitation file", {}, {{8, "none.exi"}}, "file not found, unit 34, file none.exi", vg.c_str()},
      {"element file without terminator", {{"run.isp", "array\n+++\nm\n1 0 0 0 0 0 0\n"}}, {},
       "end-of-file during read, unit 32, file run.isp, line 5", coor1.c_str()},
      {"element file without unit line", {{"run.isp", "array\n++++\n"}}, {},
       "end-of-file during read, unit 32, file run.isp, line 3", coor1.c_str()},
      {"fewer element records than N", {{"run.isp", "array\n++++\nm\n1 0 0 0 0 0 0\n"}}, {},
       "end-of-file during read, unit 32, file run.isp, line 5", coor2.c_str()},
      {"letters in an element record", {{"run.isp", "array\n++++\nm\n1 0 0 0 0 0 0\n2 0.5 zero 0 0 0 0\n"}}, {},
       "list-directed I/O syntax error, unit 32, file run.isp, line 5", coor2.c_str()},
      {"decimal element number", {{"run.isp", "array\n++++\nm\n1.5 0 0 0 0 0 0\n"}}, {},
       "input conversion error, unit 32, file run.isp, line 4", coor1.c_str()},
      {"empty scatterer file", {{"scat.tor", ""}}, {}, "end-of-file during read, unit 33, file scat.tor, line 1",
       "dipole1  curved_wire"},
      {"scatterer record shorter than its count", {{"scat.tor", "4\ndipole  curved_wire\n(\n  coor_sys : ref(x),\n"}},
       {}, "end-of-file during read, unit 33, file scat.tor, line 5", "dipole2  curved_wire"},
      {"count line not a number", {{"scat.tor", "three\ndipole\n(\nc\n"}}, {},
       "list-directed I/O syntax error, unit 33, file scat.tor, line 1", "dipole1  curved_wire"},
      {"excitation file without terminator", {{"run.exi", "excitation\n1 0 0\n2 0 0\n"}}, {},
       "end-of-file during read, unit 34, file run.exi, line 4", vg.c_str()},
      {"fewer excitation records than N", {{"run.exi", "excitation\n++++\n1 0 0\n"}}, {},
       "end-of-file during read, unit 34, file run.exi, line 4", entry2.c_str()},
      {"letters in an excitation record", {{"run.exi", "excitation\n++++\n1 0dB 0\n"}}, {},
       "list-directed I/O syntax error, unit 34, file run.exi, line 3", entry1.c_str()},
      {"number of elements not a number", {}, {{2, "two"}},
       "list-directed I/O syntax error, unit 50, file run.ans, line 3 (answer to \"Enter number of array elements\")",
       arr.c_str()},
      {"more than 9999 elements", {}, {{2, "10000"}},
       "number of array elements 10000 is too large: element names have at most four digits, so at most 9999 "
       "elements are accepted",
       arr.c_str()},
  };
  // Run once, as every case is compared with a beginning of the same text.
  const std::string complete = complete_tor();
  for (const FailCase& c : cases) {
    TempDir dir;
    // A fresh copy for each case, so that replaced answers do not carry over to the next.
    std::vector<std::string> answers = BASE_ANSWERS;
    for (const auto& [k, v] : c.answers) answers[k] = v;
    RunResult r = run_case(dir, c.files, answers);
    EXPECT_EQ(r.status, 1) << c.what;
    // Compares the whole of standard error, so a second message or a missing line end fails too.
    EXPECT_EQ(r.err, std::string("quenlot: error: ") + c.diagnostic + "\n") << c.what;
    EXPECT_EQ(dir.read("run.tor"), before_line(complete, c.written_up_to)) << c.what;
  }
}

// Cuts the answer file after every possible number of answers and checks that the diagnostic names
// the question left without one. The question on generators stands twice in the list, because it
// is asked again after the first cycle.
TEST(QuenlotFailure, AnswerFileRunningOutAtAnyQuestion) {
  // The question of each answer of BASE_ANSWERS.
  const std::vector<std::string> questions = {
      "Enter file of .tor output",
      "Enter TICRA element position input (.isp)",
      "Enter number of array elements",
      "Enter array scatterer_cluster name",
      "Enter number of scattering elements in each element",
      "Enter scatterer base name",
      "Enter scatterer tor data file",
      "Enter # > 0 to Add voltage generators on array",
      "Enter excitation file (*.exi)",
      "Enter unrotated and element centered generator position m",
      "Enter voltage_generator object name",
      "Enter S-parameter file",
      "Enter # > 0 to Add voltage generators on array",
  };
  // Both lists are indexed by the same k below, so a difference in length must stop the test here.
  ASSERT_EQ(questions.size(), BASE_ANSWERS.size());
  for (std::size_t k = 0; k < BASE_ANSWERS.size(); ++k) {
    TempDir dir;
    RunResult r = run_case(dir, {}, std::vector<std::string>(BASE_ANSWERS.begin(), BASE_ANSWERS.begin() + static_cast<long>(k)));
    EXPECT_EQ(r.status, 1) << k << " answers";
    EXPECT_EQ(r.err, "quenlot: error: end-of-file during read, unit 50, file run.ans, line " + std::to_string(k + 1) +
                         " (answer to \"" + questions[k] + "\")\n")
        << k << " answers";
  }
}

// The file fails to open before any question is put to it, so the diagnostic has neither a line
// number nor a question.
TEST(QuenlotFailure, MissingAnswerFile) {
  TempDir dir;
  RunResult r = run_in(dir, "quenlot", "1\nnone.ans\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quenlot: error: file not found, unit 50, file none.ans\n");
  // The failed open must not leave an empty file under that name.
  EXPECT_FALSE(dir.exists("none.ans"));
}

}  // namespace
