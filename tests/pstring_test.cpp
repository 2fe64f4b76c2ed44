/*
 * Feeds scripted pieces through PSTRING and write_pending_line, then compares the lines that
 * reached a file with the position left after each call. The caller carries just the integer
 * position from call to call and passes no text back, so every expectation depends on both the
 * order of the calls and the position the previous one left.
 */
#include "pstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels.h"
#include "console.h"

namespace {

constexpr int OUT = 41;

// Runs the calls (position 80 for "<force>", write_pending_line for "<write>", text
// otherwise) and returns the lines written and the position after each call.
struct Outcome {
  std::vector<std::string> lines;
  std::vector<int> positions;
};

Outcome run(const std::vector<std::string>& pieces) {
  ConsoleFixture fx;
  open_output(OUT, fx.dir().file("out"));
  Outcome r;
  int position = 0;
  for (const auto& p : pieces) {
    if (p == "<write>") {
      write_pending_line(position, OUT);
    } else {
      // Position 80 marks the line as full, so this call writes out what is pending.
      if (p == "<force>") position = 80;
      PSTRING(position, p, OUT);
    }
    r.positions.push_back(position);
  }
  // The channel is closed before the file is read back, so that all written lines are in it.
  close_channel(OUT);
  r.lines = lines_of(fx.dir().read("out"));
  return r;
}

TEST(Pstring, AppendsTrimmedPiecesAndWritesOnDemand) {
  for (const char* demand : {"<force>", "<write>"}) {
    // The trailing blanks of "def   " do not count: the position goes from 3 to 6, not 9.
    Outcome r = run({"abc", "def   ", demand, "gh", demand});
    EXPECT_EQ(r.lines, (std::vector<std::string>{"abcdef", "gh"})) << demand;
    EXPECT_EQ(r.positions, (std::vector<int>{3, 6, 0, 2, 0})) << demand;
  }
}

TEST(Pstring, WritesOnceItPassesSixtyAndAForcedWriteThenGivesAnEmptyLine) {
  // 30 + 25 = 55 stays pending; adding 10 gives 65, which is past 60, so the line goes out at once
  // and the position returns to 0.
  Outcome r = run({std::string(30, 'a'), std::string(25, 'b'), std::string(10, 'c'), "<force>"});
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], std::string(30, 'a') + std::string(25, 'b') + std::string(10, 'c'));
  EXPECT_EQ(r.lines[1], "");
  EXPECT_EQ(r.positions[2], 0);
}

TEST(Pstring, ALineOfMoreThanEightyCharactersContinuesOnTheNext) {
  // 59 is still pending, and 59 + 30 = 89: 21 of the b's fill the line to 80 and the other 9 go to
  // the next.
  Outcome r = run({std::string(59, 'a'), std::string(30, 'b')});
  ASSERT_EQ(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0], std::string(59, 'a') + std::string(21, 'b'));
  EXPECT_EQ(r.lines[1], std::string(9, 'b'));
}

TEST(Pstring, BlankPiecesAppendNothingAndTwoForcedWritesRepeatTheLine) {
  Outcome r = run({std::string(40, ' '), "xy", std::string(40, ' '), "<force>", "<force>"});
  EXPECT_EQ(r.lines, (std::vector<std::string>{"xy", "xy"}));
  EXPECT_EQ(r.positions[0], 0);
}

TEST(Pstring, OnlyTheFirstEightyCharactersOfAPieceCount) {
  Outcome r = run({std::string(100, 'z')});
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(r.lines[0], std::string(80, 'z'));
}

}  // namespace
