// The command line and the process rules that every generator shares: the answer
// file as an argument, --save-answers, --help, --version and usage errors.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

const char* const PROGRAMS[] = {"brenvik", "altrosk", "pelvaro", "sundrel", "quenlot", "tmomjob"};

// The example answer files of a program.
std::vector<std::string> examples_of(const std::string& prog) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(example_dir(prog)))
    if (entry.path().extension() == ".ans") names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The console answer that keeps the dialogue on the console.
std::string console_choice(const std::string& prog) { return prog == "quenlot" ? "0\n" : "2\n"; }

const std::string EXIT_STATUS =
    "\nExit status: 0 at a normal end, 1 at a stop (one line on standard error), 2 for a usage error,\n"
    "128+N when interrupted by signal N.\n";

TEST(Programs, HelpHasItsSectionsInOrder) {
  for (const char* prog : PROGRAMS) {
    SCOPED_TRACE(prog);
    TempDir dir;
    RunResult help = run_in(dir, prog, "", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    const std::vector<std::string> lines = lines_of(help.out);
    ASSERT_GE(lines.size(), 10u);
    EXPECT_EQ(lines[0], "Usage: " + std::string(prog) + " [OPTION]... [ANSWERFILE]");
    EXPECT_FALSE(lines[1].empty());
    EXPECT_EQ(lines[2], "");
    const std::size_t options = help.out.find("\n\nOptions:\n  --save-answers FILE  ");
    const std::size_t help_option = help.out.find("\n  --help               ");
    const std::size_t version_option = help.out.find("\n  --version            ");
    const std::size_t questions = help.out.find("\n\nQuestions, in the order asked:\n  \"");
    ASSERT_NE(options, std::string::npos);
    ASSERT_NE(questions, std::string::npos);
    EXPECT_LT(options, help_option);
    EXPECT_LT(help_option, version_option);
    EXPECT_LT(version_option, questions);
    ASSERT_GE(help.out.size(), EXIT_STATUS.size());
    EXPECT_EQ(help.out.substr(help.out.size() - EXIT_STATUS.size()), EXIT_STATUS);
    // The paragraph and the options fit 79 columns (only the question lines may be longer).
    for (std::size_t k = 0; k < lines.size() && help.out.find(lines[k]) < questions; ++k)
      EXPECT_LE(lines[k].size(), 79u) << lines[k];

    RunResult version = run_in(dir, prog, "", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(std::string(prog) + " ", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
  }
}

// The quoted questions of the --help list, each with its indentation.
std::vector<std::string> help_questions(const std::string& prog) {
  TempDir dir;
  const std::string out = run_in(dir, prog, "", {"--help"}).out;
  const std::size_t start = out.find("Questions, in the order asked:\n");
  const std::size_t end = out.find("\n\nExit status:");
  std::vector<std::string> lines = lines_of(out.substr(start, end - start));
  std::vector<std::string> questions;
  for (std::size_t k = 1; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const std::size_t open = line.find('"');
    const std::size_t close = line.find("\": ", open + 1);
    EXPECT_GE(open, 2u) << line;
    EXPECT_EQ(line.find_first_not_of(' '), open) << line;
    if (open == std::string::npos || close == std::string::npos) {
      ADD_FAILURE() << "not a question line: " << line;
      continue;
    }
    EXPECT_GT(line.size(), close + 3) << "no answer described: " << line;
    questions.push_back(line.substr(open + 1, close - open - 1));
  }
  return questions;
}

// Every question of the help list is asked by some example in the order of the
// list.
TEST(Programs, HelpListsTheQuestionsInTheOrderAsked) {
  for (const char* prog : PROGRAMS) {
    SCOPED_TRACE(prog);
    std::vector<std::string> questions = help_questions(prog);
    ASSERT_GE(questions.size(), 5u);
    std::vector<bool> asked(questions.size(), false);
    for (const std::string& answers : examples_of(prog)) {
      SCOPED_TRACE(answers);
      TempDir dir;
      copy_example(dir, prog);
      RunResult r = run_in(dir, prog, "1\n" + answers + "\n");
      ASSERT_EQ(r.status, 0) << r.err;
      // The list, in its order, is found in the dialogue: each question after the
      // one before (loops and skipped questions aside).
      std::size_t at = 0;
      for (std::size_t k = 0; k < questions.size(); ++k) {
        std::string q = questions[k];
        const std::size_t unit = q.find("<unit>");
        if (unit != std::string::npos) q.replace(unit, 6, "m");
        const std::size_t found = r.out.find(" " + q + " ", at);
        if (found == std::string::npos) continue;
        asked[k] = true;
        at = found;
      }
    }
    for (std::size_t k = 0; k < questions.size(); ++k) EXPECT_TRUE(asked[k]) << "never asked: " << questions[k];
  }
}

struct UsageCase {
  std::vector<std::string> args;
  std::string error;  // the first line on standard error; empty for --help, "v" for --version
};

TEST(Programs, UsageErrorsAndTheFirstArgumentThatDecides) {
  const UsageCase cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "unrecognized option '-x'"},
      {{"-"}, "unrecognized option '-'"},
      {{"--help=yes"}, "unrecognized option '--help=yes'"},
      {{"--save"}, "unrecognized option '--save'"},
      {{"a.ans", "b.ans"}, "extra operand 'b.ans'"},
      {{"--save-answers"}, "option '--save-answers' requires an argument"},
      {{"a.ans", "--save-answers"}, "option '--save-answers' requires an argument"},
      {{"a.ans", "--bogus", "--help"}, "unrecognized option '--bogus'"},
      {{"x", "y", "--version"}, "extra operand 'y'"},
      {{"--", "-a.ans", "-b"}, "extra operand '-b'"},
      {{"--help", "--bogus"}, ""},
      {{"a.ans", "--save-answers", "s", "--help", "b"}, ""},
      {{"--version", "x", "y"}, "v"},
  };
  for (const char* prog : PROGRAMS) {
    for (const UsageCase& c : cases) {
      std::string shown;
      for (const auto& a : c.args) shown += " " + a;
      SCOPED_TRACE(prog + shown);
      TempDir dir;
      RunResult r = run_in(dir, prog, "", c.args);
      if (c.error.empty()) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("Usage: ", 0), 0u);
      } else if (c.error == "v") {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind(std::string(prog) + " ", 0), 0u);
      } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string(prog) + ": " + c.error + "\nTry '" + prog + " --help' for more information.\n");
      }
      // Nothing is created.
      EXPECT_TRUE(files_of(dir).empty());
    }
  }
}

