// The command line and the process rules that every generator shares.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "run.h"

namespace {

const char* const PROGRAMS[] = {"brenvik", "altrosk", "pelvaro", "sundrel", "quenlot", "tmomjob"};

TEST(Programs, HelpVersionAndUnknownArguments) {
  for (const char* prog : PROGRAMS) {
    TempDir dir;
    RunResult help = run_in(dir, prog, "", {"--help"});
    EXPECT_EQ(help.status, 0) << prog;
    EXPECT_NE(help.out.find("printf '1\\nanswers.txt\\n' | " + std::string(prog)), std::string::npos) << prog;
    EXPECT_EQ(help.err, "");

    RunResult version = run_in(dir, prog, "", {"--version"});
    EXPECT_EQ(version.status, 0) << prog;
    EXPECT_EQ(version.out.rfind(std::string(prog) + " ", 0), 0u) << version.out;

    RunResult bad = run_in(dir, prog, "", {"--frobnicate"});
    EXPECT_EQ(bad.status, 2) << prog;
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("usage: " + std::string(prog)), std::string::npos) << prog;
  }
}

TEST(Programs, AnEmptyConsoleStopsAtTheFirstQuestionWithOneDiagnostic) {
  for (const char* prog : PROGRAMS) {
    TempDir dir;
    RunResult r = run_in(dir, prog, "");
    EXPECT_EQ(r.status, 1) << prog;
    EXPECT_EQ(r.err, std::string(prog) + ": error: end-of-file during read, unit 5, file stdin\n");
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
