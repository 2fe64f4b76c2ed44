#include "freeform.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "channels.h"
#include "f32.h"
#include "fields.h"
#include "stop.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_token(char c) { return is_blank(c) || c == ',' || c == '/'; }

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
         c == 'd' || c == 'D';
}

// Converts one value text into its variable; stops on a malformed value.
void convert(int unit, std::string_view text, const NumRef& var) {
  for (char c : text)
    if (!is_number_char(c)) Stop::io(condition::SYNTAX, unit);
  if (var.is_int()) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    bool all_digits = !digits.empty();
    for (char c : digits)
      if (c < '0' || c > '9') all_digits = false;
    if (!all_digits) {
      // A real where a whole number is wanted is a number of the wrong kind.
      float ignored;
      bool range;
      if (f32::parse_real(text, ignored, range) || range) Stop::io(condition::CONVERSION, unit);
      Stop::io(condition::SYNTAX, unit);
    }
    long long v = 0;
    for (char c : digits) {
      v = v * 10 + (c - '0');
      if (v > 2147483648LL) Stop::io(condition::CONVERSION, unit);
    }
    if (negative) v = -v;
    if (v > 2147483647LL) Stop::io(condition::CONVERSION, unit);
    *var.int_ptr() = static_cast<int>(v);
  } else {
    float v;
    bool range;
    if (!f32::parse_real(text, v, range)) Stop::io(range ? condition::CONVERSION : condition::SYNTAX, unit);
    *var.real_ptr() = v;
  }
}

}  // namespace

void read_numbers(int unit, std::initializer_list<NumRef> vars) {
  const NumRef* next = vars.begin();
  const NumRef* const last = vars.end();
  std::string_view line = next_line(unit);
  std::size_t i = 0;
  // After a value the next comma is its separator; a comma with no value before it
  // is a null value.
  bool value_before = false;
  while (next != last) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) {
      line = next_line(unit);
      i = 0;
      continue;
    }
    char c = line[i];
    if (c == ',') {
      ++i;
      if (!value_before) ++next;  // null value: the variable keeps its value
      value_before = false;
      continue;
    }
    if (c == '/') return;  // the remaining variables keep their values
    std::size_t start = i;
    while (i < line.size() && !ends_token(line[i])) ++i;
    std::string_view token = line.substr(start, i - start);
    value_before = true;
    std::size_t star = token.find('*');
    if (star == std::string_view::npos) {
      convert(unit, token, *next++);
      continue;
    }
    std::string_view count_text = token.substr(0, star);
    std::string_view value_text = token.substr(star + 1);
    if (count_text.empty()) Stop::io(condition::SYNTAX, unit);
    long long count = 0;
    for (char d : count_text) {
      if (d < '0' || d > '9') Stop::io(condition::SYNTAX, unit);
      count = count * 10 + (d - '0');
      if (count > 2147483647LL) Stop::io(condition::CONVERSION, unit);
    }
    if (count == 0) Stop::io(condition::CONVERSION, unit);
    for (long long k = 0; k < count && next != last; ++k) {
      if (!value_text.empty()) convert(unit, value_text, *next);
      ++next;
    }
  }
}

void free_list_int(std::string& out, int v) { fld::I(out, 12, v); }

void free_list_real(std::string& out, float v) {
  if (v == 0.0f) {
    out += "   0.000000    ";
    return;
  }
  if (std::isfinite(v)) {
    // Exponent of the value rounded to 7 significant digits.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t e = s.find('e');
    int exponent = 0;
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exponent);
    if (exponent >= -1 && exponent <= 6) {
      int decimals = 6 - exponent;
      res = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, decimals);
      char* end = res.ptr;
      if (decimals == 0) *end++ = '.';
      fld::A(out, 11, std::string_view(buf, static_cast<std::size_t>(end - buf)));
      out += "    ";
      return;
    }
  }
  fld::E(out, 15, 7, v);
}

std::string free_list(std::initializer_list<NumRef> vars) {
  std::string out;
  for (const NumRef& v : vars) {
    if (v.is_int())
      free_list_int(out, *v.int_ptr());
    else
      free_list_real(out, *v.real_ptr());
  }
  return out;
}

FreeList& FreeList::text(std::string_view t) {
  if (!after_text_) line_ += ' ';
  line_ += t;
  after_text_ = true;
  return *this;
}

FreeList& FreeList::num(int v) {
  free_list_int(line_, v);
  after_text_ = false;
  return *this;
}

FreeList& FreeList::num(float v) {
  free_list_real(line_, v);
  after_text_ = false;
  return *this;
}
