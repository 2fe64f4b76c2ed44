#include "scatterers.h"

#include <algorithm>
#include <unordered_map>

#include "model.h"
#include "text.h"
#include "tor.h"

namespace model {

namespace {

// The names quenlot gives its own objects, followed by the element index.
constexpr std::string_view ELEMENT_CLUSTER = "elem";
constexpr std::string_view ELEMENT_COOR_SYS = "coor_sys_elem";
constexpr int MAX_ELEMENTS = 9999;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A line without the blanks at its end.
std::string_view strip_trailing_blanks(std::string_view s) {
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool all_blank(std::string_view s) { return strip_trailing_blanks(s).empty(); }

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// quenlot's coordinate-system line of a copy.
std::string coor_sys_line(std::string_view coor_sys) {
  return "  coor_sys         : ref(" + std::string(coor_sys) + "),";
}

// The lines of a text: where each starts, from line 1.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {
    starts_.push_back(0);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == '\n') starts_.push_back(i + 1);
  }
  std::size_t start(std::uint32_t k) const { return starts_[k - 1]; }
  std::uint32_t count() const { return static_cast<std::uint32_t>(starts_.size()); }
  // The line that holds a byte offset.
  std::uint32_t line_of(std::size_t offset) const {
    return static_cast<std::uint32_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin());
  }
  // Line k without its line end (LF or CR LF).
  std::string_view line(std::uint32_t k) const {
    const std::size_t b = starts_[k - 1];
    std::size_t e = k < starts_.size() ? starts_[k] - 1 : text_.size();
    if (e > b && text_[e - 1] == '\r') --e;
    return text_.substr(b, e - b);
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> starts_;
};

// The byte range of a coor_sys member "coor_sys : ref(name)" with the comma after
// it (also one at the start of a later line); false when its text is not that.
bool member_span(std::string_view text, std::size_t from, std::size_t& to) {
  const std::size_t close = text.find(')', from);
  if (close == std::string_view::npos) return false;
  to = close + 1;
  std::size_t p = to;
  while (p < text.size() && (blank(text[p]) || text[p] == '\n')) ++p;
  if (p < text.size() && text[p] == ',') to = p + 1;
  return true;
}

class Builder {
 public:
  explicit Builder(std::string_view text) : text_(text), lines_(text) {}

  void take(const TorObject& o) {
    take_object(o);
    ++objects_;
  }
  void finish();
  ScattererFile file;

 private:
  void note(Severity severity, Subject subject, std::uint32_t line, std::string message) {
    file.notes.push_back(Finding{severity, Check::Scatterer, subject, 0, line, 0, std::move(message)});
  }
  void take_object(const TorObject& o);
  void refuse(const TorObject& o, std::string message);
  std::string name_problem(const TorObject& o);
  const Value* replaced_coor_sys(const TorObject& o);
  void note_uses(const TorObject& o, const Value& cs);
  std::string line_problem(const ScattererRecord& record) const;
  bool lay_out(const TorObject& o, const Value& cs, ScattererRecord& record);
  bool stands_as_it_is(const TorObject& o, const Value& cs, std::size_t cs_from, std::size_t cs_to) const;
  bool copy_is_valid(const TorObject& o, const ScattererRecord& record);

  std::string_view text_;
  Lines lines_;
  std::vector<std::uint32_t> from_line_;  // the line of the TOR text each line of a record comes from
  std::unordered_map<std::string, std::uint32_t> first_of_name_;
  // Names of the file that other objects refer to (other than as a coordinate system).
  struct Use {
    std::string object, target;
    std::uint32_t line;
    std::uint32_t index;  // the object's place in the text
  };
  std::vector<Use> uses_;
  std::uint32_t objects_ = 0;  // the objects taken before this one
};

void Builder::refuse(const TorObject& o, std::string message) {
  const std::string what = o.name.empty() ? "the " + std::string(o.type) + " object" : "object " + quoted(o.name);
  note(Severity::Error, Subject::of_object(objects_), o.header_line, what + ": " + message);
}

