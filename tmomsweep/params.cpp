/*
 * Turns the template and the parameter arguments into the values of the sweep's members.
 * parse_param and parse_csv each make an Axis, names with rows of values; combine forms every
 * combination of the axes' rows, match compares the names with the template's placeholders, and
 * Template::fill makes one answer text from one member's values. match belongs before fill,
 * because fill silently passes over a placeholder without a parameter. Bad input ends in a
 * ParamError that says what is at fault.
 */
#include "params.h"

#include <cstdint>

namespace tmomsweep {

namespace {

bool letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

std::string quote(std::string_view s) {
  std::string out(1, '\'');
  out += s;
  out += '\'';
  return out;
}

// A value goes into one answer line: it may not end that line or start another.
void check_value(std::string_view value, std::string_view name) {
  if (value.find_first_of("\r\n") != std::string_view::npos)
    throw ParamError("the value of " + std::string(name) + " holds a line end; a value is put into one line");
}

// A decimal number as a count of units of 10^-scale.
struct Decimal {
  // 0.25 at scale 2 is 25 units. Whole numbers keep the steps of a range exact, where binary
  // fractions would drift.
  std::int64_t units = 0;
  int scale = 0;
};

// The most digits a range value may have (before and after the point): sums of
// such values stay far inside 64 bits.
constexpr int MAX_DIGITS = 17;

// Collects the digits without the point and counts those after it: -1.50 gives digits 150,
// fraction 2 and negative true. A second point, an exponent, a blank or a text without digits
// gives false; .5 and 5. are accepted.
bool parse_decimal(std::string_view text, std::string& digits, int& fraction, bool& negative) {
  std::size_t k = 0;
  negative = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
  digits.clear();
  fraction = 0;
  bool point = false;
  for (; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '.' && !point) {
      point = true;
    } else if (digit(c)) {
      digits += c;
      if (point) ++fraction;
    } else {
      return false;
    }
  }
  return !digits.empty();
}

// The text must have passed parse_decimal, whose result is not looked at here, and scale must be
// at least its number of decimals, or the count of zeros to append would wrap round.
Decimal scaled(std::string_view text, int scale, std::string_view what) {
  std::string digits;
  int fraction = 0;
  bool negative = false;
  parse_decimal(text, digits, fraction, negative);
  digits.append(static_cast<std::size_t>(scale - fraction), '0');
  // Leading zeros go before the digits are counted. The limit holds for the scaled number, so
  // zeros appended to match the decimals of another range value count too: 1 at scale 17 has 18
  // digits and is refused.
  const std::size_t lead = digits.find_first_not_of('0');
  digits = lead == std::string::npos ? "0" : digits.substr(lead);
  if (digits.size() > static_cast<std::size_t>(MAX_DIGITS))
    throw ParamError("the range " + std::string(what) + " has more than " + std::to_string(MAX_DIGITS) +
                     " digits in its values");
  Decimal d;
  d.scale = scale;
  for (char c : digits) d.units = d.units * 10 + (c - '0');
  if (negative) d.units = -d.units;
  return d;
}

std::string decimal_text(std::int64_t units, int scale) {
  const bool negative = units < 0;
  std::uint64_t u = negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
  std::string digits = std::to_string(u);
  // Leaves at least one digit before the point: 5 at scale 2 becomes 005, split into 0 and 05,
  // which gives 0.05.
  if (digits.size() <= static_cast<std::size_t>(scale))
    digits.insert(0, static_cast<std::size_t>(scale) + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - static_cast<std::size_t>(scale));
  std::string part = digits.substr(digits.size() - static_cast<std::size_t>(scale));
  while (!part.empty() && part.back() == '0') part.pop_back();
  std::string out = (negative && u != 0 ? "-" : "") + whole;
  if (!part.empty()) out += "." + part;
  return out;
}

// Splits at commas that stand outside nothing: a list's items.
std::vector<std::string_view> split(std::string_view text, char at) {
  // Gives one part more than there are separators, so a,,b has an empty middle part and an empty
  // text gives one empty part. The parts are views into the caller's text and live no longer than
  // it.
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t k = text.find(at);
    parts.push_back(text.substr(0, k));
    if (k == std::string_view::npos) return parts;
    text.remove_prefix(k + 1);
  }
}

}  // namespace

bool valid_name(std::string_view name) {
  if (name.empty() || !letter(name[0])) return false;
  for (char c : name)
    if (!letter(c) && !digit(c)) return false;
  return true;
}

