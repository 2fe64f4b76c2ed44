#include "freeform.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "channels.h"
#include "f32.h"
#include "fields.h"
#include "stop.h"

namespace {

// The separators, looked up by character: blanks (blank, tab), and what ends a
// token (a blank, a comma, a slash).
struct Separators {
  bool blank[256] = {};
  bool ends_token[256] = {};
  constexpr Separators() {
    for (char c : {' ', '\t'}) blank[static_cast<unsigned char>(c)] = ends_token[static_cast<unsigned char>(c)] = true;
    for (char c : {',', '/'}) ends_token[static_cast<unsigned char>(c)] = true;
  }
};
constexpr Separators SEPARATORS;

bool is_blank(char c) { return SEPARATORS.blank[static_cast<unsigned char>(c)]; }
bool ends_token(char c) { return SEPARATORS.ends_token[static_cast<unsigned char>(c)]; }

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E' ||
         c == 'd' || c == 'D';
}

enum class Fault { NONE, NOT_A_NUMBER, NOT_AN_INTEGER, INTEGER_RANGE, REAL_RANGE, REPEAT_FORM, REPEAT_COUNT };

// An optionally signed whole number of 32 bits.  Text made of number characters
// that is not one is a real (a number of the wrong kind) or not a number at all.
Fault parse_integer(std::string_view text, int& value) {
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
    if (f32::parse_real(text, ignored, range) || range) return Fault::NOT_AN_INTEGER;
    return Fault::NOT_A_NUMBER;
  }
  long long v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > 2147483648LL) return Fault::INTEGER_RANGE;
  }
  if (negative) v = -v;
  if (v > 2147483647LL) return Fault::INTEGER_RANGE;
  value = static_cast<int>(v);
  return Fault::NONE;
}

// Converts one value text into its variable; a malformed value is its fault.
Fault convert(std::string_view text, const NumRef& var) {
  if (var.is_int()) {
    for (char c : text)
      if (!is_number_char(c)) return Fault::NOT_A_NUMBER;
    return parse_integer(text, *var.int_ptr());
  }
  // The reader of reals takes the characters of a number only, and a text out of
  // range is made of them only: any other character is not a number there either.
  float v;
  bool range;
  if (!f32::parse_real(text, v, range)) return range ? Fault::REAL_RANGE : Fault::NOT_A_NUMBER;
  *var.real_ptr() = v;
  return Fault::NONE;
}

// Most values are short plain numbers.  Such a value that ends its token (at a
// blank, a comma, a slash or the line end) is read here at once from line[i] on
// (not a blank), into the variable, and i moves to its end: for an integer,
// [sign] at most nine digits; for a real, the common form of f32's reader.  It
// reads as convert would read it.  Anything else returns false and leaves i and
// the variable as they were.
bool read_plain_value(std::string_view line, std::size_t& i, const NumRef& var) {
  const char* const start = line.data() + i;
  const char* const end = line.data() + line.size();
  const char* p = start;
  if (var.is_int()) {
    const bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    const char* const first_digit = p;
    std::uint32_t v = 0;  // wraps beyond nine digits, which are left to convert
    for (; p != end && static_cast<unsigned>(*p - '0') <= 9; ++p) v = v * 10 + static_cast<std::uint32_t>(*p - '0');
    if (p == first_digit || p - first_digit > 9 || (p != end && !ends_token(*p))) return false;
    const int value = static_cast<int>(v);
    *var.int_ptr() = negative ? -value : value;
  } else {
    float v = 0.0f;
    p += f32::read_common_form(std::string_view(start, static_cast<std::size_t>(end - start)), v);
    if (p == start || (p != end && !ends_token(*p))) return false;
    *var.real_ptr() = v;
  }
  i = static_cast<std::size_t>(p - line.data());
  return true;
}

// The count r of a repeat r*v: digits only (else the form is wrong), 1 to
// 2147483647.
Fault parse_repeat_count(std::string_view text, long long& count) {
  if (text.empty()) return Fault::REPEAT_FORM;
  count = 0;
  for (char d : text) {
    if (d < '0' || d > '9') return Fault::REPEAT_FORM;
    count = count * 10 + (d - '0');
    if (count > 2147483647LL) return Fault::REPEAT_COUNT;
  }
  return count == 0 ? Fault::REPEAT_COUNT : Fault::NONE;
}

