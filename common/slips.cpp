/*
 * Words the warnings about doubtful answers and tells them. The text builders and the tests
 * further_number and beyond_field work only on the characters handed to them; tell_slip adds the
 * place and goes on to tell_slip_at, which either prints one line or throws a Stop. Which of the
 * two happens depends on the file-wide rule, so set_slip_rule has to run before the first slip is
 * told: until then the program name is empty and slips are only warnings.
 */
#include "slips.h"

#include <cstdio>

#include "channels.h"
#include "f32.h"
#include "stop.h"
#include "text_tools.h"

namespace {

struct SlipRule {
  std::string program;
  bool strict = false;
};
SlipRule rule;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// An integer or a real constant of the reading rules, with an optional sign; a
// real outside the 32-bit range is still a number.
bool is_number(std::string_view text) {
  // The sign is dropped for the digit test alone; parse_real gets the text with its sign. A lone
  // '-' leaves an empty text, which is_digits rejects.
  std::string_view unsigned_text = text;
  if (!unsigned_text.empty() && (unsigned_text[0] == '+' || unsigned_text[0] == '-')) unsigned_text.remove_prefix(1);
  if (is_digits(unsigned_text)) return true;
  float ignored = 0.0f;
  bool out_of_range = false;
  return f32::parse_real(text, ignored, out_of_range) || out_of_range;
}

}  // namespace

void set_slip_rule(std::string_view program, bool strict) {
  rule.program.assign(program);
  rule.strict = strict;
}

void tell_slip(std::string_view message, int channel, std::uint64_t line, std::string_view question) {
  tell_slip_at(message, read_place(channel, line, question));
}

void tell_slip_at(std::string_view message, std::string_view place) {
  std::string text(message);
  text += place;
  // refuse throws, so a strict run prints no warning line here and the text becomes the message of
  // the stop.
  if (rule.strict) Stop::refuse(std::move(text));
  // The console first, so that the warning follows the answer's echo also where
  // both streams go to one file.
  if (channel_is_open(CONSOLE_OUT)) flush_channel(CONSOLE_OUT);
  std::fprintf(stderr, "%s: warning: %s\n", rule.program.c_str(), text.c_str());
  std::fflush(stderr);
}

std::string neither_yes_nor_no(std::string_view field) {
  std::string m = "answer '";
  m.append(trim_blanks(field)).append("' is neither yes nor no: taken as no");
  return m;
}

std::string number_after_last(std::string_view further, std::size_t values) {
  std::string m = "'";
  m.append(further).append("' after the last of the ").append(std::to_string(values));
  m.append(" values asked for is not read");
  return m;
}

std::string lines_not_read(std::uint64_t lines) {
  if (lines == 1) return "1 line of the answer file was not read";
  return std::to_string(lines) + " lines of the answer file were not read";
}

std::string name_cut(std::size_t width, std::string_view kept) {
  std::string m = "name cut to ";
  m.append(std::to_string(width)).append(" characters: '").append(trim_trailing_blanks(kept)).append("'");
  return m;
}

std::string_view further_number(std::string_view rest) {
  std::size_t i = 0;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  if (i < rest.size() && rest[i] == ',') ++i;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  std::size_t end = i;
  while (end < rest.size() && !is_blank(rest[end]) && rest[end] != ',' && rest[end] != '/') ++end;
  // Only one comma is skipped: " , 12 x" gives "12", but ",,5" ends at the second comma with an
  // empty token.
  const std::string_view token = rest.substr(i, end - i);
  return is_number(token) ? token : std::string_view();
}

bool beyond_field(std::string_view line, std::size_t width) {
  // The length is tested first because substr throws when its start lies past the end.
  return line.size() > width && holds_text(line.substr(width));
}
