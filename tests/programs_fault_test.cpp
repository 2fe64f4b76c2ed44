// Faults of the file system and of the answer files, for every program: an
// output file on a full device, an output file in a folder that does not exist,
// and an answer file cut short at every question.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

std::string replay(const std::string& answers) { return "1\n" + answers + "\n"; }

// The answer file with the line that names one output file changed.
std::string with_output_named(const std::string& answers, const std::string& old_name,
                              const std::string& new_name) {
  std::string out;
  int found = 0;
  for (const std::string& line : lines_of(answers)) {
    if (line == old_name) {
      out += new_name + "\n";
      ++found;
    } else {
      out += line + "\n";
    }
  }
  EXPECT_EQ(found, 1) << old_name;
  return out;
}

// One output file of an example run and the channel it is written on.
struct Output {
  const char* prog;
  const char* answers;  // example answer file
  const char* file;     // the output file it names
  int channel;
};

const Output outputs[] = {
    {"quenlot", "array.ans", "array.tor", 31},
    {"pelvaro", "pelvaro.ans", "ground.msh", 40},
    {"sundrel", "helix_rh_taper_cup.ans", "helix_rh_taper_cup.tor", 41},
    {"sundrel", "helix_rh_taper_cup.ans", "helix_rh_taper_cup.msh", 40},
    {"brenvik", "cup_crossed.ans", "cup_crossed.tor", 41},
    {"brenvik", "cup_crossed.ans", "cup_crossed.msh", 40},
    {"altrosk", "crossed.ans", "crossed.tor", 41},
    {"altrosk", "crossed.ans", "crossed.msh", 40},
    {"tmomjob", "all_objects.ans", "all_objects.tor", 41},
};

// Runs the example with one output file renamed and returns the result.
RunResult run_with_output(const Output& o, const std::string& name) {
  TempDir dir;
  copy_example(dir, o.prog);
  dir.write(o.answers, with_output_named(dir.read(o.answers), o.file, name));
  return run_in(dir, o.prog, replay(o.answers));
}

}  // namespace

TEST(ProgramsFault, AnOutputFileOnAFullDeviceIsAWriteFailure) {
  for (const Output& o : outputs) {
    SCOPED_TRACE(std::string(o.prog) + " " + o.file);
    RunResult r = run_with_output(o, "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(o.prog) + ": error: write failure, unit " + std::to_string(o.channel) +
                         ", file /dev/full\n");
  }
}

TEST(ProgramsFault, AnOutputFileInAMissingFolderIsAnOpenFailure) {
  for (const Output& o : outputs) {
    SCOPED_TRACE(std::string(o.prog) + " " + o.file);
    RunResult r = run_with_output(o, "no_such_folder/out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(o.prog) + ": error: open failure, unit " + std::to_string(o.channel) +
                         ", file no_such_folder/out\n");
  }
}

// Every example answer file cut after each of its lines: the run stops at the
// next question with the end of the answer file, and every file it wrote holds
// the beginning of what the full run writes there.
TEST(ProgramsFault, AnAnswerFileCutShortKeepsWhatWasWritten) {
  for (const char* prog : {"quenlot", "pelvaro", "sundrel", "brenvik", "altrosk", "tmomjob"}) {
    std::size_t most_written = 0;
    for (const auto& entry : fs::directory_iterator(example_dir(prog))) {
      if (entry.path().extension() != ".ans") continue;
      const std::string answers = entry.path().filename().string();
      TempDir full;
      copy_example(full, prog);
      const std::map<std::string, std::string> inputs = files_of(full);
      ASSERT_EQ(run_in(full, prog, replay(answers)).status, 0) << prog << " " << answers;
      const std::map<std::string, std::string> complete = files_of(full);
      const std::vector<std::string> lines = lines_of(inputs.at(answers));

      std::size_t last_written = 0;
      for (std::size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(std::string(prog) + " " + answers + " cut after " + std::to_string(k) + " lines");
        TempDir dir;
        copy_example(dir, prog);
        std::string cut;
        for (std::size_t j = 0; j < k; ++j) cut += lines[j] + "\n";
        dir.write(answers, cut);
        RunResult r = run_in(dir, prog, replay(answers));
        EXPECT_EQ(r.status, 1);
        // The stop names the line after the last one and the question whose prompt
        // ends the console output.
        const std::string head = std::string(prog) + ": error: end-of-file during read, unit 50, file " + answers +
                                 ", line " + std::to_string(k + 1) + " (answer to \"";
        ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
        ASSERT_GE(r.err.size(), head.size() + 3);
        EXPECT_EQ(r.err.substr(r.err.size() - 3), "\")\n");
        const std::string question = r.err.substr(head.size(), r.err.size() - head.size() - 3);
        EXPECT_FALSE(question.empty());
        std::string last = lines_of(r.out).back();
        while (!last.empty() && last.back() == ' ') last.pop_back();
        ASSERT_GE(last.size(), question.size());
        EXPECT_EQ(last.substr(last.size() - question.size()), question);
        std::size_t written = 0;
        for (const auto& [name, content] : files_of(dir)) {
          if (name == answers) continue;
          auto it = complete.find(name);
          ASSERT_NE(it, complete.end()) << "unexpected file " << name;
          if (inputs.count(name)) {
            EXPECT_EQ(content, inputs.at(name)) << "input file changed: " << name;
            continue;
          }
          EXPECT_EQ(content, it->second.substr(0, content.size())) << "not a beginning of " << name;
          written += content.size();
        }
        EXPECT_GE(written, last_written) << "less written than with fewer answers";
        last_written = written;
      }
      most_written = std::max(most_written, last_written);
    }
    // Some cut stops after output has been written, so the check above is not idle.
    EXPECT_GT(most_written, 0u) << prog;
  }
}
