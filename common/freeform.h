// Free-form numeric reading of answers and records, and the free list form in
// which echoes and console trace lines are written.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// A variable that a free-form read fills: a 32-bit integer or a 32-bit real.
class NumRef {
 public:
  NumRef(int& v) : int_(&v) {}
  NumRef(float& v) : real_(&v) {}
  bool is_int() const { return int_ != nullptr; }
  int* int_ptr() const { return int_; }
  float* real_ptr() const { return real_; }

 private:
  int* int_ = nullptr;
  float* real_ = nullptr;
};

// Reads values into the variables from the next line of the channel on: values
// separated by blanks, tabs, a comma or line ends, continuing on further lines
// until every variable has a value; r*v repeats v, r* and an empty value between
// commas leave a variable as it was, a slash ends the read.  The rest of the last
// line read is skipped.  Malformed values, values out of range and the end of the
// data stop the run with the diagnostic of the channel.
void read_numbers(int unit, std::initializer_list<NumRef> vars);

// The free list form of one question's values: integers in I12, reals in 15
// columns (fixed with 7 significant digits when 0.1 <= |x| < 10000000, else E15.7).
std::string free_list(std::initializer_list<NumRef> vars);

// Builds one console trace line in free list form from text and numbers.
class FreeList {
 public:
  FreeList& text(std::string_view t);
  FreeList& num(int v);
  FreeList& num(float v);
  const std::string& str() const { return line_; }

 private:
  std::string line_;
  bool after_text_ = false;
};

// Renderers of one value in free list form.
void free_list_int(std::string& out, int v);
void free_list_real(std::string& out, float v);
