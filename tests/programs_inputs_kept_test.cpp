// No run changes a file it reads: an output named like one of the run's input
// files (by the same name, a symbolic link or a hard link), whether the input is
// opened before or after the output, is refused with "open failure" and every file
// stays as it was.  An output that replaces an existing file does so when it is
// closed, at the end or at a stop, keeping the file's mode and the links to it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

// Everything in a folder: each name (hidden ones too) with what it is, a link by
// its target, a file by its content.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    const std::string name = e.path().lexically_relative(dir.path()).string();
    if (e.is_symlink())
      all[name] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      all[name] = "file " + read_file(e.path().string());
    else
      all[name] = "other";
  }
  return all;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

std::string replay(const std::string& answers) { return "1\n" + answers + "\n"; }

// The answer file with line k replaced.
std::string with_line(const std::string& answers, std::size_t k, const std::string& line) {
  std::vector<std::string> lines = lines_of(answers);
  EXPECT_LT(k, lines.size());
  if (k < lines.size()) lines[k] = line;
  return joined(lines);
}

// The number of the line that is `name`.
std::size_t line_naming(const std::string& answers, const std::string& name) {
  const std::vector<std::string> lines = lines_of(answers);
  for (std::size_t k = 0; k < lines.size(); ++k)
    if (lines[k] == name) return k;
  ADD_FAILURE() << "no line " << name;
  return 0;
}

// How the output names the input's file.
enum class Naming { Same, SymbolicLink, HardLink };

struct Naming_ {
  Naming how;
  const char* what;
};
const Naming_ namings[] = {
    {Naming::Same, "the same name"},
    {Naming::SymbolicLink, "a symbolic link"},
    {Naming::HardLink, "a hard link"},
};

// The name the output is given for `file`, making the link it needs.
std::string output_name_for(const TempDir& dir, const std::string& file, Naming how) {
  switch (how) {
    case Naming::Same:
      return file;
    case Naming::SymbolicLink:
      fs::create_symlink(file, dir.file("link"));
      return "link";
    case Naming::HardLink:
      fs::create_hard_link(dir.file(file), dir.file("hard"));
      return "hard";
  }
  return file;
}

struct InputCase {
  const char* input;  // the input file the output is named like
  int channel;        // its channel
  bool read_first;    // opened before the output (the stop is then the output's)
};

}  // namespace

TEST(ProgramsInputsKept, QuenlotOutputNamedLikeAnyOfItsInputs) {
  const InputCase cases[] = {
      {"array.ans", 50, true},
      {"array.isp", 32, false},
      {"scatterers.tor", 33, false},
      {"taper.exi", 34, false},
  };
  for (const InputCase& c : cases) {
    for (const Naming_& n : namings) {
      SCOPED_TRACE(std::string(c.input) + " through " + n.what);
      TempDir dir;
      copy_example(dir, "quenlot");
      const std::string name = output_name_for(dir, c.input, n.how);
      // The answer file names the TOR file on its first line.
      dir.write("array.ans", with_line(dir.read("array.ans"), 0, name));
      const auto before = snapshot(dir);
      RunResult r = run_in(dir, "quenlot", replay("array.ans"));
      EXPECT_EQ(r.status, 1);
      const std::string expected = c.read_first ? "open failure, unit 31, file " + name
                                                : "open failure, unit " + std::to_string(c.channel) + ", file " + c.input;
      EXPECT_EQ(r.err, "quenlot: error: " + expected + "\n");
      EXPECT_EQ(snapshot(dir), before);
    }
  }
}

TEST(ProgramsInputsKept, QuenlotOutputNamedLikeTheConsoleInput) {
  // Standard input is a file here; the run reads its first answers from it.
  TempDir dir;
  copy_example(dir, "quenlot");
  dir.write("array.ans", with_line(dir.read("array.ans"), 0, "console.txt"));
  dir.write("console.txt", replay("array.ans"));
  const auto before = snapshot(dir);
  const std::string cmd = "cd '" + dir.path() + "' && '" + TMOM_BIN_DIR + "/quenlot' < console.txt > /dev/null 2> .err";
  const int rc = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1);
  EXPECT_EQ(dir.read(".err"), "quenlot: error: open failure, unit 31, file console.txt\n");
  fs::remove(dir.file(".err"));
  EXPECT_EQ(snapshot(dir), before);
}

