/*
 * Checks the yes/no reader NYES on typed and replayed answers: the same code, 1, -1 or 0, is
 * expected as return value and in the argument.
 */
#include "nyesf.h"

#include <gtest/gtest.h>

#include "channels.h"
#include "console.h"
#include "dialogue.h"

namespace {

TEST(Nyes, DecidesOnTheFirstKnownLetterOfTwentyCharacters) {
  // Position matters: "xyz n" gives 1 because y precedes n, and 19 blanks leave N as character 20,
  // still read, while 20 blanks push y out of range.
  struct Case {
    std::string line;
    int expected;
  } cases[] = {
      {"  yes", 1}, {"no", -1}, {"ok", 0}, {"da", 1}, {"Si", 1}, {"ja", 1},
      {std::string(19, ' ') + "N", -1}, {std::string(20, ' ') + "y", 0}, {"", 0},
      {"nay", -1}, {"xyz n", 1},
      // Upper-case letters decide as the lower-case ones do.
      {"YES", 1}, {"NO", -1}, {"JA", 1}, {"DA", 1}, {"SI", 1}, {"  Nein", -1}, {"OK Y", 1}, {"XYZ N", 1},
  };
  for (const auto& c : cases) {
    ConsoleFixture fx(c.line + "\n");
    // 99 is no valid result, so an argument left unset fails the check.
    int answer = 99;
    EXPECT_EQ(NYES(answer), c.expected) << '"' << c.line << '"';
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(fx.console_out(), "") << "no echo from the console";
  }
}

TEST(Nyes, EchoesTheTwentyCharactersWhenReplaying) {
  ConsoleFixture fx;
  fx.dir().write("answers", "yes please, twenty-one characters\r\n");
  open_input(ANSWER_CHANNEL, fx.dir().file("answers"));
  set_input_channel(ANSWER_CHANNEL);
  int answer = 0;
  NYES(answer);
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(fx.console_out(), "yes please, twenty-o\n");
}

TEST(Nyes, RunningOutOfAnswersStops) {
  // Empty input has no line at all, unlike the empty line above that yields 0.
  ConsoleFixture fx("");
  int answer = 0;
  EXPECT_EQ(ConsoleFixture::stop_message([&] { NYES(answer); }),
            "end-of-file during read, unit 5, file stdin, line 1");
}

}  // namespace
