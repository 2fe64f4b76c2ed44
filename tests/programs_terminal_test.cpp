// The generators at the keyboard (standard input a terminal, console mode): a
// malformed or refused answer is told on standard error and its question asked
// again; Ctrl-D still stops; answer files stop as they do anywhere.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "run.h"
#include "terminal.h"

namespace {

// Inserts one more copy of `prompt` after its first occurrence at or after `from`.
void repeat_prompt(std::string& text, const std::string& prompt, std::size_t& from) {
  const std::size_t at = text.find(prompt, from);
  ASSERT_NE(at, std::string::npos) << prompt;
  text.insert(at + prompt.size(), prompt);
  from = at + 2 * prompt.size();
}

// The brenvik session of cup_single.ans without mistakes, in a folder of its own,
// to hold a typed session against.
struct Session {
  TempDir clean;
  std::string answers;
  std::vector<std::string> lines;
  RunResult reference;
  TempDir dir;

  void run_without_mistakes() {
    copy_example(clean, "brenvik");
    answers = clean.read("cup_single.ans");
    lines = lines_of(answers);
    ASSERT_EQ(lines.size(), 16u);
    reference = run_in(clean, "brenvik", "2\n" + answers);
    ASSERT_EQ(reference.status, 0) << reference.err;
  }

  // The session typed at the keyboard, in a folder of its own, saving its answers.
  RunResult type(const std::string& typed) {
    copy_example(dir, "brenvik");
    return run_at_terminal(dir, "brenvik", typed, {"--save-answers", "saved.ans"});
  }

  // The console output of the session without mistakes, each of `prompts` (the
  // questions asked again, in order) written twice.
  std::string asked_again(std::initializer_list<const char*> prompts) const {
    std::string expected = reference.out;
    std::size_t from = 0;
    for (const char* prompt : prompts) repeat_prompt(expected, prompt, from);
    return expected;
  }

  // The typed session saved exactly the accepted answers, and its other files
  // are those of the session without mistakes.
  void expect_same_files() const {
    EXPECT_EQ(dir.read("saved.ans"), answers);
    std::map<std::string, std::string> files = files_of(dir);
    files.erase("saved.ans");
    EXPECT_EQ(files, files_of(clean));
  }
};

// A whole brenvik session typed with five mistakes: each is told, its question is
// asked again, and the run ends as the session without mistakes does.  The saved
// answers hold only the accepted lines.
TEST(ProgramsTerminal, MistakesAreToldAndTheQuestionAskedAgain) {
  Session session;
  ASSERT_NO_FATAL_FAILURE(session.run_without_mistakes());
  const std::vector<std::string>& lines = session.lines;

  // The typed session: the answer lines with a wrong line before five of them.
  std::string typed = "x\n2\n9\n" + lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3] + "\n" +
                      "1.0.0\n" + lines[4] + "\n" + lines[5] + "\n" + lines[6] + "\n" + "30\nabc\n" + lines[7] +
                      "\n" + "1.5\n";
  for (std::size_t k = 8; k < lines.size(); ++k) typed += lines[k] + "\n";

  RunResult r = session.type(typed);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "brenvik: 'x' is not a number; enter an integer\n"
            "brenvik: units code 9 is not a units code; accepted are 1 (in), 2 (ft), 3 (mm), 4 (cm) and 5 (m)\n"
            "brenvik: '1.0.0' is not a number; enter a number\n"
            "brenvik: 'abc' is not a number; enter 2 numbers\n"
            "brenvik: '1.5' is not an integer; enter an integer\n");

  // The console output of the session without mistakes, each refused prompt written twice.
  EXPECT_EQ(r.out, session.asked_again({" Enter 1 for file inputs ", " Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ",
                                        " Enter Dipole length ",
                                        " Enter Pole Tilt Angle toward Ground, Rotation from X-axis ",
                                        " Enter number of Dipoles 1 single 2 Crossed "}));

  session.expect_same_files();
}

// The slips of answers asked again in a whole session: a name longer than its
// field, a decimal comma and a yes/no answer of neither.  Nothing is warned, the
// saved answers hold only the accepted lines, and the files are those of the
// session without them.
TEST(ProgramsTerminal, SlipsAreAskedAgainInASession) {
  Session session;
  ASSERT_NO_FATAL_FAILURE(session.run_without_mistakes());
  const std::vector<std::string>& lines = session.lines;

  const std::string long_name(45, 't');
  std::string typed = "2\n" + lines[0] + "\n" + long_name + "\n";
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (k == 4) typed += "9,5\n";
    if (k == 11) typed += "1\n";
    typed += lines[k] + "\n";
  }
  RunResult r = session.type(typed);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "brenvik: the name has 45 characters; enter at most 40\n"
            "brenvik: '5' is not asked for: one value is asked; for 1.5 write a point, not a comma\n"
            "brenvik: '1' is neither yes nor no: answer yes or no\n");
  EXPECT_EQ(r.out, session.asked_again(
                       {" Enter TOR file addition output file ", " Enter Dipole length ", " Include circular cup? "}));
  session.expect_same_files();
}

struct Mistake {
  const char* prog;
  std::string typed;     // answers up to the question
  std::string answer;    // the refused answer
  std::string told;      // the line on standard error
  const char* question;  // the question asked again
  int line;              // the line of the console at Ctrl-D
};

