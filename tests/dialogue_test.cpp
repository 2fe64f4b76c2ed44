/*
 * Runs the question functions with answers from a file or from the keyboard and checks the values
 * they store, the exact console text and the messages for refused answers. choose_replay has to
 * come first, because its answer decides where the later questions read from. Channels are shared
 * state, so tests that compare the whole console text close them before reading it. The last test
 * covers the table of length units behind the units question.
 */
#include "dialogue.h"

#include <gtest/gtest.h>

#include "channels.h"
#include "console.h"
#include "stop.h"
#include "terminal.h"
#include "units.h"

namespace {

// A short dialogue with every kind of question.
struct Answers {
  int units = 0;
  std::string name;
  // b is asked for twice in dialogue, so it ends with the answer to the silent question: 2.5 in
  // the replay, not 30.
  float a = 0, b = 0;
};

Answers dialogue() {
  Answers r;
  choose_replay(" GRASP MoM Test geometry file");
  r.units = ask_units();
  r.name = ask_name(" Enter TOR file addition output file ");
  // The braces hand over the variables themselves, not copies: the answers are stored straight
  // into r.
  ask_numbers(" Enter two values ", {r.a, r.b});
  ask_numbers_silent(" Enter quietly ", {r.b});
  return r;
}

TEST(Dialogue, ReplayEchoesEachAnswerOnItsPromptLine) {
  TempDir files;
  // The text after the 3 is ignored, and the two values may stand on separate lines: the question
  // reads on until it has both 45 and 30.
  files.write("answers.txt", "3  remark after the units\nout.tor\n45\n30\n2.5\n");
  ConsoleFixture fx("1\n" + files.file("answers.txt") + "\n");
  Answers r = dialogue();
  EXPECT_EQ(r.units, 3);
  // A name comes back padded with blanks to 40 characters, here 7 + 33, and the echo shows the
  // blanks too.
  EXPECT_EQ(r.name, "out.tor" + std::string(33, ' '));
  EXPECT_EQ(r.a, 45.0f);
  EXPECT_EQ(r.b, 2.5f);
  close_all_channels(false);
  EXPECT_EQ(fx.console_out(),
            " GRASP MoM Test geometry file\n"
            " Enter 1 for file inputs "
            " Enter file "
            " Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m            3\n"
            " Enter TOR file addition output file out.tor                                 \n"
            " Enter two values    45.00000       30.00000    \n"
            " Enter quietly \n");
}

TEST(Dialogue, ConsoleAnswersAreNotEchoed) {
  // The 2 keeps the keyboard as the source. The line ends typed by the user are not part of the
  // output, so the prompts follow one another on one line.
  ConsoleFixture fx("2\n5\nx.tor\n1 2\n3\n");
  Answers r = dialogue();
  EXPECT_EQ(r.units, 5);
  EXPECT_EQ(input_channel(), CONSOLE_IN);
  close_all_channels(false);
  EXPECT_EQ(fx.console_out(),
            " GRASP MoM Test geometry file\n"
            " Enter 1 for file inputs "
            " Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m "
            " Enter TOR file addition output file "
            " Enter two values "
            " Enter quietly \n");
}

// A replayed answer cannot be asked again, so a bad code ends the run. The echo comes first, which
// leaves the refused 7 visible on the console.
TEST(Dialogue, AUnitsCodeOutsideTheTableStopsAfterItsEcho) {
  TempDir files;
  files.write("answers.txt", "7\n");
  ConsoleFixture fx("1\n" + files.file("answers.txt") + "\n");
  std::string stop = ConsoleFixture::stop_message([] { dialogue(); });
  EXPECT_NE(stop.find("units code 7"), std::string::npos) << stop;
  EXPECT_NE(fx.console_out().find("5 m            7\n"), std::string::npos);
}

TEST(Dialogue, AMissingAnswerFileIsNotCreated) {
  TempDir files;
  // The blanks typed after the name are dropped, as the message with the bare path shows.
  ConsoleFixture fx("1\n" + files.file("nothere.txt") + "   \n");
  std::string stop = ConsoleFixture::stop_message([] { dialogue(); });
  EXPECT_EQ(stop, "file not found, unit 50, file " + files.file("nothere.txt"));
  EXPECT_FALSE(files.exists("nothere.txt"));
}

TEST(Dialogue, NamesAreCutAndPaddedToTheirField) {
  TempDir files;
  // 45 characters are cut to the field of 40. The carriage return of the second line is removed
  // before padding; otherwise it would count as a third character of the name.
  files.write("answers.txt", std::string(45, 'n') + "\nab\r\n");
  ConsoleFixture fx("1\n" + files.file("answers.txt") + "\n");
  choose_replay(" T");
  EXPECT_EQ(ask_name(" A ", 40), std::string(40, 'n'));
  EXPECT_EQ(ask_name(" B ", 20), "ab" + std::string(18, ' '));
}

// At the keyboard a refused answer is asked again from the values the variables had
// before the question (a null value keeps them), and the saved answers keep only
// the accepted lines.
TEST(Dialogue, AtTheKeyboardARefusedAnswerStartsAgain) {
  Terminal keyboard;
  TempDir dir;
  std::FILE* out = std::fopen(dir.file("console").c_str(), "w+");
  reset_channels(keyboard.in(), out);
  set_input_channel(CONSOLE_IN);
  set_program_name("test");
  open_output(SAVED_ANSWERS_CHANNEL, dir.file("saved"));
  // Copying has to be set up before the first question, since it works on lines as they are read.
  copy_lines_read(CONSOLE_IN, SAVED_ANSWERS_CHANNEL);
  float a = 7.0f, b = 8.0f;
  int n = 0;
  // First question: 1 fills a, abc is refused, both variables return to 7 and 8, then ",2" keeps 7
  // and sets b to 2. Second: "3 4*" sets a and leaves b. The count refuses four lines, the last
  // because 4 is a number but not 5, and takes 5 from "2*5" with the spare repeat unused.
  keyboard.type("1\nabc\n,2\n3 4*\n*1\n0*1\nseven\n4\n2*5\nname\n");
  testing::internal::CaptureStderr();
  ask_numbers(" Enter two values ", {a, b});
  const float a_after = a, b_after = b;
  ask_numbers(" Enter two more ", {a, b});
  // The check runs after n is stored and sees it through the reference. An empty string accepts
  // the answer; other text becomes the message and the question is asked again.
  ask_numbers_checked(" Enter a count ", {n}, [&n] { return n == 5 ? std::string() : "not 5; enter 5"; });
  const std::string name = ask_name(" Enter a name ");
  const std::string told = testing::internal::GetCapturedStderr();
  close_all_channels(false);
  // The channels must let go of out before fclose, and the files are read only afterwards, when
  // buffered text has reached them.
  reset_channels();
  std::fclose(out);
  EXPECT_EQ(a_after, 7.0f);
  EXPECT_EQ(b_after, 2.0f);
  EXPECT_EQ(a, 3.0f);  // "3 4*": the repeat without a value keeps b
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(name.substr(0, 5), "name ");
  EXPECT_EQ(told,
            "test: 'abc' is not a number; enter 2 numbers\n"
            "test: '*1' is not a repeat count r*v with a whole number r; enter an integer\n"
            "test: '0*1' has a repeat count outside 1 to 2147483647; enter an integer\n"
            "test: 'seven' is not a number; enter an integer\n"
            "test: not 5; enter 5\n");
  // The line "1" is missing although it was a valid number, because it belonged to an answer that
  // was refused as a whole.
  EXPECT_EQ(read_file(dir.file("saved")), ",2\n3 4*\n2*5\nname\n");
  EXPECT_EQ(read_file(dir.file("console")),
            " Enter two values  Enter two values  Enter two more  Enter a count  Enter a count  Enter a count "
            " Enter a count  Enter a count  Enter a name \n");
}

// Labels are two characters wide, so metres is "m " with a trailing blank. The search is exact in
// case and position, and 0 means no such unit.
TEST(Units, TableOfLabelsAndFactors) {
  EXPECT_EQ(unit_label(1), "in");
  EXPECT_EQ(unit_label(5), "m ");
  EXPECT_EQ(unit_factor(2), 0.3048f);
  EXPECT_EQ(unit_factor(3), 0.001f);
  EXPECT_EQ(unit_code_of_label("mm"), 3);
  EXPECT_EQ(unit_code_of_label("m "), 5);
  EXPECT_EQ(unit_code_of_label("MM"), 0);
  EXPECT_EQ(unit_code_of_label(" m"), 0);
}

}  // namespace
