// Small text helpers with one meaning each, for the messages and readers of every
// program.
#pragma once

#include <string>
#include <string_view>

// Without the trailing blanks (' '): a fixed-width field's text.
std::string_view trim_trailing_blanks(std::string_view text);
// Without the leading and trailing blanks (' ').
std::string_view trim_blanks(std::string_view text);
// Without the leading and trailing white space of a line of a file: blanks, tabs,
// carriage returns, form feeds and vertical tabs.
std::string_view trim_space(std::string_view text);
// Without the trailing white space of a line of a file.
std::string_view trim_trailing_space(std::string_view text);
// Whether a line holds anything but blanks and tabs.
bool holds_text(std::string_view line);

// 'text' for a message, every control character shown as '?'.
std::string quoted(std::string_view text);
// The same for text of any length: at most `shown` characters, then "...".
std::string quoted_cut(std::string_view text, std::size_t shown);
