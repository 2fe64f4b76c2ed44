// tmomsweep's template and parameter parsing.  The first byte picks what the rest
// is: a template, a --param argument, a CSV file of members, or (split at the
// first line end) a --param argument and a CSV file combined.  Any input either
// gives a ParamError or obeys the rules:
//   - a template parsed, its texts escaped and its placeholders written back,
//     parses to the same pieces; filled with empty values it is its texts;
//   - a --param gives at least one value, none empty or holding a line end; a
//     list is the argument's values joined by commas; a range's values are short
//     decimals, without trailing zeros, in steps of one sign;
//   - a CSV file gives valid names and rows of the header's width, and the rows
//     written back as CSV fields read back the same;
//   - a combination has the product of the axes' rows as members.
#include <cstdlib>
#include <string>
#include <vector>

#include "harness.h"
#include "params.h"
#include "sweep.h"

namespace {

using namespace tmomsweep;

std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '{' || c == '}') out += c;
  }
  return out;
}

void check_template(const std::string& text) {
  const Template t = parse_template(text);
  if (t.texts.size() != t.names.size() + 1) std::abort();
  std::string again = escaped(t.texts[0]), plain = t.texts[0];
  for (std::size_t i = 0; i < t.names.size(); ++i) {
    if (!valid_name(t.names[i])) std::abort();
    again += "{" + t.names[i] + "}" + escaped(t.texts[i + 1]);
    plain += t.texts[i + 1];
  }
  const Template u = parse_template(again);
  if (u.texts != t.texts || u.names != t.names) std::abort();
  if (t.fill(t.names, std::vector<std::string>(t.names.size())) != plain) std::abort();
}

// A range value: an optional '-', digits, and a fraction without trailing zeros.
bool short_decimal(const std::string& v) {
  std::size_t k = v[0] == '-' ? 1 : 0;
  const std::size_t point = v.find('.');
  if (k >= v.size() || v[k] == '.') return false;
  for (std::size_t i = k; i < v.size(); ++i)
    if (i != point && (v[i] < '0' || v[i] > '9')) return false;
  if (v.size() > k + 1 && v[k] == '0' && k + 1 != point) return false;  // no leading zero
  return point == std::string::npos || (point + 1 < v.size() && v.back() != '0');
}

void check_param(const std::string& argument) {
  const Axis axis = parse_param(argument);
  if (axis.names.size() != 1 || !valid_name(axis.names[0]) || axis.rows.empty()) std::abort();
  const std::string values = argument.substr(argument.find('=') + 1);
  std::string joined;
  for (const std::vector<std::string>& row : axis.rows) {
    if (row.size() != 1 || row[0].empty() || row[0].find_first_of("\r\n") != std::string::npos) std::abort();
    if (values.find(':') != std::string::npos && !short_decimal(row[0])) std::abort();
    joined += (joined.empty() ? "" : ",") + row[0];
  }
  if (values.find(':') == std::string::npos && joined != values) std::abort();
}

void check_csv(const std::string& text) {
  const Axis axis = parse_csv(text, "f.csv");
  std::string again;
  for (std::size_t c = 0; c < axis.names.size(); ++c) {
    if (!valid_name(axis.names[c])) std::abort();
    again += (c ? "," : "") + axis.names[c];
  }
  again += "\n";
  for (const std::vector<std::string>& row : axis.rows) {
    if (row.size() != axis.names.size()) std::abort();
    // A row of one empty field would be a blank line: it is quoted.
    for (std::size_t c = 0; c < row.size(); ++c)
      again += (c ? "," : "") + (row.size() == 1 && row[c].empty() ? std::string("\"\"") : csv_field(row[c]));
    again += "\n";
  }
  const Axis back = parse_csv(again, "f.csv");
  if (back.names != axis.names || back.rows != axis.rows) std::abort();
}

void check_combination(const std::string& text) {
  const std::size_t end = text.find('\n');
  if (end == std::string::npos) return;
  const std::vector<Axis> axes = {parse_param(text.substr(0, end)), parse_csv(text.substr(end + 1), "f.csv")};
  const Sweep s = combine(axes);
  if (s.members.size() != axes[0].rows.size() * axes[1].rows.size()) std::abort();
  for (const std::vector<std::string>& m : s.members)
    if (m.size() != s.names.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text = bytes_of(data + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0: check_template(text); break;
      case 1: check_param(text); break;
      case 2: check_csv(text); break;
      default: check_combination(text); break;
    }
  } catch (const ParamError&) {
  }
  return 0;
}
