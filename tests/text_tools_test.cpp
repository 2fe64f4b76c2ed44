// The text helpers: each trim takes exactly its own characters from its own ends,
// and a quoted text shows control characters as '?' and a long one cut.
#include "text_tools.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Text, EachTrimTakesItsOwnCharactersFromItsOwnEnds) {
  struct Case {
    std::string text, trailing_blanks, blanks, space, trailing_space;
  } cases[] = {
      {"  a b  ", "  a b", "a b", "a b", "  a b"},
      {"\t a \t", "\t a \t", "\t a \t", "a", "\t a"},
      {" a\r\f\v ", " a\r\f\v", "a\r\f\v", "a", " a"},
      {"", "", "", "", ""},
      {"   ", "", "", "", ""},
      {"\n a \n", "\n a \n", "\n a \n", "\n a \n", "\n a \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trim_trailing_blanks(c.text), c.trailing_blanks);
    EXPECT_EQ(trim_blanks(c.text), c.blanks);
    EXPECT_EQ(trim_space(c.text), c.space);
    EXPECT_EQ(trim_trailing_space(c.text), c.trailing_space);
  }
}

TEST(Text, QuotedShowsControlCharactersAndCutsLongTexts) {
  EXPECT_EQ(quoted(""), "''");
  EXPECT_EQ(quoted("a\tb\x01"), "'a?b?'");
  EXPECT_EQ(quoted("caf\xc3\xa9"), "'caf\xc3\xa9'");
  EXPECT_EQ(quoted_cut("abcdef", 3), "'abc...'");
  EXPECT_EQ(quoted_cut("abc", 3), "'abc'");
  EXPECT_EQ(holds_text(" \t "), false);
  EXPECT_EQ(holds_text(" \t x"), true);
}

}  // namespace
