// Reader of TOR object text: objects "name type ( members )" whose member values
// are numbers with an optional unit, strings, words, ref(name), struct(...) and
// sequence(...), nested to any depth.
//
// It accepts every form the generators write: a comma after the last member or
// item, members separated by a line end alone or (as in a cut's range struct) by
// nothing but blanks, an empty sequence(), a value on the line after its member
// name, a header or a ref(...) whose text a writer broke over two lines, and a
// name or word cut at column 80 or 120 and continued on the next line.  At the
// member level of an object a value that is no number, string, ref, struct or
// sequence is the rest of its line (a file name may hold blanks), without a
// comma that ends it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "f32.h"

namespace model {

enum class ValueKind : std::uint8_t {
  Empty,     // nothing after the colon
  Number,    // text is the number's text, unit its unit (empty when none)
  Word,      // one bare word inside a struct or sequence
  Text,      // the rest of a member line
  String,    // "..." without the quotes
  Ref,       // ref(name): text is the name
  Struct,    // children are members (with names)
  Sequence,  // children are items (without names)
};

inline constexpr std::uint32_t NONE = 0xFFFFFFFFu;

struct Value {
  ValueKind kind = ValueKind::Empty;
  std::uint32_t line = 0;    // where the value (for a member: its name) starts, from 1
  std::uint32_t column = 0;  // from 1, in bytes
  std::string_view name;     // member name; empty for a sequence item
  std::string_view text;
  std::string_view unit;
  float number = 0.0f;
  std::uint32_t first = NONE;  // first child of a struct or sequence
  std::uint32_t count = 0;     // number of children
  std::uint32_t next = NONE;   // next child of the same parent
};

// The children of a struct or sequence value, in order.
class Children {
 public:
  class iterator {
   public:
    iterator(const std::vector<Value>* nodes, std::uint32_t i) : nodes_(nodes), i_(i) {}
    const Value& operator*() const { return (*nodes_)[i_]; }
    const Value* operator->() const { return &(*nodes_)[i_]; }
    iterator& operator++() {
      i_ = (*nodes_)[i_].next;
      return *this;
    }
    bool operator!=(const iterator& o) const { return i_ != o.i_; }
    bool operator==(const iterator& o) const { return i_ == o.i_; }

   private:
    const std::vector<Value>* nodes_;
    std::uint32_t i_;
  };
  Children(const std::vector<Value>* nodes, const Value& parent)
      : nodes_(nodes), first_(parent.kind == ValueKind::Struct || parent.kind == ValueKind::Sequence ? parent.first : NONE) {}
  iterator begin() const { return {nodes_, first_}; }
  iterator end() const { return {nodes_, NONE}; }

 private:
  const std::vector<Value>* nodes_;
  std::uint32_t first_;
};

// One object as read, valid during the callback that receives it.
struct TorObject {
  std::string_view name;  // without surrounding blanks; may be empty
  std::string_view type;  // the last word of the header
  std::uint32_t header_line = 0;  // first line of the header
  std::uint32_t open_line = 0;    // line of its "("
  std::uint32_t close_line = 0;   // line of its ")"
  std::uint32_t name_column = 0;
  std::uint64_t begin = 0;  // byte offset of the header line's start
  std::uint64_t end = 0;    // byte offset after the ")" line's line end
  Value root;             // a struct: the members
  const std::vector<Value>* nodes = nullptr;

