// Numbers and names in the messages and summaries of the model.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "geom.h"

namespace model {

// A value with up to `digits` significant digits ("0.00475", "1.5e-07"); a zero of
// either sign is "0".
std::string num(double value, int digits = 6);
// "(x, y, z)" with num.
std::string point_text(V3 p, int digits = 6);
// 'name' (a name without characters is shown as '').
std::string quoted(std::string_view name);

// The length of the well-formed UTF-8 sequence that `s` starts with: 1 for an
// ASCII byte, 2 to 4 for a lead byte and its continuation bytes (no overlong form,
// no surrogate, nothing above U+10FFFF); 0 when it starts with none.
std::size_t utf8_sequence_length(std::string_view s);

// Appends the base64 digits of `size` bytes (with "=" padding).
void append_base64(std::string& out, const unsigned char* bytes, std::size_t size);

// A text handed on in pieces as it is made, so that a large view never stands
// whole in memory: its writer appends to text() and calls spill() between its
// steps, and each piece goes to `put` once the text holds PIECE bytes.  After a
// put fails nothing more is put; finish says whether everything was.
class TextSink {
 public:
  static constexpr std::size_t PIECE = std::size_t{1} << 20;
  using Put = std::function<bool(std::string_view)>;
  // Base64 of this many bytes or more is encoded on several threads at once.
  static constexpr std::size_t BASE64_AT_ONCE_FROM = std::size_t{1} << 20;
  explicit TextSink(Put put, std::size_t base64_at_once_from = BASE64_AT_ONCE_FROM)
      : put_(std::move(put)), at_once_from_(base64_at_once_from) {
    text_.reserve(2 * PIECE);
  }
  std::string& text() { return text_; }
  void spill() {
    if (text_.size() >= PIECE) hand_on();
  }
  // The base64 digits of `size` bytes, as append_base64 gives them, put in pieces
  // (the same pieces whether they are encoded on one thread or on several).
  void base64(const unsigned char* bytes, std::size_t size);
  // Puts what is left; false when any put failed.
  bool finish() {
    hand_on();
    return ok_;
  }

 private:
  void hand_on() {
    if (ok_ && !text_.empty()) ok_ = put_(text_);
    text_.clear();
  }
  void base64_at_once(const unsigned char* bytes, std::size_t size);
  Put put_;
  std::size_t at_once_from_;
  std::string text_;
  bool ok_ = true;
};

// The whole text of a writer that hands it to the put it is given in pieces.
std::string collected(const std::function<bool(const TextSink::Put&)>& write);

// The name of `names` nearest to `word` by the letters to change, add, drop or
// swap with their neighbour, if it is near enough to be a slip (one such edit in
// a short word, up to three in a long one); empty when none is.
std::string_view closest_name(std::string_view word, const std::vector<std::string_view>& names);

}  // namespace model
