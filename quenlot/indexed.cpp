#include "indexed.h"

#include <cstdlib>
#include <cstring>

#include "fields.h"

namespace {

// Two indexes of up to nine digits that differ in every digit; the first gives each
// place's digit number as its digit minus '1'.
constexpr std::string_view PROBES[2] = {"123456789", "234567890"};
static_assert(MAX_INDEX_DIGITS <= PROBES[0].size(), "the probes cover every index digit count");

// Puts an index of N digits at every place where one stands whole: a copy of a
// known length.
template <std::size_t N>
void put_whole(char* text, const std::vector<std::size_t>& at, const char* idx) {
  for (std::size_t p : at) std::memcpy(text + p, idx, N);
}

using PutWhole = void (*)(char*, const std::vector<std::size_t>&, const char*);

template <std::size_t... N>
constexpr std::array<PutWhole, sizeof...(N)> put_whole_table(std::index_sequence<N...>) {
  return {&put_whole<N + 1>...};
}

// put_whole for every digit count, by the count less one.
constexpr auto PUT_WHOLE = put_whole_table(std::make_index_sequence<MAX_INDEX_DIGITS>{});

}  // namespace

std::string index_text(int index) {
  std::string out;
  fld::I(out, static_cast<int>(index_digits(index)), index);
  return out;
}

std::string_view IndexedText::probe(int which, std::size_t digits) {
  return PROBES[which].substr(0, digits);
}

void IndexedText::find_index(const std::string& other, std::size_t digits) {
  // Made for two indexes of one digit count, the block has one length.
  if (other.size() != text_.size() || digits < 1 || digits > MAX_INDEX_DIGITS) std::abort();
  digits_ = digits;
  whole_at_.clear();
  digit_at_.clear();
  const std::string_view first = probe(0, digits), second = probe(1, digits);
  for (std::size_t p = 0; p < text_.size(); ++p) {
    if (text_[p] == other[p]) continue;
    if (text_.compare(p, digits, first) == 0 && other.compare(p, digits, second) == 0) {
      whole_at_.push_back(p);
      p += digits - 1;
    } else {
      digit_at_.emplace_back(p, static_cast<std::size_t>(text_[p] - '1'));
    }
  }
  if (!text_.empty()) text_.pop_back();  // the line end that write_line adds
}

std::string_view IndexedText::fill(std::string_view idx) {
  if (idx.size() != digits_) std::abort();
  PUT_WHOLE[digits_ - 1](text_.data(), whole_at_, idx.data());
  for (const auto& [place, digit] : digit_at_) text_[place] = idx[digit];
  return text_;
}