// One mistake per program, then Ctrl-D: the question is asked again, and the end of
// the input at it stops the run, counting the refused line.
TEST(ProgramsTerminal, EveryProgramAsksAgainAndStopsAtCtrlD) {
  const std::string units = "units code 0 is not a units code; accepted are 1 (in), 2 (ft), 3 (mm), 4 (cm) and 5 (m)";
  const Mistake cases[] = {
      {"brenvik", "2\n", "0", units, "Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m", 3},
      {"altrosk", "2\n5\nc.tor\nc.msh\n", "half", "'half' is not a number; enter a number", "Enter Dipole length", 6},
      {"pelvaro", "2\ng.msh\nx.isp\n", "3.5", "'3.5' is not an integer; enter an integer",
       "Enter number of array elements", 5},
      {"sundrel", "2\n5\nh.tor\nh.msh\n2\n0.01\n1\n", "3 8.5", "'8.5' is not an integer; enter a number and an integer",
       "Enter number of turns, Model pts. per turn", 9},
      {"sundrel", "", "99999999999", "'99999999999' is outside the integer range -2147483648 to 2147483647; enter an integer",
       "Enter 1 for file inputs", 2},
      {"quenlot", "0\nq.tor\nq.isp\n", "10000",
       "number of array elements 10000 is too large: element names have at most four digits, so at most 9999 "
       "elements are accepted",
       "Enter number of array elements", 5},
      {"quenlot", "0\nq.tor\nq.isp\n2\narr\n", "1e99", "'1e99' is not an integer; enter an integer",
       "Enter number of scattering elements in each element", 7},
      // Answers that are probably slips are asked again too.
      {"brenvik", "2\n3\nd.tor\n0\n95\n0.5\n50\n30 0\n1\n300 200\n300\n", "1",
       "'1' is neither yes nor no: answer yes or no", "Include circular cup?", 13},
      {"altrosk", "2\n5\nc.tor\nc.msh\n", "1,5", "'5' is not asked for: one value is asked; for 1.5 write a point, not a comma",
       "Enter Dipole length", 6},
      {"sundrel", "2\n5\nh.tor\nh.msh\n2\n0.01\n1\n", "3 8 9",
       "'9' is not asked for: 2 values are asked; for 1.5 write a point, not a comma",
       "Enter number of turns, Model pts. per turn", 9},
      {"tmomjob", "2\n", "a_tor_file_name_of_fifty_characters_for_the_jobs.tor",
       "the name has 52 characters; enter at most 40", "Enter TOR file for the analysis objects", 3},
      {"quenlot", "1\n", std::string(41, 'f') + ".ans", "the name has 45 characters; enter at most 40", "Enter file", 3},
  };
  for (const Mistake& c : cases) {
    SCOPED_TRACE(std::string(c.prog) + " " + c.answer);
    TempDir dir;
    dir.write("x.isp", "h\n++++\nm\n1 0 0 0 0 0 0\n");
    dir.write("q.isp", "h\n++++\nm\n1 0 0 0 0 0 0\n");
    RunResult r = run_at_terminal(dir, c.prog, c.typed + c.answer + "\n\x04");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.prog) + ": " + c.told + "\n" + c.prog +
                         ": error: end-of-file during read, unit 5, file stdin, line " + std::to_string(c.line) +
                         " (answer to \"" + c.question + "\")\n");
    // The prompt written twice, its open line ended at the stop.
    const std::string twice = " " + std::string(c.question) + "  " + c.question + " \n";
    ASSERT_GE(r.out.size(), twice.size());
    EXPECT_EQ(r.out.substr(r.out.size() - twice.size()), twice) << r.out;
  }
}

// Checks that do not come right after their answer stay stops at the keyboard:
// sundrel's helix checks come after the taper question and concern earlier answers.
TEST(ProgramsTerminal, SundrelHelixChecksStillStop) {
  TempDir dir;
  RunResult r = run_at_terminal(dir, "sundrel", "2\n5\nh.tor\nh.msh\n2\n0.01\n1\n3 8\n45\n0.5 0\n45 1\n50 1\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("sundrel: error: the initial impedance helix needs at least 1 point", 0), 0u) << r.err;
  EXPECT_EQ(lines_of(r.err).size(), 1u);
}

TEST(ProgramsTerminal, CtrlDStopsAndTheSavedAnswersKeepWhatWasTyped) {
  TempDir dir;
  // Ctrl-D after the first of the two values of the tilt question.
  RunResult r = run_at_terminal(dir, "brenvik", "2\n5\nd.tor\n0\n1\n0.001\n0.5\n30\n\x04", {"--save-answers=s.ans"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "brenvik: error: end-of-file during read, unit 5, file stdin, line 9 (answer to \"Enter Pole Tilt Angle "
            "toward Ground, Rotation from X-axis\")\n");
  EXPECT_EQ(dir.read("s.ans"), "5\nd.tor\n0\n1\n0.001\n0.5\n30\n");
}

// With the answers from a file, the keyboard changes nothing: the stops of any run.
TEST(ProgramsTerminal, AnswerFilesStopAsAnywhere) {
  TempDir dir;
  dir.write("bad.ans", "x\n");
  RunResult given = run_at_terminal(dir, "brenvik", "", {"bad.ans"});
  EXPECT_EQ(given.status, 1);
  EXPECT_EQ(given.err,
            "brenvik: error: list-directed I/O syntax error, unit 50, file bad.ans, line 1 (answer to \"Enter units: "
            "1 in., 2 ft., 3 mm, 4 cm, 5 m\")\n");
  dir.write("nine.ans", "9\n");
  RunResult typed = run_at_terminal(dir, "brenvik", "1\nnine.ans\n");
  EXPECT_EQ(typed.status, 1);
  EXPECT_EQ(typed.err,
            "brenvik: error: units code 9 is not a units code; accepted are 1 (in), 2 (ft), 3 (mm), 4 (cm) and 5 "
            "(m)\n");
  EXPECT_FALSE(dir.exists("d.tor"));
}

}  // namespace
