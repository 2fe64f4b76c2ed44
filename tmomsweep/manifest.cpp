// The manifest of a sweep, as CSV and as JSON.
#include "sweep.h"

namespace tmomsweep {

namespace {

// The separator goes in only once out holds something: a and b with " | " give a | b, and an empty
// first item leaves no separator behind it.
std::string joined(const std::vector<std::string>& items, const char* between) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : between) + s;
  return out;
}

// The order is that of the fields csv_row writes: five figures, six box sides and two counts, 13
// in all. A column added here needs its field in both branches of csv_row.
const char* const FIGURE_COLUMNS[] = {"parts",       "patches",     "wires",       "segments",    "shortest_segment_m",
                                      "box_min_x_m", "box_min_y_m", "box_min_z_m", "box_max_x_m", "box_max_y_m",
                                      "box_max_z_m", "errors",      "warnings"};

// A CSV line built field by field.
class Row {
 public:
  Row& text(const std::string& v) {
    // fields_ is tested too because an empty first field leaves line_ empty, and the second field
    // still needs its comma.
    if (!line_.empty() || fields_ > 0) line_ += ',';
    line_ += csv_field(v);
    ++fields_;
    return *this;
  }
  Row& count(std::size_t v) { return text(std::to_string(v)); }
  // Appends the line end to line_ itself, so it is called once, after the last field.
  std::string done() { return line_ += '\n'; }

 private:
  std::string line_;
  std::size_t fields_ = 0;
};

std::string csv_row(const Member& m, const Result& r) {
  Row row;
  row.count(m.number).text(m.folder);
  for (const std::string& v : m.values) row.text(v);
  row.text(std::to_string(r.status)).text(joined(r.files, " ")).text(r.diagnostic).text(joined(r.warnings, " | "));
  const Figures& f = r.figures;
  if (r.checked) {
    row.count(f.parts).count(f.patches).count(f.wires).count(f.segments).text(f.shortest);
    for (const std::string& b : f.box) row.text(b);
    row.count(f.errors).count(f.warnings);
  } else {
    // A member that was not checked gets 13 empty fields, so that its row stays as long as the
    // header.
    for (int k = 0; k < 13; ++k) row.text("");
  }
  return row.done();
}

std::string json_string(const std::string& s) {
  static const char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string json_strings(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t k = 0; k < items.size(); ++k) out += (k ? ", " : "") + json_string(items[k]);
  return out + "]";
}

// A model not checked, a shortest segment without segments and a box without points each become
// null. The figures are already texts and go in without quotes, as JSON numbers.
std::string json_model(const Result& r) {
  if (!r.checked) return "null";
  const Figures& f = r.figures;
  std::string out = "{\"parts\": " + std::to_string(f.parts) + ", \"patches\": " + std::to_string(f.patches) +
                    ", \"wires\": " + std::to_string(f.wires) + ", \"segments\": " + std::to_string(f.segments) +
                    ", \"shortest_segment_m\": " + (f.shortest.empty() ? "null" : f.shortest) + ", \"box_m\": ";
  if (f.has_box)
    out += "[[" + f.box[0] + ", " + f.box[1] + ", " + f.box[2] + "], [" + f.box[3] + ", " + f.box[4] + ", " + f.box[5] + "]]";
  else
    out += "null";
  return out + ", \"errors\": " + std::to_string(f.errors) + ", \"warnings\": " + std::to_string(f.warnings) + "}";
}

std::string json_member(const std::vector<std::string>& names, const Member& m, const Result& r) {
  std::string out = "    {\"member\": " + std::to_string(m.number) + ", \"folder\": " + json_string(m.folder) + ", \"values\": {";
  // Values stay JSON strings, so 0.50 is kept as written. m.values must hold one value per name,
  // in the same order.
  for (std::size_t k = 0; k < names.size(); ++k)
    out += (k ? ", " : "") + json_string(names[k]) + ": " + json_string(m.values[k]);
  out += "},\n     \"status\": " + std::to_string(r.status) + ", \"files\": " + json_strings(r.files) +
         ", \"diagnostic\": " + (r.diagnostic.empty() ? "null" : json_string(r.diagnostic)) +
         ", \"program_warnings\": " + json_strings(r.warnings) + ",\n     \"model\": " + json_model(r) + "}";
  return out;
}

}  // namespace

std::string csv_field(const std::string& text) {
  // Quotes are needed for a comma, a quote, a line end or a leading blank: a"b,c is written as
  // "a""b,c".
  if (text.find_first_of(",\"\r\n") == std::string::npos && text.find_first_of(" \t") != 0) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Inside single quotes the shell treats no character as special, so only the quote itself needs
// care: close, escaped quote, reopen. The text it's becomes 'it'\''s'.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += '\'';
  return out;
}

std::string member_list(const std::vector<std::string>& names, const std::vector<Member>& members) {
  Row header;
  header.text("member").text("folder");
  for (const std::string& n : names) header.text(n);
  std::string out = header.done();
  for (const Member& m : members) {
    Row row;
    row.count(m.number).text(m.folder);
    for (const std::string& v : m.values) row.text(v);
    out += row.done();
  }
  return out;
}

bool write_manifest(const std::string& dir, const std::string& program, const std::vector<std::string>& names,
                    const std::vector<Member>& members, const std::vector<Result>& results, std::string& failure) {
  Row header;
  header.text("member").text("folder");
  for (const std::string& n : names) header.text(n);
  for (const char* c : {"status", "files", "diagnostic", "program_warnings"}) header.text(c);
  for (const char* c : FIGURE_COLUMNS) header.text(c);
  std::string csv = header.done();
  std::string json = "{\"program\": " + json_string(program) + ",\n  \"parameters\": " + json_strings(names) +
                     ",\n  \"members\": [\n";
  bool first = true;
  for (std::size_t k = 0; k < members.size(); ++k) {
    // results runs parallel to members. An unfinished member is left out of both files, so first,
    // and not k, decides whether the JSON array needs a comma.
    if (!results[k].finished) continue;
    csv += csv_row(members[k], results[k]);
    json += (first ? "" : ",\n") + json_member(names, members[k], results[k]);
    first = false;
  }
  json += first ? "]}\n" : "\n  ]}\n";
  WholeFiles files;
  // Both texts are written before finish is called, so if the second write fails, WholeFiles drops
  // the first file as well.
  if (files.write(dir + "/sweep.csv", csv) && files.write(dir + "/sweep.json", json) && files.finish()) return true;
  failure = files.failure();
  return false;
}

}  // namespace tmomsweep
