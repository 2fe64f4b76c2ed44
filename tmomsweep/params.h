// The members of a sweep: an answer-file template with placeholders {NAME}, the
// values each parameter takes (a list, a decimal range or the columns of a CSV
// file), and every combination of them.  Nothing here touches a file; a fault
// is thrown as a ParamError whose message is the usage line to show.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tmomsweep {

class ParamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A template split into literal text and placeholders: pieces alternate, text first;
// names[i] goes between texts[i] and texts[i + 1].
struct Template {
  std::vector<std::string> texts;
  std::vector<std::string> names;
  // The text with every placeholder replaced by the value of its name.
  std::string fill(const std::vector<std::string>& param_names, const std::vector<std::string>& values) const;
};

// Parses template text: {NAME} is a placeholder, {{ and }} a literal brace; any
// other brace is a fault naming its line.
Template parse_template(std::string_view text);

// A NAME: a letter or '_', then letters, digits and '_'.
bool valid_name(std::string_view name);

// One axis of the sweep: one name and its values (--param), or several names and
// their rows (--params).  rows[r][c] is the value of names[c] in row r.
struct Axis {
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
};

// NAME=VALUES of --param: a list a,b,c, or a range start:stop:step in decimal.
Axis parse_param(std::string_view argument);

// The values of a decimal range: start, start + step, ... up to stop (included when
// a step reaches it), each with the fewest digits (no trailing zeros).
std::vector<std::string> decimal_range(std::string_view start, std::string_view stop, std::string_view step);

// The rows of a CSV file (RFC 4180 quoting; CRLF read as LF; empty lines skipped)
// whose header names the parameters.  `file` names it in messages.
Axis parse_csv(std::string_view text, const std::string& file);

// The most members a sweep makes.
constexpr std::size_t MAX_MEMBERS = 1000000;

struct Sweep {
  std::vector<std::string> names;                 // every parameter, axis by axis
  std::vector<std::vector<std::string>> members;  // the values of each member, in names' order
};

// Every combination of the axes, the first axis varying slowest.  Faults: a name
// given twice, more than MAX_MEMBERS members.
Sweep combine(const std::vector<Axis>& axes);

// Faults: a placeholder no parameter gives, a parameter no placeholder uses.
void match(const Template& t, const std::vector<std::string>& names);

}  // namespace tmomsweep