Template parse_template(std::string_view text) {
  Template t;
  // texts keeps one entry more than names, empty where two placeholders touch. Doubled braces are
  // tested first, from the left, so {{{A}}} gives a literal {, the placeholder A and a literal }.
  t.texts.emplace_back();
  std::size_t line = 1;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\n') ++line;
    if (c == '{' && k + 1 < text.size() && text[k + 1] == '{') {
      t.texts.back() += '{';
      ++k;
    } else if (c == '}' && k + 1 < text.size() && text[k + 1] == '}') {
      t.texts.back() += '}';
      ++k;
    } else if (c == '{') {
      // Without a closing brace the name stays empty, which valid_name refuses, so k never takes
      // npos below. A valid name holds no line end, so the jump to close loses none from the line
      // count.
      const std::size_t close = text.find('}', k + 1);
      const std::string_view name =
          close == std::string_view::npos ? std::string_view() : text.substr(k + 1, close - k - 1);
      if (!valid_name(name))
        throw ParamError("template line " + std::to_string(line) +
                         ": '{' opens no placeholder {NAME} (write '{{' for a brace)");
      t.names.emplace_back(name);
      t.texts.emplace_back();
      k = close;
    } else if (c == '}') {
      throw ParamError("template line " + std::to_string(line) + ": '}' closes no placeholder (write '}}' for a brace)");
    } else {
      t.texts.back() += c;
    }
  }
  return t;
}

// values follows param_names position by position. A value is copied in and not scanned again, so
// braces in it stay as they are.
std::string Template::fill(const std::vector<std::string>& param_names, const std::vector<std::string>& values) const {
  std::string out = texts[0];
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t p = 0; p < param_names.size(); ++p)
      if (param_names[p] == names[i]) out += values[p];
    out += texts[i + 1];
  }
  return out;
}

std::vector<std::string> decimal_range(std::string_view start, std::string_view stop, std::string_view step) {
  const std::string what = quote(std::string(start) + ":" + std::string(stop) + ":" + std::string(step));
  std::string digits;
  int scale = 0;
  for (std::string_view part : {start, stop, step}) {
    int fraction = 0;
    bool negative = false;
    if (!parse_decimal(part, digits, fraction, negative))
      throw ParamError("the range " + what + " is not start:stop:step of decimal numbers (" + quote(part) + ")");
    if (fraction > scale) scale = fraction;
  }
  const Decimal a = scaled(start, scale, what), b = scaled(stop, scale, what), s = scaled(step, scale, what);
  if (s.units == 0) throw ParamError("the range " + what + " has a step of zero");
  // A start equal to the stop passes with a step of either sign and gives one value.
  if ((s.units > 0 && b.units < a.units) || (s.units < 0 && b.units > a.units))
    throw ParamError("the range " + what + " gives no value: its step leads away from its stop");
  const std::uint64_t span = static_cast<std::uint64_t>(s.units > 0 ? b.units - a.units : a.units - b.units);
  const std::uint64_t stride = static_cast<std::uint64_t>(s.units > 0 ? s.units : -s.units);
  // The division rounds down, so the stop is a value only when a step meets it. 0.3:0.6:0.1 is 3,
  // 6 and 1 units, giving 3 / 1 + 1 = 4 values; 0:1:0.3 is 0, 10 and 3 units, giving 10 / 3 + 1 =
  // 4 values that end at 0.9.
  const std::uint64_t count = span / stride + 1;
  if (count > MAX_MEMBERS)
    throw ParamError("the range " + what + " gives " + std::to_string(count) + " values; at most " +
                     std::to_string(MAX_MEMBERS) + " are taken");
  std::vector<std::string> values;
  for (std::uint64_t i = 0; i < count; ++i)
    values.push_back(decimal_text(a.units + static_cast<std::int64_t>(i) * s.units, scale));
  return values;
}

Axis parse_param(std::string_view argument) {
  const std::size_t eq = argument.find('=');
  const std::string_view name = argument.substr(0, eq);
  if (eq == std::string_view::npos || !valid_name(name))
    throw ParamError("invalid argument " + quote(argument) + " for '--param': NAME=VALUES wanted, NAME a letter or '_' "
                     "then letters, digits and '_'");
  const std::string_view values = argument.substr(eq + 1);
  Axis axis;
  axis.names.emplace_back(name);
  // A colon anywhere makes the values a range, so a list item cannot hold one.
  if (values.find(':') != std::string_view::npos) {
    const std::vector<std::string_view> parts = split(values, ':');
    if (parts.size() != 3)
      throw ParamError("the range " + quote(values) + " of " + std::string(name) + " is not start:stop:step");
    for (std::string& v : decimal_range(parts[0], parts[1], parts[2])) axis.rows.push_back({std::move(v)});
    return axis;
  }
  for (std::string_view v : split(values, ',')) {
    if (v.empty()) throw ParamError("the list " + quote(values) + " of " + std::string(name) + " has an empty value");
    check_value(v, name);
    axis.rows.push_back({std::string(v)});
  }
  return axis;
}

