#include "freeform.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "channels.h"
#include "console.h"
#include "f32.h"

namespace {

// Reads three integers or three reals from a file holding `text`; the variables
// start at 7, 8, 9.  Returns the values (or the stop message) as text.
std::string read3(const std::string& text, bool integers, int reads = 1) {
  ConsoleFixture fx;
  fx.dir().write("answers", text);
  open_input(ANSWER_CHANNEL, fx.dir().file("answers"));
  std::string result;
  std::string stop = ConsoleFixture::stop_message([&] {
    for (int r = 0; r < reads; ++r) {
      if (integers) {
        int a = 7, b = 8, c = 9;
        read_numbers(ANSWER_CHANNEL, {a, b, c});
        result += std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + ";";
      } else {
        float a = 7, b = 8, c = 9;
        read_numbers(ANSWER_CHANNEL, {a, b, c});
        result += free_list({a, b, c}) + ";";
      }
    }
  });
  if (!stop.empty()) {
    // Drop the temporary folder from the file name of the diagnostic.
    return stop.substr(0, stop.find(", file "));
  }
  return result;
}

struct ReadCase {
  const char* text;
  bool integers;
  const char* expected;
};

TEST(FreeForm, ReadsValuesByEveryRule) {
  const ReadCase cases[] = {
      {"1 2 3\n", true, "1 2 3;"},
      {"1,2,3\n", true, "1 2 3;"},
      {"1 , 2 ,3\n", true, "1 2 3;"},
      {"1\t2\t3\n", true, "1 2 3;"},
      {"1\n2\n\n3\n", true, "1 2 3;"},           // continued over lines, blank line skipped
      {"1 2\n3 4 remark\n", true, "1 2 3;"},     // rest of the last line skipped
      {"1,,3\n", true, "1 8 3;"},                // null value keeps the variable
      {",2,3\n", true, "7 2 3;"},                  // leading comma: null first value
      {"2*5 6\n", true, "5 5 6;"},               // repetition
      {"2* 6\n", true, "7 8 6;"},                // r* without value: nulls
      {"5*4\n", true, "4 4 4;"},                 // more repetitions than variables
      {"1 / 2 3\n", true, "1 8 9;"},             // slash ends the read
      {"/\n", true, "7 8 9;"},
      {"5/\n", true, "5 8 9;"},                 // a slash glued to a value ends the read after it
      {"5 6/ 7\n", false, "   5.000000       6.000000       9.000000    ;"},
      {"1\n,2,3\n", true, "1 2 3;"},            // a comma starting a continuation line separates
      {"1,\n,3\n", true, "1 8 3;"},             // after a separating comma it is a null value
      {"1\n, ,3\n", true, "1 8 3;"},
      {"+4 -5 0\n", true, "4 -5 0;"},
      {"2147483647 -2147483648 0\n", true, "2147483647 -2147483648 0;"},
      // Nine digits, read on the short path, and ten beyond it.
      {"99999999 999999999 1000000000\n", true, "99999999 999999999 1000000000;"},
      {"-999999999 +999999999 -1000000000\n", true, "-999999999 999999999 -1000000000;"},
      {"16777216 4294967297 999999999\n", false, "  1.6777216E+07  4.2949673E+09  1.0000000E+09;"},
      {"2147483647*4\n", true, "4 4 4;"},  // the largest repeat count
      {"1 2 3\r\n", true, "1 2 3;"},             // CR LF read as LF
      {"1 2 3\r", true, "1 2 3;"},               // last line without LF, CR dropped
      {"1 2 3", true, "1 2 3;"},
      {"1.5 2.5E1 3D-1\n", false, "   1.500000       25.00000      0.3000000    ;"},
      {"1.5e1 2d0 .5\n", false, "   15.00000       2.000000      0.5000000    ;"},
      {"-12.5 5. 1E+2\n", false, "  -12.50000       5.000000       100.0000    ;"},
  };
  for (const auto& c : cases) EXPECT_EQ(read3(c.text, c.integers), c.expected) << c.text;
}

// Which variables a read gave a value: a null value, an empty repeat and a slash
// leave theirs as they were.
TEST(FreeForm, TellsWhichVariablesTookAValue) {
  const std::pair<const char*, unsigned> cases[] = {
      {"1 2 3\n", 0b111}, {"1,,3\n", 0b101},  {",2,3\n", 0b110},   {"2*5 6\n", 0b111},
      {"2* 6\n", 0b100},  {"5*4\n", 0b111},   {"1 / 2 3\n", 0b001}, {"/\n", 0b000},
      {"1\n,,3\n", 0b101},
  };
  for (const auto& [text, want] : cases) {
    ConsoleFixture fx;
    fx.dir().write("answers", text);
    open_input(ANSWER_CHANNEL, fx.dir().file("answers"));
    int a = 7, b = 8, c = 9;
    unsigned given = 0xffu;
    read_numbers(ANSWER_CHANNEL, {a, b, c}, given);
    EXPECT_EQ(given, want) << text;
  }
}

TEST(FreeForm, EachReadStartsOnANewLine) {
  EXPECT_EQ(read3("1 2 3 4\n5 6 7\n", true, 2), "1 2 3;5 6 7;");
}

TEST(FreeForm, MalformedValuesStopWithTheirCondition) {
  const ReadCase cases[] = {
      {"1 abc 3\n", true, "list-directed I/O syntax error, unit 50"},
      {"1 2 'x'\n", true, "list-directed I/O syntax error, unit 50"},
      {"1 2 3x\n", true, "list-directed I/O syntax error, unit 50"},
      {"1 2 -\n", true, "list-directed I/O syntax error, unit 50"},
      {"1 2 x*3\n", true, "list-directed I/O syntax error, unit 50"},
      {"1 2 inf\n", false, "list-directed I/O syntax error, unit 50"},
      {"1 abc 3\n", false, "list-directed I/O syntax error, unit 50"},
      {"1 2 3x\n", false, "list-directed I/O syntax error, unit 50"},
      {"1 2 1e39x\n", false, "list-directed I/O syntax error, unit 50"},  // not out of range: not a number
      {"1 2 1.5e\n", false, "list-directed I/O syntax error, unit 50"},
      {"1 2.5 3\n", true, "input conversion error, unit 50"},
      {"1 1e3 3\n", true, "input conversion error, unit 50"},
      {"1 2 2147483648\n", true, "input conversion error, unit 50"},
      {"1 2 -2147483649\n", true, "input conversion error, unit 50"},
      {"1 2 1e39\n", false, "input conversion error, unit 50"},
      {"1 2\n", true, "end-of-file during read, unit 50"},
      {"", true, "end-of-file during read, unit 50"},
      {"1 2 0*3\n", true, "input conversion error, unit 50"},
      {"1 2 2147483648*3\n", true, "input conversion error, unit 50"},
      {"1 2 4294967297\n", true, "input conversion error, unit 50"},  // 2^32 + 1 wraps to 1 in 32 bits
      {"1 2 -4294967297\n", true, "input conversion error, unit 50"},
  };
  for (const auto& c : cases) EXPECT_EQ(read3(c.text, c.integers), c.expected) << c.text;
}

TEST(FreeForm, RealsReadStraightToTheNearestFloat) {
  ConsoleFixture fx;
  // 0.1 + 1 ulp of float boundary: a value whose double rounding to float would
  // differ from the direct rounding.
  fx.dir().write("a", "1.00000005960464477539062500000001 0.1\n");
  open_input(ANSWER_CHANNEL, fx.dir().file("a"));
  float a = 0, b = 0;
  read_numbers(ANSWER_CHANNEL, {a, b});
  EXPECT_EQ(a, 1.00000011920928955078125f);
  EXPECT_EQ(b, 0.1f);

  // Short decimals of every length and point position agree with the exact
  // rounding of the standard library, bit for bit (a sign included).
  std::uint32_t state = 777;
  for (int k = 0; k < 100000; ++k) {
    state = state * 1664525u + 1013904223u;
    const int length = 1 + static_cast<int>(state % 9);
    std::string text = (state >> 8) % 3 == 0 ? "-" : "";
    std::uint32_t digits = state;
    for (int d = 0; d < length; ++d) {
      state = state * 1664525u + 1013904223u;
      digits = state >> 16;
      text += static_cast<char>('0' + digits % 10);
    }
    const std::size_t point = (state >> 4) % (static_cast<std::size_t>(length) + 1);
    text.insert(text.size() - point, ".");
    float expected = 0.0f;
    std::from_chars(text.data() + (text[0] == '-'), text.data() + text.size(), expected);
    if (text[0] == '-') expected = -expected;
    float got = 1.0f;
    bool range = false;
    ASSERT_TRUE(f32::parse_real(text, got, range)) << text;
    ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected)) << text;
  }
}

