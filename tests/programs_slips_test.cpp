// Answers that are probably slips, in whole runs: each one is told in one warning
// line and the run goes on as it always did; --strict makes the first one a stop
// with the same text.  Their lookalikes (a remark after the values, a null value,
// a repeat count, a slash, blank lines at the end) are told nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

const char* const PROGRAMS[] = {"brenvik", "altrosk", "pelvaro", "sundrel", "quenlot", "tmomjob"};

// An example's answer lines with line k (from 0) replaced, or, for k past the
// end, with the text added after them.
std::string edited(const std::string& prog, const std::string& example, std::size_t k, const std::string& text) {
  std::vector<std::string> lines = lines_of(read_file(example_dir(prog) + "/" + example));
  if (k < lines.size())
    lines[k] = text;
  else
    return joined(lines) + text;
  return joined(lines);
}

struct SlipCase {
  const char* prog;
  const char* example;
  std::size_t line;      // the answer line replaced (from 0); past the end: text added
  std::string text;
  std::string warnings;  // standard error, each line after "<prog>: warning: "; empty: none
};

const std::string CUP = "Include circular cup?";
const std::string LENGTH_Q = "Enter Dipole length";
const std::string TILT_Q = "Enter Pole Tilt Angle toward Ground, Rotation from X-axis";
const std::string LONG_NAME = "a_tor_file_name_of_sixty_two_characters_for_a_single_dipole.tor";

std::string on(const std::string& place, int line, const std::string& question = "") {
  std::string s = place + ", unit 50, file s.ans, line " + std::to_string(line);
  if (!question.empty()) s += " (answer to \"" + question + "\")";
  return s + "\n";
}

const SlipCase CASES[] = {
    // A yes/no answer of neither: no cup, so every later answer lands one question
    // early and the last line is never read.
    {"brenvik", "cup_single.ans", 11, "1",
     "answer '1' is neither yes nor no: taken as no" + on("", 12, CUP) +
         "1 line of the answer file was not read" + on("", 16)},
    {"brenvik", "cup_single.ans", 11, "   ok, 2 of 3  ",
     "answer 'ok, 2 of 3' is neither yes nor no: taken as no" + on("", 12, CUP) +
         "1 line of the answer file was not read" + on("", 16)},
    {"brenvik", "cup_single.ans", 11, "", "answer '' is neither yes nor no: taken as no" + on("", 12, CUP) +
                                          "1 line of the answer file was not read" + on("", 16)},
    {"brenvik", "cup_single.ans", 11, "  Yes, with the cup", ""},
    {"brenvik", "cup_single.ans", 11, "si", ""},
    // A further number after the last value: a decimal comma, one value too many.
    {"brenvik", "cup_single.ans", 4, "1,5", "'5' after the last of the 1 values asked for is not read" + on("", 5, LENGTH_Q)},
    {"brenvik", "cup_single.ans", 4, "95 , -2.5e3 mm", "'-2.5e3' after the last of the 1 values asked for is not read" +
                                                       on("", 5, LENGTH_Q)},
    {"brenvik", "cup_single.ans", 4, "95\t1d2/", "'1d2' after the last of the 1 values asked for is not read" +
                                                 on("", 5, LENGTH_Q)},
    {"brenvik", "cup_single.ans", 7, "30 0 1", "'1' after the last of the 2 values asked for is not read" + on("", 8, TILT_Q)},
    {"brenvik", "cup_single.ans", 7, "30 0,.5", "'.5' after the last of the 2 values asked for is not read" +
                                                on("", 8, TILT_Q)},
    // The values may run over two lines: the further number stands on the second.
    {"brenvik", "cup_single.ans", 7, "30\n0 +7", "'+7' after the last of the 2 values asked for is not read" +
                                                 on("", 9, TILT_Q)},
    // Lookalikes: a remark, a word or a lone sign after the values, a null value or a
    // repeat count filling the last variable, a slash, an empty value.
    {"brenvik", "cup_single.ans", 4, "95 mm, the dipole length", ""},
    {"brenvik", "cup_single.ans", 4, "95 -", ""},
    {"brenvik", "cup_single.ans", 4, "95 e5", ""},
    {"brenvik", "cup_single.ans", 4, "95/5", ""},
    {"brenvik", "cup_single.ans", 4, "95,,5", ""},
    {"brenvik", "cup_single.ans", 4, "95 3*2", ""},
    {"brenvik", "cup_single.ans", 7, "30,,5", ""},
    {"brenvik", "cup_single.ans", 7, "2*30 5", ""},
    {"brenvik", "cup_single.ans", 7, "30 / 5", ""},
    {"brenvik", "cup_single.ans", 7, "/ 5", ""},
    // Lines the run never reads.
    {"brenvik", "cup_single.ans", 99, "dipole_y\n", "1 line of the answer file was not read" + on("", 17)},
    {"brenvik", "cup_single.ans", 99, "\n \t\nx\n\ny\n", "2 lines of the answer file were not read" + on("", 19)},
    {"brenvik", "cup_single.ans", 99, "\n   \n\t\n", ""},
    {"tmomjob", "two_cuts.ans", 99, "1\n", "1 line of the answer file was not read" + on("", 19)},
    // A name longer than its field (40, 20 and 80 characters).
    {"brenvik", "cup_single.ans", 1, LONG_NAME,
     "name cut to 40 characters: '" + LONG_NAME.substr(0, 40) + "'" +
         on("", 2, "Enter TOR file addition output file")},
    {"brenvik", "cup_single.ans", 1, "cup_single.tor" + std::string(26, ' ') + "   \t ", ""},
    {"quenlot", "array.ans", 3, "array_cluster_of_the_four", "name cut to 20 characters: 'array_cluster_of_the'" +
                                                                on("", 4, "Enter array scatterer_cluster name")},
    {"quenlot", "array.ans", 12, "s_" + std::string(78, 'p') + ".s4p",
     "name cut to 80 characters: 's_" + std::string(78, 'p') + "'" + on("", 13, "Enter S-parameter file")},
};