namespace {

// The fields of one CSV record from `at` on; `at` is left after its line end.
std::vector<std::string> csv_record(std::string_view text, std::size_t& at, std::size_t& line, const std::string& file) {
  // Begins with one empty field, so an empty line comes back as a single empty field, which
  // blank_record recognizes.
  std::vector<std::string> fields(1);
  const std::size_t first_line = line;
  bool quoted = false, was_quoted = false;
  while (at < text.size()) {
    const char c = text[at++];
    if (quoted) {
      if (c == '"' && at < text.size() && text[at] == '"') {
        fields.back() += '"';
        ++at;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        fields.back() += c;
      }
    } else if (c == '"' && fields.back().empty() && !was_quoted) {
      // A quote opens a quoted field only at its start; further in it is plain text. was_quoted
      // keeps a field from being opened a second time after an empty pair of quotes.
      quoted = was_quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
      was_quoted = false;
    } else if (c == '\n') {
      ++line;
      break;
    } else if (c == '\r' && (at == text.size() || text[at] == '\n')) {
      continue;
    } else if (was_quoted) {
      throw ParamError(file + ":" + std::to_string(line) + ": text after the closing quote of a field");
    } else {
      fields.back() += c;
    }
  }
  // Names the line where the record began, since an open quote runs on to the end of the text.
  if (quoted) throw ParamError(file + ":" + std::to_string(first_line) + ": a quoted field is not closed");
  return fields;
}

bool blank_record(const std::vector<std::string>& fields) { return fields.size() == 1 && fields[0].empty(); }

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

Axis parse_csv(std::string_view text, const std::string& file) {
  Axis axis;
  std::size_t at = 0, line = 1;
  std::size_t header_line = 0;
  // Passes blank lines until the first record with content, which is the header. Its names are
  // trimmed, while the values further down keep their blanks.
  while (at < text.size() && axis.names.empty()) {
    header_line = line;
    std::vector<std::string> header = csv_record(text, at, line, file);
    if (blank_record(header)) continue;
    for (const std::string& h : header) {
      const std::string name = trimmed(h);
      if (!valid_name(name))
        throw ParamError(file + ":" + std::to_string(header_line) + ": " + quote(h) +
                         " is no parameter name (a letter or '_', then letters, digits and '_')");
      axis.names.push_back(name);
    }
  }
  if (axis.names.empty()) throw ParamError(file + ": no header line naming the parameters");
  while (at < text.size()) {
    const std::size_t row_line = line;
    std::vector<std::string> row = csv_record(text, at, line, file);
    // With one parameter, a row holding an empty value looks like a blank line and is passed over;
    // with several, empty values are kept.
    if (blank_record(row)) continue;
    if (row.size() != axis.names.size())
      throw ParamError(file + ":" + std::to_string(row_line) + ": " + std::to_string(row.size()) + " fields, but the header names " +
                       std::to_string(axis.names.size()));
    for (std::size_t c = 0; c < row.size(); ++c) check_value(row[c], axis.names[c]);
    if (axis.rows.size() == MAX_MEMBERS)
      throw ParamError(file + ": more than " + std::to_string(MAX_MEMBERS) + " rows");
    axis.rows.push_back(std::move(row));
  }
  if (axis.rows.empty()) throw ParamError(file + ": no row after the header");
  return axis;
}

Sweep combine(const std::vector<Axis>& axes) {
  Sweep sweep;
  std::size_t count = 1;
  for (const Axis& axis : axes) {
    for (const std::string& name : axis.names) {
      // Also finds a name repeated within one CSV header, as each name is added before the next is
      // tested.
      for (const std::string& seen : sweep.names)
        if (seen == name) throw ParamError("the parameter " + name + " is given twice");
      sweep.names.push_back(name);
    }
    // Dividing keeps the product from overflowing before the test. Every axis needs a row, as both
    // parsers see to, because a count of 0 would be the divisor for the next axis.
    if (axis.rows.size() > MAX_MEMBERS / count)
      throw ParamError("the parameters give more than " + std::to_string(MAX_MEMBERS) + " members");
    count *= axis.rows.size();
  }
  // Without this, the starting count of 1 would give one member with no values.
  if (axes.empty()) return sweep;
  sweep.members.reserve(count);
  for (std::size_t m = 0; m < count; ++m) {
    std::vector<std::string> values;
    values.reserve(sweep.names.size());
    // The last axis varies fastest: digit by digit of m in the mixed radix.
    std::vector<std::size_t> index(axes.size());
    std::size_t rest = m;
    // With axes of 2 and 3 rows, m = 4 gives 4 % 3 = 1 for the last axis and leaves 4 / 3 = 1,
    // then 1 % 2 = 1 for the first.
    for (std::size_t a = axes.size(); a-- > 0;) {
      index[a] = rest % axes[a].rows.size();
      rest /= axes[a].rows.size();
    }
    // A CSV row adds all its fields, in the order its names were added above, so values lines up
    // with sweep.names.
    for (std::size_t a = 0; a < axes.size(); ++a)
      for (const std::string& v : axes[a].rows[index[a]]) values.push_back(v);
    sweep.members.push_back(std::move(values));
  }
  return sweep;
}

void match(const Template& t, const std::vector<std::string>& names) {
  for (const std::string& used : t.names) {
    bool given = false;
    for (const std::string& n : names) given = given || n == used;
    if (!given) throw ParamError("the template's placeholder {" + used + "} is given by no parameter");
  }
  for (const std::string& n : names) {
    bool used = false;
    for (const std::string& u : t.names) used = used || n == u;
    if (!used) throw ParamError("the parameter " + n + " is used by no placeholder {" + n + "} of the template");
  }
}

}  // namespace tmomsweep