// `PROGRAM FILE` is the run of answering 1 and FILE at the console: same console
// output, same files.  Options and `--` may stand before or after the file.
TEST(Programs, AnAnswerFileArgumentReplaysThatFile) {
  for (const char* prog : PROGRAMS) {
    for (const std::string& answers : examples_of(prog)) {
      SCOPED_TRACE(std::string(prog) + " " + answers);
      TempDir piped, argument, after_dashes;
      copy_example(piped, prog);
      copy_example(argument, prog);
      copy_example(after_dashes, prog);
      RunResult p = run_in(piped, prog, "1\n" + answers + "\n");
      RunResult a = run_in(argument, prog, "", {answers});
      RunResult d = run_in(after_dashes, prog, "", {"--", answers});
      ASSERT_EQ(p.status, 0) << p.err;
      EXPECT_EQ(a.status, 0);
      EXPECT_EQ(a.out, p.out);
      EXPECT_EQ(a.err, "");
      EXPECT_EQ(files_of(argument), files_of(piped));
      EXPECT_EQ(d.out, p.out);
      EXPECT_EQ(files_of(after_dashes), files_of(piped));
      // From a folder of its own the answer file is read there; the files it names
      // are the working folder's, as typed names are.
      TempDir elsewhere;
      copy_example(elsewhere, prog);
      std::filesystem::create_directory(elsewhere.file("answers"));
      std::filesystem::rename(elsewhere.file(answers), elsewhere.file("answers/" + answers));
      RunResult e = run_in(elsewhere, prog, "", {"answers/" + answers});
      EXPECT_EQ(e.status, 0) << e.err;
      EXPECT_EQ(e.out, p.out);
      auto moved = files_of(piped);
      moved.erase(answers);
      EXPECT_TRUE(files_of(elsewhere) == moved) << "not the files of the run in the answer file's folder";
      EXPECT_EQ(elsewhere.read("answers/" + answers), piped.read(answers));
    }
  }
}

