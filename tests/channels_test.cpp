#include "channels.h"

#include <gtest/gtest.h>

#include "console.h"
#include "stop.h"

namespace {

TEST(Channels, OutputFilesKeepWhatWasWrittenAndTheOpenConsoleLineIsEnded) {
  ConsoleFixture fx;
  open_output(41, fx.dir().file("a.tor"));
  write_line(41, "first");
  write_open(41, "open ");
  write_line(41, "continued");
  write_open(CONSOLE_OUT, " Enter something ");
  close_all_units(true);
  EXPECT_EQ(fx.dir().read("a.tor"), "first\nopen continued\n");
  EXPECT_EQ(fx.console_out(), " Enter something \n");
}

TEST(Channels, WrappedCharactersAndEmptyLines) {
  ConsoleFixture fx;
  open_output(41, fx.dir().file("w"));
  write_wrapped(41, std::string(100, 'x'), 80);
  write_wrapped(41, "", 80);
  close_unit(41);
  EXPECT_EQ(fx.dir().read("w"), std::string(80, 'x') + "\n" + std::string(20, 'x') + "\n\n");
}

TEST(Channels, OpenFailuresNameTheChannelAndFile) {
  ConsoleFixture fx;
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_input(32, fx.dir().file("none.isp") + "  "); }),
            "file not found, unit 32, file " + fx.dir().file("none.isp"));
  EXPECT_FALSE(fx.dir().exists("none.isp"));
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().file("no/such/dir.tor")); }),
            "open failure, unit 41, file " + fx.dir().file("no/such/dir.tor"));
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_input(33, fx.dir().path()); }),
            "open failure, unit 33, file " + fx.dir().path());
}

TEST(Channels, AnOutputNamedLikeAnOpenFileIsRefusedAndTheFileKept) {
  ConsoleFixture fx;
  fx.dir().write("answers", "keep me\n");
  open_input(ANSWER_FILE, fx.dir().file("answers"));
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().file("answers")); }),
            "open failure, unit 41, file " + fx.dir().file("answers"));
  EXPECT_EQ(fx.dir().read("answers"), "keep me\n");
  open_output(40, fx.dir().file("mesh"));
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().path() + "/./mesh"); }),
            "open failure, unit 41, file " + fx.dir().path() + "/./mesh");
}

TEST(Channels, LinesReadWithoutTheirEndsAndRewound) {
  ConsoleFixture fx;
  fx.dir().write("in", "a\r\nb\n\nc\r");
  open_input(33, fx.dir().file("in"));
  std::string line, all;
  while (read_line(33, line)) all += "[" + line + "]";
  EXPECT_EQ(all, "[a][b][][c]");
  rewind_unit(33);
  read_line_or_stop(33, line);
  EXPECT_EQ(line, "a");
  read_line_or_stop(33, line);
  read_line_or_stop(33, line);
  read_line_or_stop(33, line);
  // Four lines since the rewind: the end of the data is line 5.
  EXPECT_EQ(ConsoleFixture::stop_message([&] { read_line_or_stop(33, line); }),
            "end-of-file during read, unit 33, file " + fx.dir().file("in") + ", line 5");
}

TEST(Channels, BytesLookedAheadAndTakenAndTheBytesReadSinceTheStart) {
  ConsoleFixture fx;
  fx.dir().write("in", "one\ntwo\nthree");
  open_input(33, fx.dir().file("in"));
  std::string_view bytes;
  EXPECT_EQ(next_line(33), "one");
  EXPECT_EQ(next_line(33), "two");
  ASSERT_TRUE(input_from_start(33, bytes));
  EXPECT_EQ(bytes, "one\ntwo\n");
  // The last line has no line end: reading it goes past the end of the block.
  EXPECT_EQ(next_line(33), "three");
  EXPECT_FALSE(input_from_start(33, bytes));

  rewind_unit(33);
  EXPECT_EQ(peek_input(33, 4), "one\n");
  EXPECT_EQ(peek_input(33, 100), "one\ntwo\nthree");
  skip_input(33, 4, 1);
  EXPECT_EQ(next_line(33), "two");
  // Bytes taken count the lines they hold.
  EXPECT_EQ(lines_read(33), 2u);
  ASSERT_TRUE(input_from_start(33, bytes));
  EXPECT_EQ(bytes, "one\ntwo\n");
  EXPECT_EQ(peek_input(33, 3), "thr");
  skip_input(33, 3, 0);
  EXPECT_EQ(next_line(33), "ee");
  EXPECT_EQ(lines_read(33), 3u);
  EXPECT_EQ(peek_input(33, 10), "");

  // A look ahead past the block keeps the bytes not yet taken, in order.
  std::string big, line;
  for (int k = 0; k < 9000; ++k) big += "line " + std::to_string(k) + "\n";
  fx.dir().write("big", big);
  open_input(34, fx.dir().file("big"));
  // Going back within the first block, then on past it: every line once, in order.
  for (int k = 0; k < 3; ++k) next_line(34);
  rewind_unit(34);
  std::string all;
  while (read_line(34, line)) all += line + "\n";
  EXPECT_EQ(all, big);
  rewind_unit(34);
  for (int k = 0; k < 6000; ++k) next_line(34);
  const std::string ahead = big.substr(big.find("line 6000\n"), 20000);
  EXPECT_EQ(peek_input(34, ahead.size()), ahead);
  EXPECT_FALSE(input_from_start(34, bytes));
  EXPECT_EQ(next_line(34), "line 6000");
  EXPECT_EQ(lines_read(34), 6001u);
  rewind_unit(34);
  EXPECT_EQ(next_line(34), "line 0");
  EXPECT_EQ(lines_read(34), 1u);
  ASSERT_TRUE(input_from_start(34, bytes));
  EXPECT_EQ(bytes, "line 0\n");
}

TEST(Channels, AFullDeviceIsAWriteFailure) {
  ConsoleFixture fx;
  open_output(41, "/dev/full");
  std::string stop = ConsoleFixture::stop_message([&] {
    for (int k = 0; k < 20000; ++k) write_line(41, "some text that fills the buffer");
    close_unit(41);
  });
  EXPECT_EQ(stop, "write failure, unit 41, file /dev/full");
}

}  // namespace