// Stops the run on a fault, or, when the caller takes faults, says what was wrong.
bool fail(int channel, Fault fault, std::string_view token, ReadFault* out) {
  std::string_view condition = condition::SYNTAX;
  const char* what = " is not a number";
  switch (fault) {
    case Fault::NONE:
    case Fault::NOT_A_NUMBER:
      break;
    case Fault::NOT_AN_INTEGER:
      condition = condition::CONVERSION;
      what = " is not an integer";
      break;
    case Fault::INTEGER_RANGE:
      condition = condition::CONVERSION;
      what = " is outside the integer range -2147483648 to 2147483647";
      break;
    case Fault::REAL_RANGE:
      condition = condition::CONVERSION;
      what = " is outside the range of a 32-bit real";
      break;
    case Fault::REPEAT_FORM:
      what = " is not a repeat count r*v with a whole number r";
      break;
    case Fault::REPEAT_COUNT:
      condition = condition::CONVERSION;
      what = " has a repeat count outside 1 to 2147483647";
      break;
  }
  if (!out) Stop::io(condition, channel);
  out->condition = condition;
  std::string& said = out->what;
  said.clear();
  said.reserve(token.size() + std::strlen(what) + 2);
  said.push_back('\'');
  said.append(token);
  said.push_back('\'');
  said.append(what);
  return false;
}

// What a read tells besides its values: bit k of `given` for every variable k that
// takes a value from the text, and the rest of the line after the value that filled
// the last variable (none when a null value, a repeat count or a slash ended it).
struct ReadTail {
  unsigned given = 0;
  std::string_view after_last;
};

// Reads the values of one answer or record; see read_numbers.
bool read_values(int channel, std::initializer_list<NumRef> vars, ReadFault* out, ReadTail* tail = nullptr) {
  unsigned* given = tail ? &tail->given : nullptr;
  if (given) *given = 0;
  const NumRef* next = vars.begin();
  const NumRef* const last = vars.end();
  auto note_given = [&] {
    const auto k = next - vars.begin();
    if (given && k < 32) *given |= 1u << k;
  };
  std::string_view line = next_line(channel);
  std::size_t i = 0;
  // After a value the next comma is its separator; a comma with no value before it
  // is a null value.
  bool value_before = false;
  // Whether the variable filled last took a value of its own (not a null value or a
  // repeat).
  bool by_value = false;
  while (next != last) {
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i >= line.size()) {
      line = next_line(channel);
      i = 0;
      continue;
    }
    char c = line[i];
    if (c == ',') {
      ++i;
      if (!value_before) {
        ++next;  // null value: the variable keeps its value
        by_value = false;
      }
      value_before = false;
      continue;
    }
    if (c == '/') return true;  // the remaining variables keep their values
    if (read_plain_value(line, i, *next)) {
      value_before = true;
      by_value = true;
      note_given();
      ++next;
      continue;
    }
    // The token, and where its first star stands in it.
    const std::size_t start = i;
    std::size_t star = std::string_view::npos;
    for (; i < line.size() && !ends_token(line[i]); ++i)
      if (line[i] == '*' && star == std::string_view::npos) star = i - start;
    std::string_view token = line.substr(start, i - start);
    value_before = true;
    if (star == std::string_view::npos) {
      if (Fault f = convert(token, *next); f != Fault::NONE) return fail(channel, f, token, out);
      by_value = true;
      note_given();
      ++next;
      continue;
    }
    long long count = 0;
    if (Fault f = parse_repeat_count(token.substr(0, star), count); f != Fault::NONE)
      return fail(channel, f, token, out);
    const std::string_view value_text = token.substr(star + 1);
    for (long long k = 0; k < count && next != last; ++k) {
      if (!value_text.empty()) {
        if (Fault f = convert(value_text, *next); f != Fault::NONE) return fail(channel, f, token, out);
        note_given();
      }
      ++next;
    }
    by_value = false;
  }
  if (tail && by_value) tail->after_last = line.substr(i);
  return true;
}

}  // namespace

void read_numbers(int channel, std::initializer_list<NumRef> vars) { read_values(channel, vars, nullptr); }

void read_numbers(int channel, std::initializer_list<NumRef> vars, unsigned& given) {
  ReadTail tail;
  read_values(channel, vars, nullptr, &tail);
  given = tail.given;
}

std::string_view read_answer(int channel, std::initializer_list<NumRef> vars) {
  ReadTail tail;
  read_values(channel, vars, nullptr, &tail);
  return tail.after_last;
}

bool read_answer_or_fault(int channel, std::initializer_list<NumRef> vars, ReadFault& fault,
                          std::string_view& after_last) {
  ReadTail tail;
  const bool ok = read_values(channel, vars, &fault, &tail);
  after_last = tail.after_last;
  return ok;
}

std::string wanted_values(std::initializer_list<NumRef> vars) {
  // Runs of one kind: "a number", "2 numbers", "an integer"; joined by ", " and " and ".
  std::vector<std::string> runs;
  const NumRef* v = vars.begin();
  while (v != vars.end()) {
    const bool is_int = v->is_int();
    std::size_t n = 0;
    while (v != vars.end() && v->is_int() == is_int) {
      ++n;
      ++v;
    }
    if (n == 1)
      runs.emplace_back(is_int ? "an integer" : "a number");
    else
      runs.push_back(std::to_string(n) + (is_int ? " integers" : " numbers"));
  }
  std::string out;
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (k > 0) out += k + 1 == runs.size() ? " and " : ", ";
    out += runs[k];
  }
  return out;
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