  Children children(const Value& parent) const { return Children(nodes, parent); }
  Children members() const { return Children(nodes, root); }
  // The member of a struct value (or of the object) with that name, or null.
  const Value* field(const Value& parent, std::string_view member_name) const;
  const Value* member(std::string_view member_name) const { return field(root, member_name); }
};

struct SyntaxError {
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  std::string message;
};

// Takes one item of a sequence that is a member of the object (the object's
// name, type and lines are known, its members not yet all read).
using ItemHandler = std::function<void(const TorObject& object, const Value& sequence, const Value& item)>;

// Takes a syntax error of an object; the reader then goes on at the next object.
using ErrorHandler = std::function<void(const SyntaxError& error)>;

// Where a reader takes a long text from, block by block: fills `to` with up to
// `size` bytes of the text from byte `at` and gives the count, 0 at the end of
// the text, -1 when the text cannot be read further (the reader then ends as at
// the end).
using BlockSource = std::function<long(char* to, std::size_t size, std::uint64_t at)>;

// A BlockSource of a text in memory (which must outlive it) that gives at most
// `most` bytes a read, as a pipe may.
inline BlockSource blocks_of(std::string_view text, std::size_t most) {
  return [text, most](char* to, std::size_t size, std::uint64_t at) {
    if (at >= text.size()) return 0L;
    const std::size_t n = std::min({size, most, text.size() - static_cast<std::size_t>(at)});
    std::memcpy(to, text.data() + static_cast<std::size_t>(at), n);
    return static_cast<long>(n);
  };
}

// How a text from a BlockSource is held: in a buffer of `block` bytes to begin
// with, read again before fewer than `margin` bytes of whole lines lie ahead of
// the reader (a buffer grows only for a line longer than that).  An object in
// which the reader looked past those lines (a value, or the blank space and line
// breaks within one, longer than the margin) is read again from its start with
// a margin four times as large: the text reads as it would held whole.
struct BlockLimits {
  std::size_t margin = std::size_t{256} << 10;
  std::size_t block = std::size_t{1} << 20;
};

// A line whose start is known: lines after it are found from there.
struct LineMark {
  std::uint32_t line = 1;
  std::uint64_t offset = 0;
};

// Reads the objects of a TOR text one after another and hands each to on_object.
// Returns false at a syntax error (error is the first one).  Without on_error it
// stops there, the objects before it handed over; with it, each error goes to
// on_error (after the items of the object that failed, which is not handed
// over) and the reader goes on at the next line that begins an object.  With on_item, the items of every sequence that
// is a member of an object go to on_item as they are read and are not kept: such
// a sequence has its count but no children when on_object gets the object (a
// long sequence never needs to be held whole).
class TorReader {
 public:
  bool read(std::string_view text, const std::function<void(const TorObject&)>& on_object,
            SyntaxError& error, const ItemHandler& on_item = nullptr, const ErrorHandler& on_error = nullptr);
  // The same, for a text taken block by block and not held whole: the objects'
  // texts and lines are their places in the whole text.  `marks` gets a known
  // line start for every block read.  Before an object is read again from its
  // start (see BlockLimits), `on_again` is called: what its items gave goes.
  bool read(const BlockSource& source, const std::function<void(const TorObject&)>& on_object,
            SyntaxError& error, const ItemHandler& on_item, const ErrorHandler& on_error,
            const std::function<void()>& on_again, BlockLimits limits = {}, std::vector<LineMark>* marks = nullptr);
  // Whether the items of sequences in the forms the writers repeat most (a
  // struct of numbers with their units, a ref) are read by a shortcut that hands
  // over exactly what the general reading gives; off, every item takes the
  // general reading (for tests that compare the two).
  void use_shortcut(bool on) { shortcut_ = on; }
  // Where the next read from a BlockSource begins (that read only): a line
  // start of the whole text and its line, for a piece of a text read on its
  // own (the source gives the text from there on, and ends where the piece does).
  void start_at(std::uint64_t offset, std::uint32_t line) {
    start_offset_ = offset;
    start_line_ = line;
  }
  // The line the reader stopped on.
  std::uint32_t line_reached() const { return line_; }

