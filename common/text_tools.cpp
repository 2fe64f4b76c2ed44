/*
 * Trims and quotes text for messages and readers. The trimming functions copy nothing: they return
 * views into the caller's characters, which must outlive the result, while the quoting ones build
 * a new string.
 */
#include "text_tools.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string_view trim_trailing_blanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

std::string_view trim_blanks(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return trim_trailing_blanks(text.substr(start));
}

std::string_view trim_space(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  return trim_trailing_space(text);
}

std::string_view trim_trailing_space(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool holds_text(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t') return true;
  return false;
}

std::string quoted(std::string_view text) { return quoted_cut(text, text.size()); }

std::string quoted_cut(std::string_view text, std::size_t shown) {
  std::string q = "'";
  // The cast keeps bytes from 128 up, as in UTF-8 text, from counting as negative where char is
  // signed and turning into '?'.
  for (char c : text.substr(0, shown)) q += static_cast<unsigned char>(c) < 32 ? '?' : c;
  // With shown = 3, abcdef becomes 'abc...', the dots inside the quotes.
  if (text.size() > shown) q += "...";
  q += '\'';
  return q;
}
