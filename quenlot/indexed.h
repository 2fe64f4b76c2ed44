// What quenlot writes for every element -- its cluster, its coordinate system, its
// copies of the scatterer objects -- has one layout for all element indexes of one
// digit count: the lines break where the lengths of their pieces make them break,
// and those lengths change only with the number of digits.  So each is laid out
// once per digit count, and every element only puts its own digits or values in.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Element names carry at most four digits.
inline constexpr int MAX_ELEMENTS = 9999;

// The digits of an index of 1 or more as it appears in names.
constexpr std::size_t index_digits(int index) {
  std::size_t digits = 1;
  for (int rest = index; rest >= 10; rest /= 10) ++digits;
  return digits;
}

// The most digits an element index has.
inline constexpr std::size_t MAX_INDEX_DIGITS = index_digits(MAX_ELEMENTS);

// The index as it appears in names: as many digits as it has.
std::string index_text(int index);

// One layout per count of index digits (1 to MAX_INDEX_DIGITS), each made when it
// is first asked for and kept until cleared.
template <typename Layout>
class IndexLayouts {
 public:
  // The layout for indexes of `digits` digits; made by make(layout, digits) when
  // there is none yet.  A digit count outside the limit is a fault of the program.
  template <typename Make>
  Layout& get(std::size_t digits, Make&& make) {
    std::optional<Layout>& slot = layouts_.at(digits - 1);
    if (!slot) std::forward<Make>(make)(slot.emplace(), digits);
    return *slot;
  }
  void clear() {
    for (auto& slot : layouts_) slot.reset();
  }

 private:
  std::array<std::optional<Layout>, MAX_INDEX_DIGITS> layouts_;
};

// A block of lines whose only part that changes from element to element is the
// index: laid out for indexes of one digit count, it knows every place where the
// index's digits stand (whole, or digit by digit where a line end splits them).
class IndexedText {
 public:
  // Lays the block out for indexes of `digits` digits: make(out, idx) appends the
  // block's lines for the index text idx to out, each ended by a line end.  The
  // block is made twice, with two indexes whose digits all differ; the places where
  // the two differ are the index's.
  template <typename Make>
  void lay_out(std::size_t digits, Make&& make) {
    std::string other;
    text_.clear();
    make(text_, probe(0, digits));
    make(other, probe(1, digits));
    find_index(other, digits);
  }
  // The block for the index text idx (of the digit count laid out), without the
  // last line end (the one write_line adds); valid until the next fill.
  std::string_view fill(std::string_view idx);

 private:
  static std::string_view probe(int which, std::size_t digits);
  void find_index(const std::string& other, std::size_t digits);

  std::string text_;
  std::size_t digits_ = 0;
  std::vector<std::size_t> whole_at_;                          // where the index stands whole
  std::vector<std::pair<std::size_t, std::size_t>> digit_at_;  // place, digit of the split ones
};
