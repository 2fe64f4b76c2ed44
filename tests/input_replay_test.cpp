// The replay of an input file read again from its start: a kept pass is taken
// again only where the coming bytes are its bytes, and what is taken counts as
// read lines.
#include <gtest/gtest.h>

#include <string>

#include "channels.h"
#include "console.h"

namespace {

constexpr int IN = 33;

// Reads n lines of the channel.
void read_lines(int n) {
  for (int k = 0; k < n; ++k) next_line(IN);
}

TEST(InputReplay, APassKeptIsTakenAgainAfterARewindAndReadingGoesOnAfterIt) {
  ConsoleFixture fx;
  fx.dir().write("in", "one\ntwo\nthree\n");
  open_input(IN, fx.dir().file("in"));
  InputReplay replay;
  EXPECT_FALSE(replay.kept());
  EXPECT_FALSE(replay.take_again(IN));
  read_lines(2);
  ASSERT_TRUE(replay.keep(IN));
  EXPECT_TRUE(replay.kept());
  rewind_channel(IN);
  ASSERT_TRUE(replay.take_again(IN));
  // The two lines taken count as read.
  EXPECT_EQ(lines_read(IN), 2u);
  EXPECT_EQ(next_line(IN), "three");
  EXPECT_EQ(lines_read(IN), 3u);
  // Kept again: now the whole file, which the block still holds from its start.
  ASSERT_TRUE(replay.keep(IN));
  rewind_channel(IN);
  ASSERT_TRUE(replay.take_again(IN));
  EXPECT_EQ(lines_read(IN), 3u);
  EXPECT_EQ(ConsoleFixture::stop_message([] { next_line(IN); }),
            "end-of-file during read, unit 33, file " + fx.dir().file("in") + ", line 4");
  replay.forget();
  EXPECT_FALSE(replay.kept());
  rewind_channel(IN);
  EXPECT_FALSE(replay.take_again(IN));
  EXPECT_EQ(lines_read(IN), 0u);
}

TEST(InputReplay, ComingBytesThatDifferOrEndTooSoonAreNotTaken) {
  ConsoleFixture fx;
  fx.dir().write("in", "one\ntwo\none\ntwo\non");
  open_input(IN, fx.dir().file("in"));
  InputReplay replay;
  read_lines(2);
  ASSERT_TRUE(replay.keep(IN));
  // "one\ntwo\n" does not follow "one\n".
  rewind_channel(IN);
  read_lines(1);
  EXPECT_FALSE(replay.take_again(IN));
  EXPECT_EQ(lines_read(IN), 1u);
  EXPECT_EQ(next_line(IN), "two");
  // It follows "two\n" without a rewind: the bytes decide, not where they stand.
  ASSERT_TRUE(replay.take_again(IN));
  EXPECT_EQ(lines_read(IN), 4u);
  // Only "on" is left: too short, and nothing is taken.
  EXPECT_FALSE(replay.take_again(IN));
  EXPECT_EQ(next_line(IN), "on");
}

TEST(InputReplay, APassThatTheBlockNoLongerHoldsIsNotKept) {
  ConsoleFixture fx;
  // A last line without a line end is read past the end of the block.
  fx.dir().write("short", "one\ntwo");
  open_input(IN, fx.dir().file("short"));
  InputReplay replay;
  read_lines(2);
  EXPECT_FALSE(replay.keep(IN));
  EXPECT_FALSE(replay.kept());
  rewind_channel(IN);
  EXPECT_FALSE(replay.take_again(IN));
  EXPECT_EQ(next_line(IN), "one");

  // A pass longer than the block (64 KiB).
  std::string big;
  for (int k = 0; k < 9000; ++k) big += "line " + std::to_string(k) + "\n";
  fx.dir().write("big", big);
  open_input(IN, fx.dir().file("big"));
  read_lines(8000);
  EXPECT_FALSE(replay.keep(IN));
  rewind_channel(IN);
  EXPECT_FALSE(replay.take_again(IN));
  EXPECT_EQ(next_line(IN), "line 0");
}

TEST(InputReplay, BytesTakenAcrossTheEndOfTheBlockLeaveTheRestInOrder) {
  ConsoleFixture fx;
  // 3 bytes a line: the block of 65536 bytes holds lines 1 to 21845 whole.
  std::string data;
  for (int k = 0; k < 30000; ++k) data += "ab\n";
  data += "end\n";
  fx.dir().write("in", data);
  open_input(IN, fx.dir().file("in"));
  InputReplay replay;
  read_lines(1000);
  ASSERT_TRUE(replay.keep(IN));
  // 345 lines before the end of the block, 1000 lines at once.
  read_lines(21500 - 1000);
  ASSERT_TRUE(replay.take_again(IN));
  EXPECT_EQ(lines_read(IN), 22500u);
  // The block moved on: it no longer holds the file from its start.
  EXPECT_FALSE(InputReplay().keep(IN));
  int left = 0;
  std::string line;
  while (read_line(IN, line) && line == "ab") ++left;
  EXPECT_EQ(left, 30000 - 22500);
  EXPECT_EQ(line, "end");
  EXPECT_EQ(lines_read(IN), 30001u);
}

// A block read anew, from the same channel reopened on another file, is compared
// again, whatever it holds and wherever it stands.
TEST(InputReplay, ABlockReadAnewIsComparedAgain) {
  ConsoleFixture fx;
  fx.dir().write("a", "one\ntwo\nthree\n");
  fx.dir().write("b", "one\nTWO\nthree\n");
  fx.dir().write("c", "one\ntwo\nthree\n");
  open_input(IN, fx.dir().file("a"));
  InputReplay replay;
  read_lines(2);
  ASSERT_TRUE(replay.keep(IN));
  for (const char* name : {"b", "c"}) {
    open_input(IN, fx.dir().file(name));
    read_lines(1);
    rewind_channel(IN);
    EXPECT_EQ(replay.take_again(IN), name[0] == 'c') << name;
    EXPECT_EQ(next_line(IN), name[0] == 'c' ? "three" : "one") << name;
  }
}

}  // namespace
