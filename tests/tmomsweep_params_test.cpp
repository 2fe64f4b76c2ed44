// The members of a sweep: templates and their placeholders, --param lists and
// decimal ranges, CSV rows, and their combinations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params.h"

namespace {

using tmomsweep::Axis;
using tmomsweep::ParamError;
using Strings = std::vector<std::string>;

Strings column(const Axis& axis) {
  Strings values;
  for (const Strings& row : axis.rows) values.push_back(row.at(0));
  return values;
}

// A range counts in decimal: no value drifts as binary steps would (0.1 * 3 is not
// 0.3 in binary), stop is included only when a step lands on it, and every value
// has no trailing zeros.
TEST(SweepParams, RangesCountInDecimal) {
  struct Case {
    const char* argument;
    Strings values;
  };
  const Case cases[] = {
      {"x=0.3:0.6:0.1", {"0.3", "0.4", "0.5", "0.6"}},
      {"x=0:1:0.25", {"0", "0.25", "0.5", "0.75", "1"}},
      {"x=1:2:0.3", {"1", "1.3", "1.6", "1.9"}},
      {"x=1.50:2:0.25", {"1.5", "1.75", "2"}},
      {"x=10:0:-2.5", {"10", "7.5", "5", "2.5", "0"}},
      {"x=-0.2:0.2:0.1", {"-0.2", "-0.1", "0", "0.1", "0.2"}},
      {"x=5:5:1", {"5"}},
      {"x=+1:3:1", {"1", "2", "3"}},
      {"x=.5:1.5:.5", {"0.5", "1", "1.5"}},
      {"x=90:100:5", {"90", "95", "100"}},
      {"x=0.000001:0.000003:0.000001", {"0.000001", "0.000002", "0.000003"}},
      {"x=123456789012:123456789014:1", {"123456789012", "123456789013", "123456789014"}},
  };
  for (const Case& c : cases) {
    const Axis axis = tmomsweep::parse_param(c.argument);
    EXPECT_EQ(axis.names, Strings{"x"}) << c.argument;
    EXPECT_EQ(column(axis), c.values) << c.argument;
  }
}

// A list puts each value in as written.
TEST(SweepParams, ListsKeepTheValuesAsWritten) {
  const Axis axis = tmomsweep::parse_param("name_2=0.50,1e3, a b ,dipole");
  EXPECT_EQ(axis.names, Strings{"name_2"});
  EXPECT_EQ(column(axis), (Strings{"0.50", "1e3", " a b ", "dipole"}));
  EXPECT_EQ(column(tmomsweep::parse_param("x=7")), Strings{"7"});
}

TEST(SweepParams, FaultyParamsAreRefused) {
  const char* const faulty[] = {
      "x",              // no values
      "=1,2",           // no name
      "9x=1",           // a name starting with a digit
      "x-y=1",          // not a name
      "x=1,,2",         // an empty value
      "x=1,2,",         // a trailing comma
      "x=",             // nothing at all
      "x=1:2",          // a range of two parts
      "x=1:2:3:4",      // of four
      "x=a:b:c",        // no numbers
      "x=1e1:2:1",      // no exponents in a range
      "x=1:2:0",        // a step of zero
      "x=0:-1:1",       // a step away from stop
      "x=1:0:0.5",      // likewise
      "x=0:1:0.0000001",  // ten million values
      "x=0:1000000000000000000:1",  // too many digits
  };
  for (const char* argument : faulty) EXPECT_THROW(tmomsweep::parse_param(argument), ParamError) << argument;
}

// Placeholders anywhere in a line, braces doubled for literal ones; the text
// filled by name.
TEST(SweepParams, TemplatesFillTheirPlaceholders) {
  const tmomsweep::Template t = tmomsweep::parse_template("{a} x{{y}}\n{b}{a}\n}}{{\n");
  EXPECT_EQ(t.names, (Strings{"a", "b", "a"}));
  EXPECT_EQ(t.fill({"b", "a"}, {"B", "1.5"}), "1.5 x{y}\nB1.5\n}{\n");
  EXPECT_TRUE(tmomsweep::parse_template("no placeholders\n").names.empty());

  struct Faulty {
    const char* text;
    const char* message;
  };
  const Faulty faulty[] = {
      {"1\n{ x }\n", "template line 2: '{' opens no placeholder {NAME} (write '{{' for a brace)"},
      {"{x\n", "template line 1: '{' opens no placeholder {NAME} (write '{{' for a brace)"},
      {"1\n2\n}\n", "template line 3: '}' closes no placeholder (write '}}' for a brace)"},
      {"{}", "template line 1: '{' opens no placeholder {NAME} (write '{{' for a brace)"},
      {"{{x}\n", "template line 1: '}' closes no placeholder (write '}}' for a brace)"},
  };
  for (const Faulty& f : faulty) {
    try {
      tmomsweep::parse_template(f.text);
      ADD_FAILURE() << f.text;
    } catch (const ParamError& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
}

TEST(SweepParams, CsvRowsAreMembers) {
  const Axis axis = tmomsweep::parse_csv(
      "length, height\r\n95,50\r\n\r\n\"1,5\",\"say \"\"hi\"\"\"\n100,\n", "rows.csv");
  EXPECT_EQ(axis.names, (Strings{"length", "height"}));
  ASSERT_EQ(axis.rows.size(), 3u);
  EXPECT_EQ(axis.rows[0], (Strings{"95", "50"}));
  EXPECT_EQ(axis.rows[1], (Strings{"1,5", "say \"hi\""}));
  EXPECT_EQ(axis.rows[2], (Strings{"100", ""}));
  // A last line without its line end is a row.
  EXPECT_EQ(tmomsweep::parse_csv("a\n1", "f.csv").rows, std::vector<Strings>{{"1"}});

  struct Faulty {
    const char* text;
    const char* message;
  };
  const Faulty faulty[] = {
      {"", "f.csv: no header line naming the parameters"},
      {"a,b\n", "f.csv: no row after the header"},
      {"a,b\n1,2\n3\n", "f.csv:3: 1 fields, but the header names 2"},
      {"a,1b\n1,2\n", "f.csv:1: '1b' is no parameter name (a letter or '_', then letters, digits and '_')"},
      {"a\n\"1\n", "f.csv:2: a quoted field is not closed"},
      {"a\n\"1\"x\n", "f.csv:2: text after the closing quote of a field"},
      {"a\n\"1\n2\"\n", "the value of a holds a line end; a value is put into one line"},
  };
  for (const Faulty& f : faulty) {
    try {
      tmomsweep::parse_csv(f.text, "f.csv");
      ADD_FAILURE() << f.text;
    } catch (const ParamError& e) {
      EXPECT_STREQ(e.what(), f.message);
    }
  }
}

// Every combination, the first axis varying slowest; a CSV file is one axis.
TEST(SweepParams, CombinationsVaryTheFirstAxisSlowest) {
  const tmomsweep::Sweep s = tmomsweep::combine({tmomsweep::parse_param("a=1,2"),
                                                 tmomsweep::parse_csv("b,c\nx,y\nu,v\n", "f.csv"),
                                                 tmomsweep::parse_param("d=0:1:1")});
  EXPECT_EQ(s.names, (Strings{"a", "b", "c", "d"}));
  const std::vector<Strings> expected = {
      {"1", "x", "y", "0"}, {"1", "x", "y", "1"}, {"1", "u", "v", "0"}, {"1", "u", "v", "1"},
      {"2", "x", "y", "0"}, {"2", "x", "y", "1"}, {"2", "u", "v", "0"}, {"2", "u", "v", "1"},
  };
  EXPECT_EQ(s.members, expected);

  EXPECT_THROW(tmomsweep::combine({tmomsweep::parse_param("a=1"), tmomsweep::parse_csv("b,a\n1,2\n", "f.csv")}),
               ParamError);
  // A million members at most, however the axes multiply.
  EXPECT_THROW(tmomsweep::combine({tmomsweep::parse_param("a=1:1000:1"), tmomsweep::parse_param("b=1:1001:1")}),
               ParamError);
}

TEST(SweepParams, EveryPlaceholderGivenAndEveryParameterUsed) {
  const tmomsweep::Template t = tmomsweep::parse_template("{a}\n{b}\n{a}\n");
  EXPECT_NO_THROW(tmomsweep::match(t, {"b", "a"}));
  try {
    tmomsweep::match(t, {"a"});
    ADD_FAILURE();
  } catch (const ParamError& e) {
    EXPECT_STREQ(e.what(), "the template's placeholder {b} is given by no parameter");
  }
  try {
    tmomsweep::match(t, {"a", "b", "c"});
    ADD_FAILURE();
  } catch (const ParamError& e) {
    EXPECT_STREQ(e.what(), "the parameter c is used by no placeholder {c} of the template");
  }
}

}  // namespace
