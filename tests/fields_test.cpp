#include "fields.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "freeform.h"

namespace {

struct FieldCase {
  const char* what;
  std::string text;
  const char* expected;
};

std::string E(int w, int d, float v) { return Line().E(w, d, v).str(); }
std::string F(int w, int d, float v) { return Line().F(w, d, v).str(); }
std::string I(int w, long long v) { return Line().I(w, v).str(); }
std::string A(int w, const char* v) { return Line().A(w, v).str(); }

TEST(Fields, RenderEachFieldAsTheTemplatesSay) {
  const std::string stars100(100, '*');
  const FieldCase cases[] = {
      {"E14.6 of 0.5", E(14, 6, 0.5f), "  5.000000E-01"},
      {"E14.6 of -12.5", E(14, 6, -12.5f), " -1.250000E+01"},
      {"E15.7 of 0", E(15, 7, 0.0f), "  0.0000000E+00"},
      {"E15.7 of -0", E(15, 7, -0.0f), "  0.0000000E+00"},
      {"E14.6 of 9.9999999", E(14, 6, 9.9999999f), "  1.000000E+01"},
      {"E10.3 rounding up a decade", E(10, 3, 9.9996f), " 1.000E+01"},
      {"E14.6 just below the decade", E(14, 6, 9.999999f), "  9.999999E+00"},
      {"E14.6 of a small value", E(14, 6, 1.0e-30f), "  1.000000E-30"},
      {"E13.5 of 10^0.3", E(13, 5, 1.9952623f), "  1.99526E+00"},
      {"E13.6 of 0.25", E(13, 6, 0.25f), " 2.500000E-01"},
      {"E12.3 of 1", E(12, 3, 1.0f), "   1.000E+00"},
      {"E8.6 too narrow", E(8, 6, 1.0f), "********"},
      {"E14.6 of -1e-20 keeps its sign", E(14, 6, -1.0e-20f), " -1.000000E-20"},
      {"E13.6 of -1 fills its field", E(13, 6, -1.0f), "-1.000000E+00"},
      {"E12.6 of 1 fills its field", E(12, 6, 1.0f), "1.000000E+00"},
      {"E12.6 of -1 has no room for the sign", E(12, 6, -1.0f), "************"},
      {"E14.6 of the largest float", E(14, 6, 3.4028235e38f), "  3.402823E+38"},
      {"E14.6 of the smallest normal float", E(14, 6, 1.17549435e-38f), "  1.175494E-38"},
      {"E14.6 of a subnormal float", E(14, 6, 1.0e-40f), "  9.999946E-41"},
      {"F8.4 of 0.25", F(8, 4, 0.25f), "  0.2500"},
      {"F8.4 of -0", F(8, 4, -0.0f), "  0.0000"},
      {"F8.4 of -0.00001 keeps its sign", F(8, 4, -0.00001f), " -0.0000"},
      {"F9.3 of -170", F(9, 3, -170.0f), " -170.000"},
      {"F9.3 of 18.181", F(9, 3, 18.1812f), "   18.181"},
      {"F10.3 of nine digits", F(10, 3, -99999.875f), "-99999.875"},
      {"F11.3 of ten digits", F(11, 3, 1.0e6f), "1000000.000"},
      {"F9.3 of ten digits is too wide", F(9, 3, 1.0e6f), "*********"},
      {"F5.4 drops the leading zero", F(5, 4, 0.25f), ".2500"},
      {"F6.4 drops it after the sign", F(6, 4, -0.25f), "-.2500"},
      {"F5.4 of 1.25 has no zero to drop", F(5, 4, 1.25f), "*****"},
      {"F3.1 too narrow", F(3, 1, 123.0f), "***"},
      {"F8.4 of infinity", F(8, 4, INFINITY), "********"},
      {"E12.3 of NaN", E(12, 3, NAN), "************"},
      {"F12.0 of 2.5 rounds to the even 2", F(12, 0, 2.5f), "          2."},
      {"F12.0 of 3.5 rounds to the even 4", F(12, 0, 3.5f), "          4."},
      {"E9.1 of 0.125 rounds to the even 1.2", E(9, 1, 0.125f), "  1.2E-01"},
      {"F45.3 of the largest float", F(45, 3, 3.4028235e38f),
       "  340282346638528859811704183484516925440.000"},
      {"E30.20 of 0.1, every digit of the float", E(30, 20, 0.1f), "    1.00000001490116119385E-01"},
      {"F30.25 of the smallest subnormal", F(30, 25, 1.0e-45f), "   0.0000000000000000000000000"},
      {"E8.-1 has no digits to write", E(8, -1, 1.0f), "********"},
      {"F100.90 asks for more decimals than a field gives", F(100, 90, 1.0f), stars100.c_str()},
      {"I6 of 42", I(6, 42), "    42"},
      {"I4 of -5", I(4, -5), "  -5"},
      {"I1 of 12", I(1, 12), "*"},
      {"I3 of 999", I(3, 999), "999"},
      {"I9 of eight digits", I(9, 99999999), " 99999999"},
      {"I10 of nine digits", I(10, 123456789), " 123456789"},
      {"I9 of nine digits fills its field", I(9, 100000000), "100000000"},
      {"I8 of nine digits is too narrow", I(8, 999999999), "********"},
      {"I10 of ten digits", I(10, 1000000000), "1000000000"},
      {"I11 of -999999999", I(11, -999999999), " -999999999"},
      {"I9 of -999999999 has no room for the sign", I(9, -999999999), "*********"},
      {"A4 of a longer value", A(4, "abcdef"), "abcd"},
      {"A6 of a shorter value", A(6, "ab"), "    ab"},
      {"3X", Line().t("a").X(3).t("b").str(), "a   b"},
      {"a line end within the line", Line("x").nl().t("y").str(), "x\ny"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST(Fields, AFixedLineKeepsItsLayoutAndWritesOnlyItsValueFieldsAnew) {
  FixedLine line;
  line.t("x:").E(14, 6).t(" m").A(3, "a").t(", n:").I(3).X(1).t("p:").F(9, 3).t(")");
  EXPECT_EQ(line.fill(-12.5f, 7, 18.1812f), "x: -1.250000E+01 m  a, n:  7 p:   18.181)");
  // A value too wide for its field fills it with asterisks and nothing more.
  EXPECT_EQ(line.fill(INFINITY, 1234, 1.0e9f), "x:************** m  a, n:*** p:*********)");
  // Each fill is the line that Line builds from the same values.
  EXPECT_EQ(line.fill(0.5f, -5, -0.25f),
            Line("x:").E(14, 6, 0.5f).t(" m").A(3, "a").t(", n:").I(3, -5).X(1).t("p:").F(9, 3, -0.25f).t(")").str());
}

TEST(Fields, FreeListFormOfEchoedNumbers) {
  auto real = [](float v) {
    std::string s;
    free_list_real(s, v);
    return s;
  };
  const FieldCase cases[] = {
      {"1.5", real(1.5f), "   1.500000    "},
      {"45", real(45.0f), "   45.00000    "},
      {"0.001 in E15.7", real(0.001f), "  1.0000000E-03"},
      {"zero in the fixed form", real(0.0f), "   0.000000    "},
      {"negative zero", real(-0.0f), "   0.000000    "},
      {"-1.5", real(-1.5f), "  -1.500000    "},
      {"-12.5", real(-12.5f), "  -12.50000    "},
      {"0.1 is fixed", real(0.1f), "  0.1000000    "},
      {"0.09999 is scientific", real(0.09999f), "  9.9990003E-02"},
      {"1234567", real(1234567.0f), "   1234567.    "},
      {"9999999.6 rounds to 1e7", real(9999999.6f), "  1.0000000E+07"},
      {"1e7", real(1.0e7f), "  1.0000000E+07"},
      {"12.5", real(12.5f), "   12.50000    "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.what;

  int n = 3;
  float x = 2.0f;
  EXPECT_EQ(free_list({n, x}), "           3   2.000000    ");
  EXPECT_EQ(FreeList().text(" 15 x:").num(1.0f).num(2).num(0.5f).str(),
            "  15 x:   1.000000               2  0.5000000    ");
  EXPECT_EQ(FreeList().text("a").text("b").num(1).text("c").str(), " ab           1 c");
}

}  // namespace

namespace {

// The exact decimal rounding of the standard library, as the fields must give it.
std::string reference_E(int d, float v) {
  char buf[96];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, d);
  std::string s(buf, res.ptr);
  s[s.find('e')] = 'E';
  if (d == 0) s.insert(s.find('E'), ".");
  return s;
}

std::string reference_F(int d, float v) {
  char buf[128];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
  return std::string(buf, res.ptr);
}

TEST(Fields, RenderingAgreesWithTheExactDecimalExpansionOfEveryKindOfValue) {
  std::vector<float> values;
  std::uint32_t state = 12345;
  for (int k = 0; k < 200000; ++k) {
    state = state * 1664525u + 1013904223u;
    std::uint32_t bits = state;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (std::isfinite(v) && v != 0.0f) values.push_back(v);
  }
  // Whole numbers with 8 digits ending in 5 (exact ties at 7 digits), values next
  // to powers of ten, and the values the generators write most.
  for (int n = 16777200; n <= 16777216; ++n) values.push_back(static_cast<float>(n));
  for (int e = -40; e <= 38; ++e) {
    float p = std::pow(10.0f, static_cast<float>(e));
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0f));
    values.push_back(std::nextafter(p, INFINITY));
  }
  for (float v : {0.5f, 0.25f, 1.25f, 2.5f, 1.0000005f, 0.70710677f, 18.181f, -170.0f, 1.99526f})
    values.push_back(v);
  for (float v : values) {
    // The fast path gives up to nine digits, the exact one any number.
    for (int d : {0, 3, 5, 6, 7, 8, 9, 14, 25}) {
      std::string expected = reference_E(d, v);
      std::string text = Line().E(static_cast<int>(expected.size()), d, v).str();
      ASSERT_EQ(text, expected) << "E with " << d << " digits of " << v;
    }
    {
      // Exact products up to 12 decimals, scaled ones beyond, the exact path beyond both.
      for (int d : {0, 3, 4, 6, 12, 13, 20, 50}) {
        std::string expected = reference_F(d, v);
        if (d == 0) expected += '.';
        std::string text = Line().F(static_cast<int>(expected.size()), d, v).str();
        ASSERT_EQ(text, expected) << "F with " << d << " digits of " << v;
      }
    }
  }
}

// The fields the writers use have straight renderers of their own, in a FixedLine
// and in Line: each writes the exact decimal rounding, right-aligned, for every
// kind of value, also where it gives way to the general renderer (rounding up into
// a wider text, near a half, a sign without room, a subnormal or infinite value).
TEST(Fields, TheFieldsTheWritersUseAgreeWithTheExactDecimalExpansion) {
  struct Field {
    char kind;
    int w;
    int d;
  };
  const Field fields[] = {{'E', 15, 7}, {'E', 14, 6}, {'E', 13, 5}, {'E', 13, 6}, {'F', 9, 3}, {'F', 8, 4}};
  auto reference = [](const Field& f, float v) {
    if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(f.w), '*');
    if (v == 0.0f) v = 0.0f;
    const std::string s = f.kind == 'E' ? reference_E(f.d, v) : reference_F(f.d, v);
    if (s.size() > static_cast<std::size_t>(f.w)) return std::string(static_cast<std::size_t>(f.w), '*');
    return std::string(static_cast<std::size_t>(f.w) - s.size(), ' ') + s;
  };
  std::vector<float> values;
  std::uint32_t state = 2718281;
  for (int k = 0; k < 100000; ++k) {
    state = state * 1664525u + 1013904223u;
    float v;
    std::memcpy(&v, &state, sizeof v);
    values.push_back(v);
    // The magnitudes the writers mostly write, below 1000.
    values.push_back(std::ldexp(static_cast<float>(state >> 8), -14) * (state & 1 ? -1.0f : 1.0f));
  }
  for (float v : {0.0f, -0.0f, INFINITY, -INFINITY, NAN, 1.0e-40f, 999.9995f, -999.9995f, 999.99945f,
                  -99.99995f, -99.9999f, 99.99995f, -0.00049f, -0.0005f, 0.0625f, -0.0625f, 1.03125f,
                  -1.03125f, 0.5f, 9.9999995f, 9.999999f, -9.9999999f, 99999.99f, 1.0e7f, 1.0e8f,
                  -1.0e7f, 3.4028235e38f, 1.17549435e-38f, -170.0f, 18.1812f, 0.0001f, -0.00005f})
    values.push_back(v);
  FixedLine line;
  for (const Field& f : fields) {
    if (f.kind == 'E') line.E(f.w, f.d).t("|");
    else line.F(f.w, f.d).t("|");
  }
  for (float v : values) {
    std::string expected;
    for (const Field& f : fields) expected += reference(f, v) + "|";
    ASSERT_EQ(line.fill(v, v, v, v, v, v), expected) << "FixedLine of " << v;
    Line single;
    for (const Field& f : fields) {
      if (f.kind == 'E') single.E(f.w, f.d, v).t("|");
      else single.F(f.w, f.d, v).t("|");
    }
    ASSERT_EQ(single.str(), expected) << "Line of " << v;
  }
}

}  // namespace

namespace {

// The 32-bit values whose E15.7 digits lie within 1e-6 of a half, where the fast
// renderer leaves the decision to the exact conversion: all 3314 of them, found by
// a search of every positive float (tests/support/near_half_search.cpp), with the
// first and last eight exact ties of each binade.  The expected fields come from
// the exact binary value rounded to eight digits, ties to even
// (tests/support/near_half_pin.py); each value is also written negated, and each
// both by Line and by a FixedLine.
TEST(Fields, E15_7OfEveryValueNearAHalf) {
  std::ifstream in(std::string(TMOM_SOURCE_DIR) + "/tests/data/e15_7_near_half.txt");
  ASSERT_TRUE(in) << "tests/data/e15_7_near_half.txt";
  int near = 0, ties = 0;
  std::string line;
  FixedLine fixed;
  fixed.E(15, 7);
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_EQ(line.size(), 8u + 1 + 4 + 1 + 15) << line;
    const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16));
    const std::string kind = line.substr(9, 4);
    const std::string field = line.substr(14);
    (kind == "tie " ? ties : near) += 1;
    float v;
    std::memcpy(&v, &bits, sizeof v);
    EXPECT_EQ(Line().E(15, 7, v).str(), field) << line;
    EXPECT_EQ(fixed.fill(v), field) << line;
    std::string negative = field;
    negative[negative.find_first_not_of(' ') - 1] = '-';
    EXPECT_EQ(Line().E(15, 7, -v).str(), negative) << line;
    EXPECT_EQ(fixed.fill(-v), negative) << line;
  }
  EXPECT_EQ(near, 3314);
  EXPECT_EQ(ties, 454);
}

}  // namespace