 private:
  struct Open {  // a struct or sequence (or the object) whose children are being read
    ValueKind kind = ValueKind::Struct;
    bool object = false;
    std::uint32_t index = NONE;  // its node
    std::uint32_t first = NONE, last = NONE, count = 0;
    std::uint32_t line = 0;  // where its "(" stands
    std::uint32_t column = 0;
    bool streamed = false;  // its items go to on_item
  };
  bool read_objects(const std::function<void(const TorObject&)>& on_object, SyntaxError& error,
                    const ErrorHandler& on_error);
  // The object: its header, then its values and containers.
  bool read_object(TorObject& object);
  bool read_header(TorObject& object);
  // The reader's inner steps, each kept in the loop that calls it (a call per
  // value would cost a large file a tenth of its reading time).
#if defined(__GNUC__)
#define TMOM_READER_STEP [[gnu::always_inline]] inline
#else
#define TMOM_READER_STEP inline
#endif
  // Containers (the object, structs, sequences).
  bool fail_unclosed(const Open& open);
  TMOM_READER_STEP bool close_container(bool& object_done);
  bool close_object(const Open& done);
  TMOM_READER_STEP void hand_over(const Open& sequence, std::uint32_t item);
  TMOM_READER_STEP std::uint32_t append(Open& container, const Value& v);
  TMOM_READER_STEP void link(Open& container, std::uint32_t index);  // a node added to its container
  TMOM_READER_STEP void add_scalar(Open& container, const Value& v);
  TMOM_READER_STEP bool after_value(const Open& top, std::string_view name);
  // Values.
  enum class MemberStep { Fail, Done, Value };
  TMOM_READER_STEP bool read_value();
  bool read_common_items(Open& sequence);  // one or more items by the shortcut
  bool read_common_item(Open& sequence);
  bool drop_from(std::uint32_t index);  // the nodes from index on go; false
  TMOM_READER_STEP MemberStep read_member_name(Open& top, Value& v);
  TMOM_READER_STEP bool read_word_value(Value& v);
  bool open_keyword(std::string_view word, Value& v);
  TMOM_READER_STEP void read_unit(Value& v);
  void read_rest_of_line(Value& v);
  bool fail(const char* at, std::string message);
  // A text from a BlockSource: more of it before fewer than the margin of
  // whole lines lie ahead (keeping the line the reader is on), the views into
  // the buffer that the object being read holds first put into joined_.
  TMOM_READER_STEP void ensure_ahead() {
    if (static_cast<std::size_t>(p_ - begin_) > refill_from_) refill(true);
  }
  void refill(bool at_line_start);
  void keep_views();
  // Whether the reader looked past the whole lines read (a text from a source
  // not yet read to its end): what it read since it began the object may differ
  // from the text held whole.
  bool looked_past() const { return !at_end_ && std::max(reach_, p_) >= whole_lines_; }
  void look(const char* at) const { reach_ = std::max(reach_, at); }
  // The object that begins at these places read again with a wider margin.
  void read_again(std::uint64_t line_start, std::uint64_t at, std::uint32_t line);
  std::uint64_t offset(const char* at) const { return base_ + static_cast<std::uint64_t>(at - begin_); }
  bool skip_space_ahead(bool& crossed_line);  // skip_space, reading on through more of the text
  void skip_to_line_end();
  // After an error.
  bool resume_after_error(std::uint64_t object_line_start, std::uint32_t object_line);
  bool starts_object(const char* at) const;
  bool fail_before_header(const char* at);
  // Scanning helpers.
  void skip_blanks();                  // blanks and tabs on the current line
  TMOM_READER_STEP bool skip_space(bool& crossed_line);  // also line ends; false at the end of the text
  void new_line(const char* newline);   // p_ points at a '\n'
  std::uint32_t column(const char* at) const;
  std::size_t line_length(const char* newline) const;
  bool continues_after_cut(const char* newline) const;
  TMOM_READER_STEP std::string_view scan_word();
  std::string_view join_cut_word(const char* start);
  bool scan_ref_name(const char* open, std::string_view& name);
  std::string_view store(std::string text);
  bool looks_like_member_name(const char* at) const;

  const char* begin_ = nullptr;
  const char* p_ = nullptr;
  const char* end_ = nullptr;
  std::uint32_t line_ = 1;
  const char* line_start_ = nullptr;
  SyntaxError* error_ = nullptr;
  std::vector<Value> nodes_;
  std::vector<Open> stack_;
  std::deque<std::string> joined_;  // names and headers that were put together from pieces
  const ItemHandler* on_item_ = nullptr;
  TorObject* object_ = nullptr;  // the object being read
  // A text from a BlockSource (a text in memory is read whole: at_end_ from the start).
  const BlockSource* source_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t margin_ = 0;
  std::uint64_t base_ = 0;              // the offset of begin_ in the whole text
  const char* whole_lines_ = nullptr;  // after the last line end read
  bool at_end_ = true;                  // nothing more to read
  static constexpr std::size_t NEVER = ~std::size_t{0};
  std::size_t refill_from_ = NEVER;     // read on once p_ - begin_ is past this
  std::vector<LineMark>* marks_ = nullptr;
  std::uint64_t next_at_ = 0;            // the offset of the next byte to read
  mutable const char* reach_ = nullptr;  // the farthest byte looked at since the last refill
  const std::function<void()>* on_again_ = nullptr;
  bool shortcut_ = true;
  std::uint64_t start_offset_ = 0;
  std::uint32_t start_line_ = 1;
};

// Reads a real number (the suite's reader: the nearest 32-bit float of its decimal
// text, "E" or "D" exponent in either case); false when the text is none or lies
// outside the 32-bit range.
inline bool read_real(std::string_view text, float& value) {
  bool out_of_range = false;
  return f32::parse_real(text, value, out_of_range);
}

}  // namespace model