TEST(Programs, AnAnswerFileArgumentFailsAsTheTypedNameWould) {
  for (const char* prog : PROGRAMS) {
    SCOPED_TRACE(prog);
    TempDir dir;
    RunResult typed = run_in(dir, prog, "1\nmissing.ans\n");
    RunResult given = run_in(dir, prog, "", {"missing.ans"});
    EXPECT_EQ(given.status, 1);
    EXPECT_EQ(given.out, typed.out);
    EXPECT_EQ(given.err, std::string(prog) + ": error: file not found, unit 50, file missing.ans\n");
    // The name goes into the same 40-character field as a typed one.
    const std::string long_name = std::string(40, 'a') + ".ans";
    dir.write(std::string(40, 'a'), "");
    RunResult cut = run_in(dir, prog, "", {long_name});
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err.rfind(std::string(prog) + ": error: end-of-file during read, unit 50, file " +
                                std::string(40, 'a') + ", line 1 (answer to \"",
                            0),
              0u)
        << cut.err;
  }
}

// The saved answers of a run, replayed, give the same run: from an answer file and
// from the console alike, the saved file holds the answer lines as read.
TEST(Programs, SavedAnswersReplayTheRun) {
  for (const char* prog : PROGRAMS) {
    for (const std::string& answers : examples_of(prog)) {
      SCOPED_TRACE(std::string(prog) + " " + answers);
      TempDir replayed, typed, again;
      copy_example(replayed, prog);
      copy_example(typed, prog);
      copy_example(again, prog);
      const std::string answer_lines = replayed.read(answers);

      RunResult r = run_in(replayed, prog, "", {"--save-answers", "saved.txt", answers});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(replayed.read("saved.txt"), answer_lines);

      RunResult t = run_in(typed, prog, console_choice(prog) + answer_lines, {"--save-answers=saved.txt"});
      ASSERT_EQ(t.status, 0) << t.err;
      EXPECT_EQ(typed.read("saved.txt"), answer_lines);

      // Replaying the saved file writes the files of the original run.
      again.write("saved.txt", typed.read("saved.txt"));
      RunResult g = run_in(again, prog, "", {"saved.txt"});
      ASSERT_EQ(g.status, 0) << g.err;
      std::map<std::string, std::string> first = files_of(replayed), second = files_of(again);
      first.erase(answers);
      second.erase(answers);
      EXPECT_EQ(second, first);
    }
  }
}