// What in an object's name keeps its copies from being named as quenlot names
// them; empty when nothing does.
std::string Builder::name_problem(const TorObject& o) {
  const std::string name(o.name);
  if (name.empty()) return "it has no name, and quenlot names each copy by the first word of its header";
  if (std::any_of(name.begin(), name.end(), blank))
    return "its name is more than one word, and quenlot names the copies by the first word only";
  if (name.size() > BASE_NAME_WIDTH)
    return "its name has " + std::to_string(name.size()) + " characters; quenlot reads base names of at most " +
           std::to_string(BASE_NAME_WIDTH) + ", so the element clusters would refer to " +
           quoted(name.substr(0, BASE_NAME_WIDTH) + "1") + ", not to the copy " + quoted(name + "1") +
           " (give it a shorter name)";
  if (name == ELEMENT_CLUSTER || name == ELEMENT_COOR_SYS)
    return "its copies would have the names quenlot gives its element " +
           std::string(name == ELEMENT_CLUSTER ? "clusters" : "coordinate systems") + " (" + name + "1, " + name +
           "2, ...)";
  if (const auto [at, fresh] = first_of_name_.emplace(name, o.header_line); !fresh)
    return "the object on line " + std::to_string(at->second) + " has the same name, so their copies would too";
  return "";
}

// The one coor_sys member that quenlot replaces, a ref(...); null (after
// refusing the object) when there is none or more.
const Value* Builder::replaced_coor_sys(const TorObject& o) {
  const Value* cs = nullptr;
  int coor_sys_members = 0;
  for (const Value& m : o.members())
    if (m.name == "coor_sys") {
      if (!cs) cs = &m;
      ++coor_sys_members;
    }
  if (!cs) {
    refuse(o, "it has no coor_sys member, and quenlot writes the element's coordinate system in place of line 3 of "
              "every object, whatever stands there");
    return nullptr;
  }
  if (cs->kind != ValueKind::Ref) {
    refuse(o, "its coor_sys member is no ref(...), and quenlot replaces it by one");
    return nullptr;
  }
  if (coor_sys_members > 1) {
    refuse(o, "it has " + std::to_string(coor_sys_members) + " coor_sys members, and quenlot replaces only one");
    return nullptr;
  }
  return cs;
}

// References to other objects of the file stay what they are in every copy.
void Builder::note_uses(const TorObject& o, const Value& cs) {
  std::vector<const Value*> todo;
  for (const Value& m : o.members())
    if (&m != &cs) todo.push_back(&m);
  while (!todo.empty()) {
    const Value* v = todo.back();
    todo.pop_back();
    const std::string_view n = v->name;
    const bool coordinate_system = n == "base" || (n.size() >= 8 && n.substr(n.size() - 8) == "coor_sys");
    if (v->kind == ValueKind::Ref && !coordinate_system)
      uses_.push_back(Use{std::string(o.name), std::string(v->text), v->line, objects_});
    for (const Value& c : o.children(*v)) todo.push_back(&c);
  }
}

// A line of the record longer than quenlot reads; empty when none is.
std::string Builder::line_problem(const ScattererRecord& record) const {
  for (std::size_t k = 0; k + 1 < record.lines.size(); ++k) {
    if (k == 2) continue;  // quenlot writes its own line 3
    const std::size_t width = strip_trailing_blanks(record.lines[k]).size();
    const std::size_t limit = k == 0 ? COPY_LINE_WIDTH - 4 : COPY_LINE_WIDTH;
    if (width <= limit) continue;
    return k == 0 ? "its header has " + std::to_string(width) + " characters; with an element index of four digits "
                        "quenlot would break it at character " + std::to_string(COPY_LINE_WIDTH)
                  : "line " + std::to_string(from_line_[k]) + " has " + std::to_string(width) +
                        " characters, and quenlot reads " + std::to_string(COPY_LINE_WIDTH);
  }
  return "";
}

void Builder::take_object(const TorObject& o) {
  const Kind kind = kind_of_type(o.type);
  if (kind == Kind::TabulatedMesh)
    if (const Value* f = o.member("file_name"))
      file.meshes.push_back(NamedMesh{std::string(o.name), f->line, std::string(f->text)});
  const std::string named = name_problem(o);
  if (!named.empty()) refuse(o, named);
  if (kind != Kind::Other && !is_scatterer(kind))
    return refuse(o, "a " + std::string(o.type) +
                         " is no scatterer, and quenlot lists every object of the file in each element's "
                         "scatterer_cluster");
  const Value* cs = replaced_coor_sys(o);
  if (!cs) return;
  note_uses(o, *cs);
  ScattererRecord record;
  record.name = std::string(o.name);
  record.header_line = o.header_line;
  if (!lay_out(o, *cs, record)) return refuse(o, "its coor_sys member cannot be put on line 3 without changing its other lines");
  const std::string long_line = line_problem(record);
  if (!long_line.empty()) return refuse(o, long_line);
  if (!named.empty()) return;
  if (!copy_is_valid(o, record)) return refuse(o, "its copies, as quenlot writes them, would not read as the same object");
  record.object = objects_;
  file.records.push_back(std::move(record));
}

