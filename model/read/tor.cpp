#include "tor.h"

#include <algorithm>
#include <cstring>

#include "f32.h"

namespace model {

namespace {

// Character classes: blanks (not the line end), and the characters that end a
// word (blanks, line ends and the punctuation of the text).
struct Classes {
  bool blank[256] = {};
  bool ends_word[256] = {};
  bool stops_header[256] = {};  // the line end and what a header cannot hold
  constexpr Classes() {
    for (char ch : {' ', '\t', '\r', '\f', '\v'}) {
      const auto c = static_cast<unsigned char>(ch);
      blank[c] = ends_word[c] = true;
    }
    for (char ch : {'\n', ',', '(', ')', ':', '"'}) {
      const auto c = static_cast<unsigned char>(ch);
      ends_word[c] = stops_header[c] = true;
    }
  }
};
constexpr Classes CLASSES;

inline bool is_blank(char c) { return CLASSES.blank[static_cast<unsigned char>(c)]; }
inline bool ends_word(char c) { return CLASSES.ends_word[static_cast<unsigned char>(c)]; }

// A text without the blanks at both ends.
std::string_view strip_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A piece of the text for a message: quoted, its control characters as '?',
// cut after 60 characters.
std::string excerpt(std::string_view s) {
  std::string q = "'";
  for (char c : s.substr(0, 60)) q += (static_cast<unsigned char>(c) < 32) ? '?' : c;
  if (s.size() > 60) q += "...";
  return q + "'";
}

}  // namespace

const Value* TorObject::field(const Value& parent, std::string_view member_name) const {
  if (parent.kind != ValueKind::Struct) return nullptr;
  for (const Value& v : children(parent))
    if (v.name == member_name) return &v;
  return nullptr;
}


bool TorReader::fail(const char* at, std::string message) {
  error_->line = line_;
  error_->column = column(at);
  error_->message = std::move(message);
  return false;
}

std::uint32_t TorReader::column(const char* at) const {
  return static_cast<std::uint32_t>(at - line_start_) + 1;
}

void TorReader::new_line(const char* newline) {
  ++line_;
  line_start_ = newline + 1;
}

void TorReader::skip_blanks() {
  const char* p = p_;
  const char* const end = end_;
  while (p < end && is_blank(*p)) ++p;
  p_ = p;
}

bool TorReader::skip_space(bool& crossed_line) {
  crossed_line = false;
  const char* p = p_;
  const char* const end = end_;
  for (; p < end; ++p) {
    const char c = *p;
    if (c == ' ') continue;
    if (c == '\n') {
      ++line_;
      line_start_ = p + 1;
      crossed_line = true;
    } else if (!is_blank(c)) {
      p_ = p;
      return true;
    }
  }
  p_ = p;
  return false;
}

std::size_t TorReader::line_length(const char* newline) const {
  std::size_t n = static_cast<std::size_t>(newline - line_start_);
  if (n > 0 && newline[-1] == '\r') --n;
  return n;
}

// A writer that puts at most 80 (or 120) characters on a line continues a longer
// line on the next: a word that touches the end of such a line and goes on at the
// start of the next is one word.
bool TorReader::continues_after_cut(const char* newline) const {
  const std::size_t n = line_length(newline);
  if (n != 80 && n != 120) return false;
  if (newline[-1] == '\r' || ends_word(newline[-1])) return false;
  look(newline + 1);
  return newline + 1 < end_ && !ends_word(newline[1]);
}

std::string_view TorReader::store(std::string text) {
  joined_.push_back(std::move(text));
  return joined_.back();
}

std::string_view TorReader::scan_word() {
  const char* start = p_;
  {
    const char* p = p_;
    const char* const end = end_;
    while (p < end && !ends_word(*p)) ++p;
    p_ = p;
  }
  if (p_ >= end_ || *p_ != '\n' || p_ == start || !continues_after_cut(p_))
    return std::string_view(start, static_cast<std::size_t>(p_ - start));
  return join_cut_word(start);
}

// A word that a writer cut at column 80 or 120: its pieces put together (p_ is
// at the line end after the first piece).
std::string_view TorReader::join_cut_word(const char* start) {
  std::string joined(start, p_);
  while (p_ < end_ && *p_ == '\n' && continues_after_cut(p_)) {
    new_line(p_);
    const char* piece = ++p_;
    while (p_ < end_ && !ends_word(*p_)) ++p_;
    joined.append(piece, p_);
  }
  return store(std::move(joined));
}

bool TorReader::scan_ref_name(const char* open, std::string_view& name) {
  // p_ is at the "(" of ref(.  The name is everything up to ")" on this line or,
  // when a writer broke the line, the next.
  const std::uint32_t open_line = line_;
  const std::uint32_t open_column = column(open) - 3;  // where "ref(" begins
  ++p_;
  const char* start = p_;
  std::string joined;
  bool pieces = false;
  while (p_ < end_ && *p_ != ')') {
    if (*p_ == '\n') {
      const bool cut = continues_after_cut(p_);
      if (!pieces) joined.assign(start, p_);
      pieces = true;
      if (!cut) joined += ' ';
      new_line(p_);
      ++p_;
      start = p_;
      continue;
    }
    if (*p_ == '(' || *p_ == ',' || *p_ == '"' || *p_ == ':') break;  // no name holds these
    if (pieces) joined += *p_;
    ++p_;
  }
  if (p_ >= end_ || *p_ != ')') {
    // Reported where the ref( that is not closed begins.
    error_->line = open_line;
    error_->column = open_column;
    error_->message = "this ref( is not closed: expected ')' after the name";
    return false;
  }
  name = pieces ? store(joined) : std::string_view(start, static_cast<std::size_t>(p_ - start));
  ++p_;
  name = strip_blanks(name);
  return true;
}

bool TorReader::looks_like_member_name(const char* at) const {
  const char* q = at;
  while (q < end_ && !ends_word(*q)) ++q;
  if (q == at) return false;
  while (q < end_ && is_blank(*q)) ++q;
  look(q);
  return q < end_ && *q == ':';
}

bool TorReader::read(std::string_view text, const std::function<void(const TorObject&)>& on_object,
                     SyntaxError& error, const ItemHandler& on_item, const ErrorHandler& on_error) {
  on_item_ = on_item ? &on_item : nullptr;
  source_ = nullptr;
  marks_ = nullptr;
  begin_ = text.data();
  end_ = text.data() + text.size();
  whole_lines_ = end_;
  at_end_ = true;
  refill_from_ = NEVER;
  base_ = 0;
  p_ = begin_;
  reach_ = begin_;
  on_again_ = nullptr;
  line_ = 1;
  line_start_ = begin_;
  if (text.size() >= 3 && std::memcmp(begin_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  return read_objects(on_object, error, on_error);
}

bool TorReader::read(const BlockSource& source, const std::function<void(const TorObject&)>& on_object,
                     SyntaxError& error, const ItemHandler& on_item, const ErrorHandler& on_error,
                     const std::function<void()>& on_again, BlockLimits limits, std::vector<LineMark>* marks) {
  on_item_ = on_item ? &on_item : nullptr;
  on_again_ = on_again ? &on_again : nullptr;
  source_ = &source;
  marks_ = marks;
  margin_ = std::max<std::size_t>(limits.margin, 1);
  capacity_ = std::max(limits.block, 2 * margin_);
  buffer_ = std::make_unique<char[]>(capacity_);
  begin_ = p_ = end_ = line_start_ = whole_lines_ = reach_ = buffer_.get();
  at_end_ = false;
  base_ = start_offset_;
  next_at_ = start_offset_;
  line_ = start_line_;
  nodes_.clear();
  object_ = nullptr;
  refill(true);
  if (base_ == 0 && end_ - begin_ >= 3 && std::memcmp(begin_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
  const bool ok = read_objects(on_object, error, on_error);
  buffer_.reset();
  start_offset_ = 0;
  start_line_ = 1;
  source_ = nullptr;
  marks_ = nullptr;
  on_again_ = nullptr;
  return ok;
}

bool TorReader::read_objects(const std::function<void(const TorObject&)>& on_object, SyntaxError& error,
                             const ErrorHandler& on_error) {
  SyntaxError current;
  error_ = &current;
  bool first = true;
  for (;;) {
    nodes_.clear();
    joined_.clear();
    object_ = nullptr;
    bool crossed = false;
    if (!skip_space_ahead(crossed)) return first;
    TorObject object;
    const std::uint64_t object_line_start = offset(line_start_), object_at = offset(p_);
    const std::uint32_t object_line = line_;
    reach_ = p_;
    const bool complete = read_object(object);
    if (looked_past()) {
      read_again(object_line_start, object_at, object_line);
      continue;
    }
    if (complete) {
      on_object(object);
      continue;
    }
    if (first) error = current;
    first = false;
    if (!on_error) return false;
    on_error(current);
    nodes_.clear();
    object_ = nullptr;
    if (!resume_after_error(object_line_start, object_line)) return false;
  }
}

// ---- a text read block by block -------------------------------------------------

// Views into the buffer that the object being read still holds are put into
// joined_ before the buffer's bytes move.
void TorReader::keep_views() {
  const char* const from = buffer_.get();
  const char* const to = from + capacity_;
  auto keep = [&](std::string_view& s) {
    if (!s.empty() && s.data() >= from && s.data() < to) s = store(std::string(s));
  };
  for (Value& v : nodes_) {
    keep(v.name);
    keep(v.text);
    keep(v.unit);
  }
  if (object_) {
    keep(object_->name);
    keep(object_->type);
  }
}

// From the start of the line the reader is on, the buffer is filled again, and
// grown while fewer than the margin of whole lines lie ahead.
void TorReader::refill(bool at_line_start) {
  keep_views();
  char* buffer = buffer_.get();
  const char* keep = std::min(line_start_, p_);
  const auto shift = static_cast<std::size_t>(keep - buffer);
  const auto kept = static_cast<std::size_t>(end_ - keep);
  const bool lines_kept = whole_lines_ > keep;
  std::memmove(buffer, keep, kept);
  base_ += shift;
  p_ -= shift;
  line_start_ -= shift;
  whole_lines_ = lines_kept ? whole_lines_ - shift : buffer;
  begin_ = buffer;
  end_ = buffer + kept;
  reach_ = p_;
  if (marks_ && at_line_start && (marks_->empty() || marks_->back().line < line_))
    marks_->push_back(LineMark{line_, offset(line_start_)});
  for (;;) {
    if (end_ == buffer + capacity_) {
      // A line longer than the margin: the buffer grows for it.
      auto larger = std::make_unique<char[]>(2 * capacity_);
      std::memcpy(larger.get(), buffer, static_cast<std::size_t>(end_ - buffer));
      const char* const old = buffer;
      buffer = larger.get();
      p_ = buffer + (p_ - old);
      line_start_ = buffer + (line_start_ - old);
      whole_lines_ = buffer + (whole_lines_ - old);
      end_ = buffer + (end_ - old);
      reach_ = buffer + (reach_ - old);
      begin_ = buffer;
      buffer_ = std::move(larger);
      capacity_ *= 2;
    }
    const long n =
        (*source_)(const_cast<char*>(end_), capacity_ - static_cast<std::size_t>(end_ - buffer), next_at_);
    if (n <= 0) {
      at_end_ = true;
      break;
    }
    next_at_ += static_cast<std::uint64_t>(n);
    const char* const from = end_;
    end_ += n;
    if (const void* newline = ::memrchr(from, '\n', static_cast<std::size_t>(n)))
      whole_lines_ = static_cast<const char*>(newline) + 1;
    if (end_ == buffer + capacity_ && whole_lines_ > p_ && static_cast<std::size_t>(whole_lines_ - p_) >= margin_)
      break;
  }
  const auto lines = static_cast<std::size_t>(whole_lines_ - begin_);
  refill_from_ = at_end_ ? NEVER : lines > margin_ ? lines - margin_ : 0;
}

bool TorReader::skip_space_ahead(bool& crossed_line) {
  bool crossed_any = false;
  for (;;) {
    ensure_ahead();
    bool crossed = false;
    const bool found = skip_space(crossed);
    crossed_any = crossed_any || crossed;
    if (found || at_end_) {
      crossed_line = crossed_any;
      return found;
    }
  }
}

// An object in which the reader looked past the whole lines read: what its
// items gave goes, and it is read again from its start with a margin four times
// as large (until the margin holds it, or the rest of the text).
void TorReader::read_again(std::uint64_t line_start, std::uint64_t at, std::uint32_t line) {
  if (on_again_) (*on_again_)();
  margin_ *= 4;
  nodes_.clear();
  joined_.clear();
  stack_.clear();
  object_ = nullptr;
  begin_ = p_ = end_ = line_start_ = whole_lines_ = reach_ = buffer_.get();
  base_ = next_at_ = line_start;
  at_end_ = false;
  line_ = line;
  refill(true);
  p_ = begin_ + static_cast<std::size_t>(at - line_start);
}

// p_ on to the next line end (or the end of the text), reading on.
void TorReader::skip_to_line_end() {
  for (;;) {
    if (const void* newline = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_))) {
      p_ = static_cast<const char*>(newline);
      return;
    }
    p_ = end_;
    if (at_end_) return;
    line_start_ = p_;  // what the line held so far is not needed
    refill(false);
  }
}

// After a syntax error: on at the next line that begins an object (see
// starts_object), past the object that failed; false when none follows.
bool TorReader::resume_after_error(std::uint64_t object_line_start, std::uint32_t object_line) {
  if (p_ > end_) p_ = end_;
  // Back to the start of the line the reader stopped on: that line may be the
  // header that a missing ")" ran into.  Never the same object again: from the
  // line after its header's first line at the earliest.
  if (offset(line_start_) <= object_line_start) {
    p_ = line_start_ = begin_ + static_cast<std::size_t>(object_line_start - base_);
    line_ = object_line;
    skip_to_line_end();
  } else {
    p_ = line_start_;
  }
  for (;;) {
    for (;;) {
      ensure_ahead();
      if (p_ >= end_) {
        if (at_end_) return false;
        continue;
      }
      if (*p_ != '\n') break;
      new_line(p_);
      ++p_;
    }
    reach_ = p_;
    const bool starts = starts_object(p_);
    if (looked_past()) {  // the blank lines before a "(" ran past the lines read
      margin_ *= 4;
      refill(true);
      continue;
    }
    if (starts) return true;
    skip_to_line_end();
  }
}

// Whether a line (at its first byte) begins an object the way the writers put
// one: a header in column 1 without the punctuation of members, and its "(" at
// the end of the header line or first on the next line that is not blank.
bool TorReader::starts_object(const char* at) const {
  if (at >= end_ || is_blank(*at) || ends_word(*at)) return false;
  const char* q = at;
  while (q < end_ && *q != '\n' && *q != '(' && *q != ')' && *q != ':' && *q != ',' && *q != '"') ++q;
  // ref(, struct( and sequence( begin values, not objects.
  look(q);
  const std::string_view words = strip_blanks(std::string_view(at, static_cast<std::size_t>(q - at)));
  if (words == "ref" || words == "struct" || words == "sequence") return false;
  if (q < end_ && *q == '(') return true;
  if (q < end_ && *q != '\n') return false;
  while (q < end_ && (*q == '\n' || is_blank(*q))) ++q;
  look(q);
  return q < end_ && *q == '(';
}

// A value that begins a line as an object header does: the container open
// around it (or the object itself) lacks its ")".  Reported where that
// container opens, naming the object that follows.
bool TorReader::fail_before_header(const char* at) {
  const Open& open = stack_.back();
  const TorObject& object = *object_;
  const char* end_of_name = at;
  while (end_of_name < end_ && !ends_word(*end_of_name)) ++end_of_name;
  look(end_of_name);
  const std::string next = excerpt(std::string_view(at, static_cast<std::size_t>(end_of_name - at)));
  error_->line = open.line;
  error_->column = open.column;
  error_->message = (open.object ? "object " + excerpt(object.name.empty() ? object.type : object.name)
                                 : std::string(open.kind == ValueKind::Struct ? "this struct" : "this sequence")) +
                    " is not closed: no ')' before the object " + next + " on line " + std::to_string(line_);
  return false;
}

// The header: the rest of this line (and of lines continued after a cut at
// column 80 or 120) up to "(" or the line end; then the "(" that opens the object.
bool TorReader::read_header(TorObject& object) {
  object.header_line = line_;
  object.begin = offset(line_start_);
  const char* header_start = p_;
  object.name_column = column(p_);
  std::string joined;
  bool pieces = false;
  const char* piece = p_;
  while (p_ < end_ && *p_ != '(') {
    // Up to the next character that ends or breaks a header.
    {
      const char* p = p_;
      const char* const end = end_;
      while (p < end && !CLASSES.stops_header[static_cast<unsigned char>(*p)]) ++p;
      p_ = p;
      if (p >= end || *p == '(') break;
    }
    const char c = *p_;
    if (c == '\n') {
      // A header line of exactly 80 or 120 characters goes on on the next line
      // (wherever the writer cut it), unless that line opens the object.
      const std::size_t n = line_length(p_);
      if ((n != 80 && n != 120) || p_ + 1 >= end_ || p_[1] == '(' || p_[1] == '\n' || p_[1] == '\r') break;
      if (!pieces) joined.clear();
      pieces = true;
      joined.append(piece, p_);
      new_line(p_);
      piece = ++p_;
      continue;
    }
    if (c == ')' || c == ',' || c == ':' || c == '"') {
      if (p_ == header_start) return fail(p_, std::string("unexpected '") + c + "' outside an object");
      return fail(p_, std::string("unexpected '") + c + "' in the object header " +
                          excerpt(std::string_view(header_start, static_cast<std::size_t>(p_ - header_start))));
    }
    ++p_;
  }
  std::string_view header;
  if (pieces) {
    joined.append(piece, p_);
    header = strip_blanks(store(std::move(joined)));
  } else {
    header = strip_blanks(std::string_view(header_start, static_cast<std::size_t>(p_ - header_start)));
  }
  if (p_ >= end_ || *p_ != '(') {
    bool crossed = false;
    if (!skip_space(crossed) || *p_ != '(')
      return fail(p_ < end_ ? p_ : end_, "expected '(' after the object header " + excerpt(header));
  }
  if (header.empty()) return fail(p_, "expected an object name and type before '('");
  std::size_t last = header.size();
  while (last > 0 && !is_blank(header[last - 1])) --last;
  object.type = header.substr(last);
  object.name = strip_blanks(header.substr(0, last));
  object.open_line = line_;
  return true;
}

// Every value goes into nodes_ once, linked to the one before it in its
// container; a container is entered when its "(" is read and left at its ")".
bool TorReader::read_object(TorObject& object) {
  if (!read_header(object)) return false;
  object_ = &object;
  stack_.clear();
  Open root;
  root.object = true;
  root.kind = ValueKind::Struct;
  root.line = line_;
  root.column = column(p_);
  stack_.push_back(root);
  ++p_;
  for (;;) {
    if (looked_past()) return false;  // read again (read_objects)
    bool crossed = false;
    if (!skip_space_ahead(crossed)) return fail_unclosed(stack_.back());
    const char c = *p_;
    if (c == ')') {
      bool object_done = false;
      if (!close_container(object_done)) return false;
      if (object_done) return true;
      continue;
    }
    if (c == ',') return fail(p_, "unexpected ','");
    if (!read_value()) return false;
  }
}

// ---- containers -------------------------------------------------------------

// Reported where the "(" that is not closed stands.
bool TorReader::fail_unclosed(const Open& open) {
  const TorObject& object = *object_;
  error_->line = open.line;
  error_->column = open.column;
  error_->message = "the text ends before the ')' of " +
                    (open.object ? "object " + excerpt(object.name.empty() ? object.type : object.name)
                                 : std::string(open.kind == ValueKind::Struct ? "this struct" : "this sequence"));
  return false;
}

// p_ is at the ")" of the innermost container.
bool TorReader::close_container(bool& object_done) {
  ++p_;
  const Open done = stack_.back();
  stack_.pop_back();
  if (done.object) {
    object_done = true;
    return close_object(done);
  }
  Value& closed = nodes_[done.index];
  closed.first = done.first;
  closed.count = done.count;
  const std::string_view closed_name = closed.name;
  if (stack_.back().streamed) hand_over(stack_.back(), done.index);
  return after_value(stack_.back(), closed_name);
}

// The ")" of the object ends its line.
bool TorReader::close_object(const Open& done) {
  TorObject& object = *object_;
  object.close_line = line_;
  object.root.kind = ValueKind::Struct;
  object.root.line = object.open_line;
  object.root.first = done.first;
  object.root.count = done.count;
  object.nodes = &nodes_;
  skip_blanks();
  if (p_ < end_ && *p_ != '\n')
    return fail(p_, "unexpected text after the ')' that ends object " +
                        excerpt(object.name.empty() ? object.type : object.name));
  if (p_ < end_) {
    new_line(p_);
    ++p_;
  }
  object.end = offset(p_);
  return true;
}

// An item of a streamed sequence goes to on_item once it is complete, and its
// nodes are dropped.
void TorReader::hand_over(const Open& sequence, std::uint32_t item) {
  object_->nodes = &nodes_;
  (*on_item_)(*object_, nodes_[sequence.index], nodes_[item]);
  nodes_.resize(item);
}

std::uint32_t TorReader::append(Open& container, const Value& v) {
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.push_back(v);
  link(container, index);
  return index;
}

void TorReader::link(Open& container, std::uint32_t index) {
  ++container.count;
  if (container.streamed) return;
  if (container.last == NONE)
    container.first = index;
  else
    nodes_[container.last].next = index;
  container.last = index;
}

void TorReader::add_scalar(Open& container, const Value& v) {
  const std::uint32_t index = append(container, v);
  if (container.streamed) hand_over(container, index);
}

// After a value: a comma (also at the start of a later line, where a writer
// broke a long sequence), the ")" of its container, a line end, or, between
// the members of a struct, the next member's name.
bool TorReader::after_value(const Open& top, std::string_view name) {
  bool crossed = false;
  if (!skip_space(crossed)) return true;
  const char c = *p_;
  if (c == ',') {
    ++p_;
    if (skip_space(crossed) && *p_ == ',') return fail(p_, "unexpected ','");
    return true;
  }
  if (c == ')' || crossed) return true;
  if (top.kind == ValueKind::Struct && looks_like_member_name(p_)) return true;
  return fail(p_, "expected ',' or ')' after " +
                      (name.empty() ? std::string("the item") : "the value of " + excerpt(name)));
}

// ---- values -----------------------------------------------------------------

// One value of the innermost container (with its name in a struct); p_ is at
// its first character.
bool TorReader::read_value() {
  if (p_ == line_start_ && starts_object(p_)) return fail_before_header(p_);
  Open& top = stack_.back();
  if (top.kind == ValueKind::Sequence && shortcut_ && read_common_items(top)) return true;
  Value v;
  if (top.kind == ValueKind::Struct) {
    const MemberStep step = read_member_name(top, v);
    if (step != MemberStep::Value) return step == MemberStep::Done;
  } else {
    v.line = line_;
    v.column = column(p_);
  }
  const char c = *p_;
  if (c == '"') {
    const char* start = ++p_;
    while (p_ < end_ && *p_ != '"' && *p_ != '\n') ++p_;
    if (p_ >= end_ || *p_ != '"') return fail(start - 1, "unterminated string");
    v.kind = ValueKind::String;
    v.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    ++p_;
    add_scalar(top, v);
    return after_value(top, v.name);
  }
  if (c == '(' || c == ':') return fail(p_, std::string("unexpected '") + c + "'");
  return read_word_value(v);
}

// A member's name and its colon.  Done after an empty value (nothing after the
// colon) and at the end of the text (the loop then reports the open container).
TorReader::MemberStep TorReader::read_member_name(Open& top, Value& v) {
  const char* name_at = p_;
  const char c = *p_;
  v.name = scan_word();
  if (v.name.empty()) {
    fail(name_at, std::string("expected a member name, found '") + c + "'");
    return MemberStep::Fail;
  }
  v.line = line_;
  v.column = column(name_at);
  skip_blanks();
  if (p_ >= end_ || *p_ != ':') {
    fail(p_ < end_ ? p_ : end_, "expected ':' after " + excerpt(v.name));
    return MemberStep::Fail;
  }
  ++p_;
  bool crossed = false;
  if (!skip_space(crossed)) return MemberStep::Done;
  const char after = *p_;
  if (after == ')' || after == ',' || (crossed && looks_like_member_name(p_))) {
    v.kind = ValueKind::Empty;
    add_scalar(top, v);
    if (after == ',' && !after_value(top, v.name)) return MemberStep::Fail;
    return MemberStep::Done;
  }
  return MemberStep::Value;
}

// A value that begins with a word: ref(...), struct(...) or sequence(...) (their
// "(" on the same line or a later one), a number with its unit, the rest of a
// member line of the object, or a bare word.
bool TorReader::read_word_value(Value& v) {
  const char* word_at = p_;
  const std::uint32_t word_line = line_;
  const char* word_line_start = line_start_;
  const std::string_view word = scan_word();
  if ((word.size() == 3 && word == "ref") || (word.size() == 6 && word == "struct") ||
      (word.size() == 8 && word == "sequence")) {
    const char* save_p = p_;
    const std::uint32_t save_line = line_;
    const char* save_start = line_start_;
    bool crossed_open = false;
    if (skip_space(crossed_open) && *p_ == '(') return open_keyword(word, v);
    look(p_);
    p_ = save_p;
    line_ = save_line;
    line_start_ = save_start;
  }
  Open& top = stack_.back();
  float number = 0.0f;
  bool out_of_range = false;
  // The common forms of a number are read here, in the loop; any other word goes
  // to the general reader (which reads those forms the same way).
  if ((!word.empty() && f32::read_common_form(word, number) == word.size()) ||
      f32::parse_real(word, number, out_of_range)) {
    v.kind = ValueKind::Number;
    v.text = word;
    v.number = number;
    read_unit(v);
  } else if (stack_.size() == 1) {
    p_ = word_at;
    line_ = word_line;
    line_start_ = word_line_start;
    read_rest_of_line(v);
  } else {
    v.kind = ValueKind::Word;
    v.text = word;
  }
  add_scalar(top, v);
  return after_value(top, v.name);
}

// p_ is at the "(" after ref, struct or sequence.
bool TorReader::open_keyword(std::string_view word, Value& v) {
  Open& top = stack_.back();
  if (word[0] == 'r') {
    v.kind = ValueKind::Ref;
    const char* open = p_;
    if (!scan_ref_name(open, v.text)) return false;
    if (v.text.empty()) return fail(open, "ref() without a name");
    add_scalar(top, v);
    return after_value(top, v.name);
  }
  v.kind = word[0] == 's' && word[1] == 't' ? ValueKind::Struct : ValueKind::Sequence;
  Open open;
  open.kind = v.kind;
  open.streamed = on_item_ && stack_.size() == 1 && v.kind == ValueKind::Sequence;
  open.index = append(top, v);
  open.line = line_;
  open.column = column(p_);
  ++p_;
  stack_.push_back(open);  // top is not used after this
  return true;
}

// A unit after a number: the next word on the line that begins with a letter,
// unless it names the next member.
void TorReader::read_unit(Value& v) {
  const char* q = p_;
  while (q < end_ && is_blank(*q)) ++q;
  look(q);
  if (q >= end_ || !((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) return;
  const char* unit_at = q;
  while (q < end_ && !ends_word(*q)) ++q;
  const char* after = q;
  while (q < end_ && is_blank(*q)) ++q;
  look(q);
  if (q < end_ && *q == ':') return;
  v.unit = std::string_view(unit_at, static_cast<std::size_t>(after - unit_at));
  p_ = after;
}

// A member value of the object that is no number: the rest of its line, without
// the comma that ends it and without a ")" that closes the object on the same
// line; reading goes on at that comma or ")".
void TorReader::read_rest_of_line(Value& v) {
  const char* stop = p_;
  while (stop < end_ && *stop != '\n') ++stop;
  look(stop);
  std::string_view rest = strip_blanks(std::string_view(p_, static_cast<std::size_t>(stop - p_)));
  int depth = 0;
  for (char ch : rest) depth += ch == '(' ? 1 : ch == ')' ? -1 : 0;
  while (depth < 0 && !rest.empty() && rest.back() == ')') {
    rest = strip_blanks(rest.substr(0, rest.size() - 1));
    ++depth;
  }
  if (!rest.empty() && rest.back() == ',') rest = strip_blanks(rest.substr(0, rest.size() - 1));
  v.kind = ValueKind::Text;
  v.text = rest;
  p_ = rest.data() + rest.size();
}

// ---- the shortcut for the items the writers repeat most ------------------------

namespace {

constexpr std::size_t SHORT_MEMBERS = 12;

// A place in the text that the shortcut moves on its own: the reader's place
// changes only once the whole item has been read.
struct ShortScan {
  const char* p;
  const char* end;
  std::uint32_t line;
  const char* line_start;

  std::uint32_t column() const { return static_cast<std::uint32_t>(p - line_start) + 1; }
  // Spaces and line ends, as the reader skips them; false at the end of the text
  // and at any other blank (left to the general reading).
  bool space(bool& crossed) {
    crossed = false;
    for (; p < end; ++p) {
      const char c = *p;
      if (c == ' ') continue;
      if (c != '\n') return !is_blank(c);
      ++line;
      line_start = p + 1;
      crossed = true;
    }
    return false;
  }
  // After a value: a comma (not followed by another), the ")" of its container,
  // or (when `line_ends` is true) a line end; p at what follows.
  bool after_value(bool line_ends) {
    bool crossed = false;
    if (!space(crossed)) return false;
    if (*p == ',') {
      ++p;
      return space(crossed) && *p != ',';
    }
    return *p == ')' || (crossed && line_ends);
  }
  // A member "name: number [unit]" and what follows it, as the general reading
  // takes it; false for anything else.
  bool member(Value& m) {
    if (p == line_start) return false;  // where an object header may begin
    m.kind = ValueKind::Number;
    m.line = line;
    m.column = column();
    const char* const name = p;
    while (p < end && !ends_word(*p)) ++p;
    if (p == name) return false;
    m.name = std::string_view(name, static_cast<std::size_t>(p - name));
    while (p < end && *p == ' ') ++p;
    if (p >= end || *p != ':') return false;
    ++p;
    while (p < end && *p == ' ') ++p;
    const std::size_t n = f32::read_common_form(std::string_view(p, static_cast<std::size_t>(end - p)), m.number);
    if (n == 0 || static_cast<std::size_t>(end - p) <= n) return false;
    const char after = p[n];
    if (after != ' ' && after != ',' && after != ')') return false;
    m.text = std::string_view(p, n);
    p += n;
    return unit(m) && after_value(true);
  }
  // The unit after a number: a word that begins with a letter, unless it names
  // the next member.
  bool unit(Value& m) {
    const char* q = p;
    while (q < end && *q == ' ') ++q;
    if (q >= end || is_blank(*q)) return false;
    if (!((*q >= 'a' && *q <= 'z') || (*q >= 'A' && *q <= 'Z'))) return true;
    const char* const unit_at = q;
    while (q < end && !ends_word(*q)) ++q;
    const char* const after = q;
    while (q < end && *q == ' ') ++q;
    if (q >= end || is_blank(*q) || *q == ':') return false;
    m.unit = std::string_view(unit_at, static_cast<std::size_t>(after - unit_at));
    p = after;
    return true;
  }
  // "ref(name)" with a name of one word.
  bool ref(std::string_view& name) {
    const char* const start = p + 4;
    const char* q = start;
    while (q < end && !ends_word(*q)) ++q;
    if (q == start || q >= end || *q != ')') return false;
    name = std::string_view(start, static_cast<std::size_t>(q - start));
    p = q + 1;
    return true;
  }
};

bool starts_with(const char* p, const char* end, std::string_view word) {
  return static_cast<std::size_t>(end - p) > word.size() && std::memcmp(p, word.data(), word.size()) == 0;
}

}  // namespace

// An item of a sequence in a form the writers repeat most: a struct of members
// "name: number [unit]" (those that one line holds, or two broken after a
// comma) or a ref(name), with the comma after it.  Read as the general reading
// reads it, or not at all (false, nothing changed): anything it does not know,
// the end of the text or of the lines read, a place where the general reading
// would read on in the text or look past the lines read.
bool TorReader::read_common_items(Open& sequence) {
  if (!read_common_item(sequence)) return false;
  // The items after it on the same line (or after it, not first on their line)
  // as the general reading would come to them: no text read on before them.
  while (p_ != line_start_ && (*p_ == 's' || *p_ == 'r') && read_common_item(sequence)) {
  }
  return true;
}

bool TorReader::read_common_item(Open& sequence) {
  if (looked_past()) return false;
  ShortScan s{p_, end_, line_, line_start_};
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  {
    Value& item = nodes_.emplace_back();
    item.line = line_;
    item.column = column(p_);
    if (starts_with(p_, end_, "ref(")) {
      item.kind = ValueKind::Ref;
      if (!s.ref(item.text) || !s.after_value(true)) return drop_from(index);
    } else if (!starts_with(p_, end_, "struct(")) {
      return drop_from(index);
    }
  }
  if (nodes_[index].kind != ValueKind::Ref) {
    nodes_[index].kind = ValueKind::Struct;
    s.p += 7;
    bool crossed = false;
    if (!s.space(crossed) || *s.p == ')') return drop_from(index);
    std::uint32_t count = 0;
    while (*s.p != ')') {
      if (count == SHORT_MEMBERS || !s.member(nodes_.emplace_back())) return drop_from(index);
      if (count > 0) nodes_[index + count].next = index + count + 1;
      ++count;
    }
    ++s.p;
    if (!s.after_value(true)) return drop_from(index);
    nodes_[index].first = index + 1;
    nodes_[index].count = count;
  }
  // The general reading reads on in the text only at a value or ")" beyond this.
  if (static_cast<std::size_t>(s.p - begin_) > refill_from_) return drop_from(index);
  link(sequence, index);
  p_ = s.p;
  line_ = s.line;
  line_start_ = s.line_start;
  if (sequence.streamed) hand_over(sequence, index);
  return true;
}

bool TorReader::drop_from(std::uint32_t index) {
  nodes_.resize(index);
  return false;
}

}  // namespace model