TEST(Programs, SavedAnswersAreTheLinesAsReadAndOnlyThose) {
  TempDir dir;
  // A remark after a value, a carriage return, two values over two lines, a line the
  // run never reaches.
  dir.write("a.ans", "5   metres\r\nd.tor\n0\n1\n0.001\n0.5\n0\n0\n1\n2\n2\n2\nno\ncs\ndx\nnot read\n");
  RunResult r = run_in(dir, "brenvik", "", {"a.ans", "--save-answers", "s.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("s.txt"), "5   metres\nd.tor\n0\n1\n0.001\n0.5\n0\n0\n1\n2\n2\n2\nno\ncs\ndx\n");
  // A last line without its line end gets one.
  dir.write("b.ans", "5\nd.tor\n0\n1\n0.001\n0.5\n0 0\n1\n2 2\n2\nno\ncs\ndx");
  r = run_in(dir, "brenvik", "", {"--save-answers=s.txt", "b.ans"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("s.txt"), "5\nd.tor\n0\n1\n0.001\n0.5\n0 0\n1\n2 2\n2\nno\ncs\ndx\n");
}

TEST(Programs, SavedAnswersOfARunThatStops) {
  for (const char* prog : PROGRAMS) {
    SCOPED_TRACE(prog);
    // The answers so far are kept: here the first three lines of an example.
    const std::string answers = examples_of(prog).front();
    TempDir dir;
    copy_example(dir, prog);
    const std::vector<std::string> lines = lines_of(dir.read(answers));
    const std::string cut = lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n";
    dir.write("cut.ans", cut);
    RunResult r = run_in(dir, prog, "", {"cut.ans", "--save-answers", "s.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.read("s.txt"), cut);

    // The answer file itself is not an output: refused, and kept.
    RunResult same = run_in(dir, prog, "", {"cut.ans", "--save-answers", "cut.ans"});
    EXPECT_EQ(same.status, 1);
    EXPECT_EQ(same.err, std::string(prog) + ": error: open failure, unit 51, file cut.ans\n");
    EXPECT_EQ(dir.read("cut.ans"), cut);

    // A missing answer file stops before the saved answers are opened.
    RunResult missing = run_in(dir, prog, "", {"--save-answers", "never.txt", "missing.ans"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_FALSE(dir.exists("never.txt"));

    // In console mode the file is opened once the first question is answered.
    RunResult nowhere = run_in(dir, prog, console_choice(prog), {"--save-answers", "no/such/folder"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, std::string(prog) + ": error: open failure, unit 51, file no/such/folder\n");
  }
}

TEST(Programs, AnOutputNamedLikeTheSavedAnswersIsRefused) {
  TempDir dir;
  dir.write("a.ans", "5\ns.txt\n0\n");
  RunResult r = run_in(dir, "brenvik", "", {"a.ans", "--save-answers", "s.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "brenvik: error: open failure, unit 41, file s.txt\n");
  EXPECT_EQ(dir.read("s.txt"), "5\ns.txt\n");
}

TEST(Programs, AnEmptyConsoleStopsAtTheFirstQuestionWithOneDiagnostic) {
  for (const char* prog : PROGRAMS) {
    TempDir dir;
    RunResult r = run_in(dir, prog, "");
    EXPECT_EQ(r.status, 1) << prog;
    const std::string question = std::string(prog) == "quenlot" ? "Enter input 0 keyboard, 1 file" : "Enter 1 for file inputs";
    EXPECT_EQ(r.err, std::string(prog) + ": error: end-of-file during read, unit 5, file stdin, line 1 (answer to \"" +
                         question + "\")\n");
    // The open prompt line is ended.
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n') << prog;
  }
}

TEST(Programs, AMissingAnswerFileIsNotCreated) {
  for (const char* prog : PROGRAMS) {
    TempDir dir;
    RunResult r = run_in(dir, prog, "1\nmissing.ans\n");
    EXPECT_EQ(r.status, 1) << prog;
    EXPECT_EQ(r.err, std::string(prog) + ": error: file not found, unit 50, file missing.ans\n");
    EXPECT_FALSE(dir.exists("missing.ans"));
  }
}

TEST(Programs, AClosedConsoleIsAWriteFailure) {
  for (const char* prog : PROGRAMS) {
    TempDir dir;
    // Standard output on a full device: the first flush fails.
    dir.write("empty", "");
    std::string cmd = "cd '" + dir.path() + "' && '" + std::string(TMOM_BIN_DIR) + "/" + prog +
                      "' < empty > /dev/full 2> err";
    int rc = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(rc), 1) << prog;
    EXPECT_EQ(dir.read("err"), std::string(prog) + ": error: write failure, unit 6, file stdout\n");
  }
}

}  // namespace
