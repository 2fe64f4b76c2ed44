// Text-field renderers: every output line is built from literal text and the
// fields Iw, Fw.d, Ew.d, Aw and nX.  A value that does not fit its field is
// written as w asterisks; positive values carry no sign; zero (also a negative
// zero) is written without a minus sign; reals are rounded to the nearest decimal
// of their stored 32-bit value.
#pragma once

#include <cstdlib>
#include <string>
#include <string_view>

namespace fld {

// Appends one field to out.
void I(std::string& out, int w, long long value);
void F(std::string& out, int w, int d, float value);
void E(std::string& out, int w, int d, float value);
// Writes one field of exactly w characters at p and returns the end of it; a
// line of fixed layout refills its fields in place this way.
char* put_I(char* p, int w, long long value);
char* put_F(char* p, int w, int d, float value);
char* put_E(char* p, int w, int d, float value);
// Aw: the first w characters of a longer value; a shorter one preceded by blanks.
void A(std::string& out, int w, std::string_view value);
// nX (also TRn in the line templates): n blanks.
void X(std::string& out, int n);

// The text without its trailing blanks.
std::string_view trim(std::string_view text);

}  // namespace fld

// One output template being assembled.  "/" of a template is nl(); the finished
// text goes to a channel with write_line (or write_open for a template ending in
// "$").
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
  // Where the next field starts, for refilling it later with F_at or E_at.
  std::size_t mark() const { return text_.size(); }
  // Writes a field anew over the w characters at `at` (a mark of the same layout).
  Line& I_at(std::size_t at, int w, long long v) { fld::put_I(span(at, w), w, v); return *this; }
  Line& F_at(std::size_t at, int w, int d, float v) { fld::put_F(span(at, w), w, d, v); return *this; }
  Line& E_at(std::size_t at, int w, int d, float v) { fld::put_E(span(at, w), w, d, v); return *this; }
  // Empties the line and keeps its storage, for a line built again and again.
  Line& clear() { text_.clear(); return *this; }

  const std::string& str() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  char* span(std::size_t at, int w) {
    // Marks come from the line's own layout; anything else is a fault of the caller.
    if (w < 0 || at + static_cast<std::size_t>(w) > text_.size()) std::abort();
    return text_.data() + at;
  }
  std::string text_;
};