// Whether the header is one line "name  type", "(" stands alone on line 2 and the
// coor_sys member alone on line 3.
bool Builder::stands_as_it_is(const TorObject& o, const Value& cs, std::size_t cs_from, std::size_t cs_to) const {
  const std::string_view header = strip_trailing_blanks(lines_.line(o.header_line));
  std::size_t after = o.name.size();
  if (header.substr(0, after) != o.name || after >= header.size() || header[after] != ' ') return false;
  while (after < header.size() && header[after] == ' ') ++after;
  if (header.substr(after) != o.type || o.open_line != o.header_line + 1) return false;
  std::string_view open = lines_.line(o.open_line);
  while (!open.empty() && blank(open.front())) open.remove_prefix(1);
  if (strip_trailing_blanks(open) != "(" || cs.line != o.header_line + 2) return false;
  const std::size_t from = lines_.start(cs.line);
  const std::size_t to = from + lines_.line(cs.line).size();
  return all_blank(text_.substr(from, cs_from - from)) && cs_to <= to && all_blank(text_.substr(cs_to, to - cs_to));
}

// The record's lines: as they stand when the header is one line "name  type",
// "(" follows on line 2 and the coor_sys member fills line 3; otherwise the header,
// "(" and the coor_sys member each on a line of their own, followed by the other
// lines of the object (those that held nothing but the coor_sys member dropped).
bool Builder::lay_out(const TorObject& o, const Value& cs, ScattererRecord& record) {
  const std::size_t cs_from = lines_.start(cs.line) + (cs.column - 1);
  std::size_t cs_to = 0;
  if (!member_span(text_, cs_from, cs_to)) return false;
  const auto end = static_cast<std::size_t>(o.end);
  const std::size_t close_end = end > 0 && text_[end - 1] == '\n' ? end - 1 : end;

  from_line_.clear();
  if (stands_as_it_is(o, cs, cs_from, cs_to)) {
    for (std::uint32_t k = o.header_line; k <= o.close_line; ++k) {
      record.lines.emplace_back(lines_.line(k));
      from_line_.push_back(k);
    }
    record.lines.emplace_back();
    return true;
  }

  record.rebuilt = true;
  record.lines.push_back(std::string(o.name) + "  " + std::string(o.type));
  record.lines.emplace_back("(");
  record.lines.push_back(coor_sys_line(cs.text));
  from_line_.assign({o.header_line, o.open_line, cs.line});
  // The rest of the object after its "(", without the coor_sys member.
  const std::size_t open = text_.find('(', static_cast<std::size_t>(o.begin));
  if (open == std::string_view::npos || open >= cs_from || cs_to > close_end) return false;
  std::string rest(text_.substr(open + 1, cs_from - open - 1));
  const std::size_t cut = rest.size();
  rest.append(text_.substr(cs_to, close_end - cs_to));
  // Each piece of it that ends at a line end is a line; the piece after the "("
  // and the one where the member was cut out are dropped when nothing is left of them.
  std::size_t from = 0;
  bool first = true;
  while (from <= rest.size()) {
    std::size_t to = rest.find('\n', from);
    if (to == std::string::npos) to = rest.size();
    std::string_view piece(rest.data() + from, to - from);
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    const bool touched = first || (from <= cut && cut <= to);
    if (!(touched && all_blank(piece))) {
      record.lines.emplace_back(piece);
      from_line_.push_back(lines_.line_of(from <= cut ? open + 1 + from : cs_to + (from - cut)));
    }
    first = false;
    from = to + 1;
  }
  record.lines.emplace_back();
  return true;
}

// Reads the copy quenlot would write for element 1 and compares it with the
// object: the same type, the name with the index, the element's coordinate
// system, the same other members in the same order.
bool Builder::copy_is_valid(const TorObject& o, const ScattererRecord& record) {
  std::string copy;
  for (const std::string& line : quenlot_copy(record, 1)) copy.append(line).append("\n");
  std::vector<std::string_view> expected;
  for (const Value& m : o.members())
    if (m.name != "coor_sys") expected.push_back(m.name);
  int objects = 0;
  bool same = false;
  TorReader reader;
  SyntaxError error;
  const bool read = reader.read(
      copy,
      [&](const TorObject& c) {
        ++objects;
        const Value* cs = c.member("coor_sys");
        std::vector<std::string_view> members;
        bool first = true, coor_sys_first = false;
        for (const Value& m : c.members()) {
          if (first) coor_sys_first = m.name == "coor_sys";
          first = false;
          if (m.name != "coor_sys") members.push_back(m.name);
        }
        same = c.name == std::string(o.name) + "1" && c.type == o.type && cs && cs->kind == ValueKind::Ref &&
               cs->text == "coor_sys_elem1" && coor_sys_first && members == expected;
      },
      error);
  return read && objects == 1 && same;
}