std::string prefixed(const std::string& prog, const std::string& kind, const std::string& lines) {
  std::string out;
  for (const std::string& line : lines_of(lines)) out += prog + ": " + kind + ": " + line + "\n";
  return out;
}

// Each slip warns and changes nothing else: the files, the console and the exit
// status are those of the run with the warnings left out of the count.  Under
// --strict the first warning is the stop.
TEST(ProgramsSlips, EachSlipIsToldAndStrictStopsAtIt) {
  for (const SlipCase& c : CASES) {
    SCOPED_TRACE(std::string(c.prog) + " line " + std::to_string(c.line) + ": " + c.text);
    TempDir warned, strict;
    for (const TempDir* dir : {&warned, &strict}) {
      copy_example(*dir, c.prog);
      dir->write("s.ans", edited(c.prog, c.example, c.line, c.text));
    }
    RunResult w = run_in(warned, c.prog, "", {"s.ans"});
    RunResult s = run_in(strict, c.prog, "", {"--strict", "s.ans"});
    EXPECT_EQ(w.status, 0) << w.err;
    EXPECT_EQ(w.err, prefixed(c.prog, "warning", c.warnings));
    if (c.warnings.empty()) {
      EXPECT_EQ(s.status, 0);
      EXPECT_EQ(s.err, "");
      EXPECT_EQ(s.out, w.out);
      EXPECT_EQ(files_of(strict), files_of(warned));
      continue;
    }
    EXPECT_EQ(s.status, 1);
    EXPECT_EQ(s.err, prefixed(c.prog, "error", lines_of(c.warnings)[0]));
    // The unread lines are told once the files are complete.
    if (lines_of(c.warnings).size() == 1 && c.line == 99) {
      EXPECT_EQ(files_of(strict), files_of(warned));
    }
  }
}

// The warnings concern the console as answer channel too (piped, not a terminal),
// and the answer file given at the console: the run goes on as before.
TEST(ProgramsSlips, PipedAnswersWarn) {
  TempDir dir;
  copy_example(dir, "brenvik");
  const std::string answers = edited("brenvik", "cup_single.ans", 4, "1,5");
  RunResult r = run_in(dir, "brenvik", "2 1\n" + answers + "extra\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "brenvik: warning: '1' after the last of the 1 values asked for is not read, unit 5, file stdin, line 1 "
            "(answer to \"Enter 1 for file inputs\")\n"
            "brenvik: warning: '5' after the last of the 1 values asked for is not read, unit 5, file stdin, line 6 "
            "(answer to \"Enter Dipole length\")\n");
  RunResult strict = run_in(dir, "brenvik", "2\n" + answers, {"--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(strict.err,
            "brenvik: error: '5' after the last of the 1 values asked for is not read, unit 5, file stdin, line 6 "
            "(answer to \"Enter Dipole length\")\n");
  // The answer file's name, typed: cut to 40 characters, then not found.
  RunResult name = run_in(dir, "brenvik", "1\n" + LONG_NAME + "\n");
  EXPECT_EQ(name.status, 1);
  EXPECT_EQ(name.err, "brenvik: warning: name cut to 40 characters: '" + LONG_NAME.substr(0, 40) +
                          "', unit 5, file stdin, line 2 (answer to \"Enter file\")\n"
                          "brenvik: error: file not found, unit 50, file " + LONG_NAME.substr(0, 40) + "\n");
}

// --strict stands before or after the answer file and beside --save-answers; the
// saved answers hold what the run read up to its stop.
TEST(ProgramsSlips, StrictIsAnOptionLikeTheOthers) {
  const std::vector<std::vector<std::string>> forms = {
      {"--strict", "s.ans"}, {"s.ans", "--strict"}, {"--save-answers", "k.ans", "--strict", "--", "s.ans"}};
  for (const auto& args : forms) {
    SCOPED_TRACE(args.front());
    TempDir dir;
    copy_example(dir, "brenvik");
    dir.write("s.ans", edited("brenvik", "cup_single.ans", 11, "1"));
    RunResult r = run_in(dir, "brenvik", "", args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "brenvik: error: answer '1' is neither yes nor no: taken as no" + on("", 12, CUP));
    if (args.size() > 2) {
      EXPECT_EQ(lines_of(dir.read("k.ans")).size(), 12u);
    }
  }
  TempDir dir;
  RunResult r = run_in(dir, "brenvik", "", {"--strict=yes"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "brenvik: option '--strict' doesn't allow an argument\nTry 'brenvik --help' for more information.\n");
}

// The example answer files are free of slips: no warning, and --strict changes
// nothing.
TEST(ProgramsSlips, EveryExampleReplaysWithoutAWarning) {
  for (const char* prog : PROGRAMS) {
    for (const auto& entry : fs::directory_iterator(example_dir(prog))) {
      if (entry.path().extension() != ".ans") continue;
      const std::string answers = entry.path().filename().string();
      SCOPED_TRACE(std::string(prog) + " " + answers);
      TempDir plain, strict;
      copy_example(plain, prog);
      copy_example(strict, prog);
      RunResult p = run_in(plain, prog, "", {answers});
      RunResult s = run_in(strict, prog, "", {"--strict", answers});
      EXPECT_EQ(p.status, 0);
      EXPECT_EQ(p.err, "");
      EXPECT_EQ(s.status, 0);
      EXPECT_EQ(s.err, "");
      EXPECT_EQ(s.out, p.out);
      EXPECT_EQ(files_of(strict), files_of(plain));
    }
  }
}

}  // namespace
