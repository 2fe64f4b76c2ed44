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
void read_numbers(int channel, std::initializer_list<NumRef> vars);
// The same, and `given` tells which variables took a value from the text: bit k for
// the k-th (at most 32 variables); the others kept what they held.
void read_numbers(int channel, std::initializer_list<NumRef> vars, unsigned& given);

// What was wrong with a value that could not be read: the condition the run would
// stop with, and a phrase that names the value ("'abc' is not a number").
struct ReadFault {
  std::string_view condition;
  std::string what;
};

// An answer read as read_numbers reads it.  Returns the rest of the last line read
// after the characters of the value that filled the last variable, where a further
// number may stand; nothing when a null value, a repeat count or a slash ended the
// read.  The view stays valid until the next read of the channel.
std::string_view read_answer(int channel, std::initializer_list<NumRef> vars);

// As read_answer, but a malformed value or a value out of range returns false
// with its fault instead of stopping (its line is taken whole, and variables before
// it may have taken values).  The end of the data still stops.
bool read_answer_or_fault(int channel, std::initializer_list<NumRef> vars, ReadFault& fault,
                          std::string_view& after_last);

// What a question with these variables wants, in words: "a number", "an integer",
// "2 numbers and an integer".
std::string wanted_values(std::initializer_list<NumRef> vars);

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
