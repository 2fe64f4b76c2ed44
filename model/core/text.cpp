/*
 * Formats values and names for messages, measures UTF-8 sequences, finds the name closest to a
 * mistyped word and encodes bytes as base64. Long base64 input is cut into steps of whole
 * three-byte groups, encoded one after another or as tasks on threads, with a spill after each
 * step.
 */
#include "text.h"

#include "tasks.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace model {

std::string num(double value, int digits) {
  // The zero test also catches -0.0, which %g would print as "-0".
  if (value == 0.0 || !std::isfinite(value)) return std::isnan(value) ? "nan" : value == 0.0 ? "0" : value > 0 ? "inf" : "-inf";
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

std::string point_text(V3 p, int digits) {
  std::string s = "(";
  s += num(p.x, digits);
  s += ", ";
  s += num(p.y, digits);
  s += ", ";
  s += num(p.z, digits);
  s += ")";
  return s;
}

namespace {

// The edits from a to b: a letter changed, added, dropped, or two neighbours swapped.
std::size_t edits(std::string_view a, std::string_view b) {
  // d[i][j] holds the edits that turn the first i letters of a into the first j letters of b.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      // Two swapped neighbours cost one edit: for "ndoe" and "node", d[3][3] becomes d[1][1] + 1 =
      // 1, where two changed letters would give 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string_view closest_name(std::string_view word, const std::vector<std::string_view>& names) {
  if (word.size() > 64) return {};
  // One edit for words of up to 11 letters, two for 12 to 17, three from 18 on.
  const std::size_t near_enough = std::clamp<std::size_t>(word.size() / 6, 1, 3);
  std::string_view best;
  std::size_t best_edits = near_enough + 1;
  for (std::string_view name : names) {
    const std::size_t e = edits(word, name);
    if (e < best_edits) {
      best = name;
      best_edits = e;
    }
  }
  return best;
}

std::string quoted(std::string_view name) {
  std::string q = "'";
  // Without the cast, the bytes of UTF-8 letters would be negative where char is signed, and would
  // turn into '?'.
  for (char c : name) q += static_cast<unsigned char>(c) < 32 ? '?' : c;
  return q + "'";
}

std::size_t utf8_sequence_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  if (c < 0x80) return 1;
  const std::size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || s.size() < n) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(s[k]) & 0xC0) != 0x80) return 0;
  const auto c1 = static_cast<unsigned char>(s[1]);
  // The second byte shows the remaining bad cases: overlong forms after 0xE0 and 0xF0, surrogates
  // after 0xED, values above U+10FFFF after 0xF4.
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90))
    return 0;
  return n;
}

namespace {

constexpr char BASE64_DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The two digits of every 12 bits, so that three bytes take two lookups.
struct DigitPairs {
  char pair[4096][2];
  DigitPairs() {
    for (int v = 0; v < 4096; ++v) {
      pair[v][0] = BASE64_DIGITS[v >> 6];
      pair[v][1] = BASE64_DIGITS[v & 63];
    }
  }
};

}  // namespace

void append_base64(std::string& out, const unsigned char* bytes, std::size_t size) {
  // Built by the first call. The language lets one thread initialize it while others wait, which
  // the tasks of base64_at_once need.
  static const DigitPairs pairs;
  const std::size_t at = out.size();
  out.resize(at + (size + 2) / 3 * 4);
  char* to = out.data() + at;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3, to += 4) {
    const std::uint32_t v =
        (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | std::uint32_t{bytes[i + 2]};
    // For "Man", v is 0x4D616E: its upper 12 bits give "TW" and its lower 12 bits "Fu".
    std::memcpy(to, pairs.pair[v >> 12], 2);
    std::memcpy(to + 2, pairs.pair[v & 4095], 2);
  }
  if (i < size) {
    const bool two = i + 1 < size;
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (two ? std::uint32_t{bytes[i + 1]} << 8 : 0u);
    to[0] = BASE64_DIGITS[v >> 18];
    to[1] = BASE64_DIGITS[(v >> 12) & 63];
    to[2] = two ? BASE64_DIGITS[(v >> 6) & 63] : '=';
    to[3] = '=';
  }
}

// Whole groups of three bytes encode the same in any number of calls: a step
// of bytes gives half a piece of digits.
constexpr std::size_t BASE64_STEP = TextSink::PIECE / 8 * 3;

void TextSink::base64(const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t STEP = BASE64_STEP;
  if (size >= at_once_from_) return base64_at_once(bytes, size);
  // The strict comparison leaves 1 to STEP bytes of a nonempty input for the last call, the one
  // place where padding can arise.
  while (size > STEP) {
    append_base64(text_, bytes, STEP);
    bytes += STEP;
    size -= STEP;
    spill();
  }
  append_base64(text_, bytes, size);
  spill();
}

// The steps that base64 takes one after another, a batch of them encoded at
// once, each into a text of its own, then taken into the text in their order.
void TextSink::base64_at_once(const unsigned char* bytes, std::size_t size) {
  constexpr std::size_t STEP = BASE64_STEP, BATCH = 8;
  std::vector<std::string> digits(BATCH);
  std::vector<std::function<void()>> tasks;
  while (size > STEP) {
    // Counts the whole steps that leave at least one byte over, as the loop in base64 does: 3 *
    // STEP bytes give 2.
    const std::size_t steps = std::min(BATCH, (size - 1) / STEP);
    tasks.clear();
    for (std::size_t k = 0; k < steps; ++k)
      tasks.emplace_back([&digits, k, from = bytes + k * STEP] {
        digits[k].clear();
        append_base64(digits[k], from, STEP);
      });
    // Returns once the tasks have ended, so the texts they filled can be read without a lock.
    run_tasks(tasks, true);
    // Spilling after each step, not once after the batch, ends the pieces where base64 ends them.
    for (std::size_t k = 0; k < steps; ++k) {
      text_ += digits[k];
      spill();
    }
    bytes += steps * STEP;
    size -= steps * STEP;
  }
  append_base64(text_, bytes, size);
  spill();
}

std::string collected(const std::function<bool(const TextSink::Put&)>& write) {
  std::string text;
  write([&text](std::string_view piece) {
    text += piece;
    return true;
  });
  return text;
}

}  // namespace model
