/*
 * Recognises a data file, cuts it into records and compares the records with the objects read from
 * it. read_scatterer_data goes from count line to count line and builds tor_text, in which lines
 * that are not passed on are emptied but keep their place. check_scatterer_records depends on
 * that: it matches objects to records purely by line number. It therefore needs the model read
 * from tor_text and the same ScattererData.
 */
#include "scatterer_data.h"

#include "text.h"

namespace model {

namespace {

// The lines of a text, without their line ends (a "\r" before a "\n" goes too).
std::vector<std::string_view> lines_of(std::string_view text) {
  // The views point into text, which must outlive them. A final line end adds no empty line: "a\n"
  // gives one line, "a\n\n" two.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// The count of a count line as quenlot's free-form reading takes it: an integer
// after any blanks, ended by a blank, a comma or the line's end.
bool count_of(std::string_view line, long long& count) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string_view::npos) return false;
  bool negative = false;
  if (line[i] == '+' || line[i] == '-') negative = line[i++] == '-';
  const std::size_t digits = i;
  long long n = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    if ((n = n * 10 + (line[i] - '0')) > 1000000000) return false;
  // At least one digit is needed, and what follows must be a separator: "12,3" gives 12, while
  // "12x" and a lone "+" fail. On failure count is left as it was.
  if (i == digits || (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',')) return false;
  count = negative ? -n : n;
  return true;
}

Finding record_finding(std::uint32_t file, std::uint32_t line, Subject subject, std::string message) {
  Finding f;
  f.severity = Severity::Error;
  f.check = Check::Scatterer;
  f.subject = subject;
  f.file = file;
  f.line = line;
  f.message = std::move(message);
  return f;
}

std::string lines_word(long long n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

bool looks_like_scatterer_data(std::string_view text) {
  // The start of the text is enough to decide, so a large file is not split whole; the last line
  // here may be cut short.
  const std::vector<std::string_view> lines = lines_of(text.substr(0, 4096));
  std::size_t i = 0;
  while (i < lines.size() && blank(lines[i])) ++i;
  long long count = 0;
  // Text with nothing after its first filled line is refused, which also covers an empty text. A
  // count of 0 or below is accepted here and becomes a finding in read_scatterer_data.
  if (i + 1 >= lines.size() || !count_of(lines[i], count) || lines[i].find('(') != std::string_view::npos) return false;
  const std::string_view next = lines[i + 1];
  const std::size_t at = next.find_first_not_of(" \t");
  return !(at != std::string_view::npos && next[at] == '(' && blank(next.substr(at + 1)));
}

ScattererData read_scatterer_data(std::string_view text) {
  ScattererData data;
  const std::vector<std::string_view> lines = lines_of(text);
  // Marks the lines whose text goes into tor_text; a line cleared here still gets its line end
  // there.
  std::vector<bool> kept(lines.size(), true);
  std::size_t i = 0;
  while (i < lines.size()) {
    // This only looks ahead to see whether anything is left. i does not move, so a blank line
    // before further text is taken as a faulty count line, not skipped.
    std::size_t rest = i;
    while (rest < lines.size() && blank(lines[rest])) ++rest;
    if (rest == lines.size()) break;  // blank lines after the last record are not read
    const auto line = static_cast<std::uint32_t>(i + 1);
    long long count = 0;
    if (!count_of(lines[i], count) || count < 1) {
      data.findings.push_back(record_finding(
          0, line, Subject::nothing(),
          "expected the count line of a record (the number of the lines of its object, its empty last line included), "
          "found " + quoted(std::string(lines[i].substr(0, 60)))));
      // Without a count there is no telling where the next record starts, so the rest is dropped
      // and reading stops after one finding.
      for (std::size_t k = i; k < lines.size(); ++k) kept[k] = false;
      break;
    }
    kept[i] = false;
    ScattererData::Record r;
    r.count_line = line;
    r.count = static_cast<std::uint32_t>(count);
    // Limits the record to the lines that exist: in a file of 10 lines, a count of 5 at index 6
    // leaves 10 - 6 - 1 = 3.
    r.lines = static_cast<std::uint32_t>(std::min<std::size_t>(r.count, lines.size() - i - 1));
    if (r.lines < r.count)
      data.findings.push_back(record_finding(0, line, Subject::nothing(),
                                             "the count line says " + lines_word(r.count) + " follow; the file ends after " +
                                                 lines_word(r.lines)));
    // A record cut off by the end of the file has no line n, so all its lines are kept and
    // last_empty stays true. As count is at least 1, the last line is not the count line itself.
    if (r.lines == r.count) {
      const std::string_view last = lines[i + r.lines];
      r.last_empty = blank(last);
      const std::size_t at = last.find_first_not_of(" \t");
      r.last_closes = !r.last_empty && last[at] == ')' && blank(last.substr(at + 1));
      kept[i + r.lines] = false;
    }
    data.records.push_back(r);
    i += 1 + r.lines;
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (kept[k]) data.tor_text.append(lines[k]);
    data.tor_text += '\n';
  }
  return data;
}

std::vector<Finding> check_scatterer_records(const Model& model, std::uint32_t file, const ScattererData& data) {
  std::vector<Finding> out;
  std::vector<std::uint32_t> objects;
  for (std::uint32_t k = 0; k < model.objects.size(); ++k)
    if (model.objects[k].file == file) objects.push_back(k);
  // Tells whether a syntax error already explains lines first to last, so that a record without an
  // object is not reported a second time.
  auto syntax_error_in = [&](std::uint32_t first, std::uint32_t last) {
    for (const Finding& f : model.findings)
      if (f.file == file && f.check == Check::Syntax && f.line >= first && f.line <= last) return true;
    return false;
  };
  std::size_t next = 0;
  for (const ScattererData::Record& r : data.records) {
    const std::uint32_t first = r.count_line + 1, last = r.count_line + r.lines;
    const std::string record = "the record of line " + std::to_string(r.count_line) + " (" + lines_word(r.count) + ")";
    // next runs on across the records, so each object is given to one record. This needs the
    // file's objects in rising order of header_line, as they stand in model.objects.
    std::vector<std::uint32_t> in;
    while (next < objects.size() && model.objects[objects[next]].header_line <= last) in.push_back(objects[next++]);
    const std::string last_line = "the last line of " + record + ", line " + std::to_string(last) +
                                  ", is not empty: quenlot writes a blank in its place";
    if (in.empty()) {
      // A ")" on the last line was emptied out of tor_text, so the object was read without it. One
      // more line in the record would make room for the empty line after it.
      if (r.last_closes)
        out.push_back(record_finding(file, last, Subject::nothing(),
                                     last_line + "; it is the ')' of the record's object, so the count should be " +
                                         std::to_string(r.count + 1)));
      else if (!r.last_empty)
        out.push_back(record_finding(file, last, Subject::nothing(), last_line));
      else if (!syntax_error_in(first, last))
        out.push_back(record_finding(file, r.count_line, Subject::nothing(), record + " holds no object"));
      continue;
    }
    for (std::size_t k = 1; k < in.size(); ++k) {
      const Object& o = model.objects[in[k]];
      out.push_back(record_finding(file, o.header_line, Subject::of_object(in[k]),
                                   record + " holds a second object, " + quoted(o.name) +
                                       ": quenlot copies one object per record, each after its own count line"));
    }
    // With several objects, the tests of first line, end and coor_sys have no single object to
    // apply to.
    if (in.size() > 1) continue;
    const Object& o = model.objects[in.front()];
    const Subject about = Subject::of_object(in.front());
    const std::string what = std::string(model.type_of(o)) + " " + quoted(o.name);
    if (o.header_line != first) {
      out.push_back(record_finding(file, o.header_line, about,
                                   what + " does not begin on the first line of " + record +
                                       ": quenlot takes the first word of that line as the object's name"));
      continue;
    }
    if (o.close_line + 1 != last) {
      out.push_back(record_finding(
          file, r.count_line, about,
          what + " ends on line " + std::to_string(o.close_line) + ", so its record's count should be " +
              std::to_string(o.close_line + 2 - first) + ", not " + std::to_string(r.count) +
              " (its lines and the empty line after them): quenlot writes a blank in place of the record's last line"));
      continue;
    }
    // Reached only when the object begins and ends where it should, so the text here is something
    // after the object and not a wrong count.
    if (!r.last_empty) out.push_back(record_finding(file, last, about, last_line));
    const std::uint32_t coor_sys_line = model.coor_sys_line(in.front());
    if (coor_sys_line != first + 2)
      out.push_back(record_finding(
          file, first + 2, about,
          what + (coor_sys_line == 0 ? " has no coor_sys member" : " has its coor_sys member on line " + std::to_string(coor_sys_line)) +
              ": quenlot writes the element's coor_sys in place of line 3 of the record, line " +
              std::to_string(first + 2)));
  }
  return out;
}

}  // namespace model