TEST(ProgramsInputsKept, PelvaroMeshNamedLikeALaterElementPositionFile) {
  const std::vector<std::string> answers = {"ground.msh", "array_mm.isp", "3",         "600.0 600.0", "600.0", "1",
                                            "array_cm.isp", "2",          "60.0 40.0", "60.0",        "1",     "third.isp",
                                            "2",            "60.0 40.0",  "60.0",      "0"};
  for (const char* input : {"array_cm.isp", "third.isp"}) {
    for (const Naming_& n : namings) {
      SCOPED_TRACE(std::string(input) + " through " + n.what);
      TempDir dir;
      copy_example(dir, "pelvaro");
      fs::copy_file(dir.file("array_cm.isp"), dir.file("third.isp"));
      std::vector<std::string> a = answers;
      a[0] = output_name_for(dir, input, n.how);
      dir.write("run.ans", joined(a));
      const auto before = snapshot(dir);
      RunResult r = run_in(dir, "pelvaro", replay("run.ans"));
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string("pelvaro: error: open failure, unit 32, file ") + input + "\n");
      EXPECT_EQ(snapshot(dir), before);
    }
  }
}

namespace {

// The output files of one example run.
struct Example {
  const char* prog;
  const char* answers;
  std::vector<std::string> outputs;
};

const Example examples[] = {
    {"quenlot", "array.ans", {"array.tor"}},
    {"pelvaro", "pelvaro.ans", {"ground.msh"}},
    {"sundrel", "helix_rh_taper_cup.ans", {"helix_rh_taper_cup.tor", "helix_rh_taper_cup.msh"}},
    {"brenvik", "cup_crossed.ans", {"cup_crossed.tor", "cup_crossed.msh"}},
    {"altrosk", "crossed.ans", {"crossed.tor", "crossed.msh"}},
};

}  // namespace

// A second run over the outputs of the first writes them again in full, and each
// keeps its mode; an output reached through a symbolic link replaces the file the
// link names and leaves the link.
TEST(ProgramsInputsKept, ANewRunReplacesTheLastRunsOutputs) {
  for (const Example& e : examples) {
    SCOPED_TRACE(e.prog);
    TempDir dir;
    copy_example(dir, e.prog);
    ASSERT_EQ(run_in(dir, e.prog, replay(e.answers)).status, 0);
    const auto first = snapshot(dir);
    for (const std::string& out : e.outputs) ::chmod(dir.file(out).c_str(), 0640);
    RunResult again = run_in(dir, e.prog, replay(e.answers));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(snapshot(dir), first);
    for (const std::string& out : e.outputs) EXPECT_EQ(mode_of(dir.file(out)), 0640u) << out;

    // The first output named through a link to an old copy in a folder.
    const std::string out = e.outputs[0];
    TempDir linked;
    copy_example(linked, e.prog);
    fs::create_directory(linked.file("keep"));
    linked.write("keep/" + out, "an old version\n");
    fs::create_symlink("keep/" + out, linked.file("link"));
    linked.write(e.answers, with_line(linked.read(e.answers), line_naming(linked.read(e.answers), out), "link"));
    RunResult r = run_in(linked, e.prog, replay(e.answers));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(fs::read_symlink(linked.file("link")), "keep/" + out);
    EXPECT_EQ(linked.read("keep/" + out), dir.read(out));
  }
}

// A stop after outputs were opened over old files: each holds what the run wrote
// before the stop, and no file of the run's own is left behind.
TEST(ProgramsInputsKept, AStopPutsWhatWasWrittenInPlaceOfTheOldFile) {
  for (const Example& e : examples) {
    SCOPED_TRACE(e.prog);
    TempDir full;
    copy_example(full, e.prog);
    ASSERT_EQ(run_in(full, e.prog, replay(e.answers)).status, 0);

    TempDir dir;
    copy_example(dir, e.prog);
    for (const std::string& out : e.outputs) dir.write(out, "the last run's output\n");
    // The answer file without its last line: the run stops at its last question.
    std::vector<std::string> lines = lines_of(dir.read(e.answers));
    lines.pop_back();
    dir.write(e.answers, joined(lines));
    auto expected = snapshot(full);
    RunResult r = run_in(dir, e.prog, replay(e.answers));
    EXPECT_EQ(r.status, 1);
    // The question of the stop is each program's own; the line is one past the last.
    const std::string stop = std::string(e.prog) + ": error: end-of-file during read, unit 50, file " + e.answers +
                             ", line " + std::to_string(lines.size() + 1) + " (answer to \"";
    EXPECT_EQ(r.err.substr(0, stop.size()), stop);
    const auto after = snapshot(dir);
    // The same names as after the complete run: no new file was left anywhere.
    std::vector<std::string> names, full_names;
    for (const auto& [name, content] : after) names.push_back(name);
    for (const auto& [name, content] : expected) full_names.push_back(name);
    EXPECT_EQ(names, full_names);
    for (const std::string& out : e.outputs) {
      const std::string written = dir.read(out), complete = full.read(out);
      EXPECT_NE(written, "the last run's output\n") << out;
      EXPECT_EQ(written, complete.substr(0, written.size())) << out;
    }
  }
}
