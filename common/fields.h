// Text-field renderers: every output line is built from literal text and the
// fields Iw, Fw.d, Ew.d, Aw and nX.  A value that does not fit its field is
// written as w asterisks; positive values carry no sign; zero (also a negative
// zero) is written without a minus sign; reals are rounded to the nearest decimal
// of their stored 32-bit value (a half to the even digit).  A real field with a
// negative d, or a d above 80, is written as w asterisks.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fld {

// Appends one field to out.
void I(std::string& out, int w, long long value);
void F(std::string& out, int w, int d, float value);
void E(std::string& out, int w, int d, float value);
// Aw: the first w characters of a longer value; a shorter one preceded by blanks.
void A(std::string& out, int w, std::string_view value);
// nX: n blanks.
void X(std::string& out, int n);

}  // namespace fld

// One output line being assembled from literal text and fields; nl() starts a new
// line within it.  The finished text goes to a channel with write_line, or with
// write_open for a line left open (a prompt).
class Line {
 public:
  Line() = default;
  explicit Line(std::string_view literal) : text_(literal) {}

  Line& t(std::string_view literal) { text_ += literal; return *this; }
  Line& I(int w, long long v) { fld::I(text_, w, v); return *this; }
  Line& F(int w, int d, float v) { fld::F(text_, w, d, v); return *this; }
  Line& E(int w, int d, float v) { fld::E(text_, w, d, v); return *this; }
  Line& A(int w, std::string_view v) { fld::A(text_, w, v); return *this; }
  Line& X(int n) { fld::X(text_, n); return *this; }
  Line& nl() { text_ += '\n'; return *this; }
  // Empties the line and keeps its storage, for a line built again and again.
  Line& clear() { text_.clear(); return *this; }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  std::string text_;
};

// A line of fixed layout that a writer writes again and again with new values (a
// record per element, node or feed): its literal text, blanks and text fields are
// laid out once, in the words of Line, and each fill writes only its value fields
// anew, in place.  Literal text is most of such a line, so laying it out once
// makes a long run of records much cheaper than building each one.
class FixedLine {
 public:
  FixedLine& t(std::string_view literal) { text_ += literal; return *this; }
  FixedLine& A(int w, std::string_view v) { fld::A(text_, w, v); return *this; }
  FixedLine& X(int n) { fld::X(text_, n); return *this; }
  FixedLine& nl() { text_ += '\n'; return *this; }
  // The value fields, filled in the order they stand on the line.
  FixedLine& I(int w) { return field(Kind::I, w, 0); }
  FixedLine& F(int w, int d) { return field(Kind::F, w, d); }
  FixedLine& E(int w, int d) { return field(Kind::E, w, d); }

  // Writes one value into every value field, the first value into the first field:
  // an int for an I field, a float for an F or E field (a double does not compile).
  // Returns the line, valid until the next fill.
  template <typename... Values>
  std::string_view fill(Values... values) {
    if (sizeof...(values) != fields_.size()) std::abort();
    put_all(0, values...);
    return text_;
  }

  // A block of lines of one layout: fills the fields from field `first` on, as many
  // as there are values, and leaves the others as they are.
  template <typename... Values>
  void fill_from(std::size_t first, Values... values) {
    if (first + sizeof...(values) > fields_.size()) std::abort();
    put_all(first, values...);
  }
  // The whole text as the fills left it.
  std::string_view text() const { return text_; }

 private:
  enum class Kind { I, F, E };
  struct Field;
  // Writes a real value into field f of the text.  Each field has its renderer
  // chosen once, when it is laid out: a straight one made for its width and
  // decimals where there is one, so that a fill goes to it directly.  That of an
  // I field stops the program: a real value does not belong there.
  using PutReal = void (*)(char* text, const Field& f, float value);
  struct Field {
    std::size_t at;
    int w;
    int d;
    PutReal real;
  };
  struct Renderers;
  FixedLine& field(Kind kind, int w, int d);
  static void put(char* text, const Field& f, int value);
  static void put(char* text, const Field& f, float value) { f.real(text, f, value); }
  // The values into the fields from `first` on, the text and the fields found once.
  template <typename... Values>
  void put_all(std::size_t first, Values... values) {
    char* text = text_.data();
    const Field* f = fields_.data() + first;
    (put(text, *f++, values), ...);
  }

  std::string text_;
  std::vector<Field> fields_;
};