void Builder::finish() {
  for (const Use& u : uses_)
    if (first_of_name_.count(u.target))
      note(Severity::Warning, Subject::of_object(u.index), u.line,
           "object " + quoted(u.object) + " refers to " + quoted(u.target) +
               ", another object of this file: every element's copy refers to that one object, not to the "
               "element's own copy of it");

  // A copy is named base name + element index: two base names of which one is the
  // other followed by digits, or a base name that is "elem" or "coor_sys_elem"
  // followed by digits, give copies that share a name in a large enough array.
  auto clash = [&](const std::string& shorter, const ScattererRecord& r, bool ours) {
    const std::string& longer = r.name;
    if (longer.size() <= shorter.size() || longer.compare(0, shorter.size(), shorter) != 0) return;
    const std::string digits = longer.substr(shorter.size());
    if (!all_digits(digits) || digits[0] == '0' || digits.size() > 3) return;
    const int element = std::stoi(digits + "1");
    if (element > MAX_ELEMENTS) return;
    const std::string shared = longer + "1";
    note(Severity::Warning, Subject::of_object(r.object), r.header_line,
         "in an array of " + std::to_string(element) + " or more elements " + quoted(shared) + " is both " +
             (ours ? "quenlot's " + std::string(shorter == ELEMENT_CLUSTER ? "cluster" : "coordinate system") +
                         " of element " + std::to_string(element) + " and element 1's copy of " + quoted(longer)
                   : "element " + std::to_string(element) + "'s copy of " + quoted(shorter) +
                         " and element 1's copy of " + quoted(longer)));
  };
  for (const ScattererRecord& r : file.records) {
    clash(std::string(ELEMENT_CLUSTER), r, true);
    clash(std::string(ELEMENT_COOR_SYS), r, true);
    for (const ScattererRecord& other : file.records) clash(other.name, r, false);
  }

  if (file.records.empty() && file.notes.empty()) note(Severity::Error, Subject::whole_file(), 0, "there are no objects to copy");
  std::stable_sort(file.notes.begin(), file.notes.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
}

}  // namespace

bool ScattererFile::ok() const { return errors() == 0; }

std::size_t ScattererFile::errors() const {
  return static_cast<std::size_t>(std::count_if(notes.begin(), notes.end(), [](const Finding& n) { return n.severity == Severity::Error; }));
}

std::size_t ScattererFile::warnings() const { return notes.size() - errors(); }

std::string ScattererFile::data() const {
  std::string out;
  for (const ScattererRecord& r : records) {
    out.append(std::to_string(r.lines.size())).append("\n");
    for (const std::string& line : r.lines) out.append(line).append("\n");
  }
  return out;
}

std::string ScattererFile::answers() const {
  std::string out = std::to_string(records.size()) + "\n";
  for (const ScattererRecord& r : records) out.append(r.name).append("\n");
  return out;
}

ScattererFile scatterer_file(std::string_view tor_text) {
  Builder builder(tor_text);
  TorReader reader;
  SyntaxError error;
  if (!reader.read(tor_text, [&](const TorObject& o) { builder.take(o); }, error)) {
    ScattererFile failed;
    failed.syntax_error = true;
    failed.notes.push_back(
        Finding{Severity::Error, Check::Syntax, Subject::nothing(), 0, error.line, error.column, error.message});
    return failed;
  }
  builder.finish();
  return std::move(builder.file);
}

std::vector<std::string> quenlot_copy(const ScattererRecord& record, int element_index) {
  const std::string index = std::to_string(element_index);
  std::vector<std::string> out;
  const std::size_t n = record.lines.size();
  for (std::size_t k = 1; k <= n; ++k) {
    std::string_view text = record.lines[k - 1];
    text = text.substr(0, std::min(text.size(), COPY_LINE_WIDTH));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (k == 1) {
      std::size_t p = text.find(' ');
      if (p == std::string_view::npos) p = text.size();
      std::string line = std::string(text.substr(0, p)) + index + std::string(text.substr(p));
      for (std::size_t from = 0; from < line.size() || from == 0; from += COPY_LINE_WIDTH)
        out.push_back(line.substr(from, COPY_LINE_WIDTH));
    } else if (k == 3) {
      out.push_back(coor_sys_line("coor_sys_elem" + index));
    } else if (k < n) {
      out.emplace_back(text);
    } else {
      out.emplace_back(" ");
    }
  }
  return out;
}

}  // namespace model