// Short plain values are taken without the general reader; read in a line, each
// must give the bits the general reader gives for it alone, at the edges of that
// shortcut too (2^24 as the whole of the digits, ten and eleven decimals, signs,
// zeros) and glued to a separator.
TEST(FreeForm, ShortValuesInALineReadAsAlone) {
  const char* reals[] = {"16777215", "16777216", "1.6777215", "1.6777216", "-167772.15", "0.0000000001",
                         "0.00000000001", "1.2345678901", "-0", "-0.0", "+.5", "5.", "-.25", "0000000000000016777215",
                         "1.5e0", "3d-1", "12345678.9"};
  for (const char* text : reals) {
    float expected = 0.0f;
    bool range = false;
    ASSERT_TRUE(f32::parse_real(text, expected, range)) << text;
    for (const char* glue : {" ", ",", "/", "\t"}) {
      ConsoleFixture fx;
      fx.dir().write("a", std::string("1.25 ") + text + glue + "\n");
      open_input(ANSWER_CHANNEL, fx.dir().file("a"));
      float a = 7.0f, b = 7.0f;
      read_numbers(ANSWER_CHANNEL, {a, b});
      EXPECT_EQ(a, 1.25f);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(b), std::bit_cast<std::uint32_t>(expected)) << text << glue;
    }
  }
  const std::pair<const char*, int> integers[] = {{"16777215", 16777215}, {"16777216", 16777216},
                                                  {"-16777216", -16777216}, {"2147483647", 2147483647},
                                                  {"-0", 0}, {"+7", 7}, {"0000000000000000000042", 42}};
  for (const auto& [text, expected] : integers) {
    ConsoleFixture fx;
    fx.dir().write("a", std::string(text) + ",5\n");
    open_input(ANSWER_CHANNEL, fx.dir().file("a"));
    int a = 1, b = 1;
    read_numbers(ANSWER_CHANNEL, {a, b});
    EXPECT_EQ(a, expected) << text;
    EXPECT_EQ(b, 5) << text;
  }
  // Many short decimals in lines of five, against the general reader one by one.
  std::uint32_t state = 4242;
  std::string text;
  std::vector<float> expected;
  for (int k = 0; k < 20000; ++k) {
    state = state * 1664525u + 1013904223u;
    std::string value = (state >> 9) % 4 == 0 ? "-" : (state >> 9) % 4 == 1 ? "+" : "";
    const std::size_t length = 1 + state % 12;
    const std::size_t point = (state >> 4) % (length + 1);  // digits after the point
    for (std::size_t d = 0; d < length; ++d) {
      if (d == length - point) value += '.';
      state = state * 1664525u + 1013904223u;
      value += static_cast<char>('0' + (state >> 16) % 10);
    }
    if (point == 0) value += '.';
    float v = 0.0f;
    bool range = false;
    ASSERT_TRUE(f32::parse_real(value, v, range)) << value;
    expected.push_back(v);
    text += value;
    text += k % 5 == 4 ? "\n" : k % 3 == 0 ? "," : " ";
  }
  ConsoleFixture fx;
  fx.dir().write("a", text);
  open_input(ANSWER_CHANNEL, fx.dir().file("a"));
  for (std::size_t k = 0; k < expected.size(); k += 5) {
    float v[5] = {};
    read_numbers(ANSWER_CHANNEL, {v[0], v[1], v[2], v[3], v[4]});
    for (std::size_t j = 0; j < 5; ++j)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(v[j]), std::bit_cast<std::uint32_t>(expected[k + j])) << k + j;
  }
}

}  // namespace
