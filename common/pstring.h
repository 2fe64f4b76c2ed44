// The pending-line builder of the TOR writers.  Pieces are appended without their
// trailing blanks at the caller's position; the line is written once it passes 60
// characters, or on demand with position 80.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The position that asks PSTRING for the pending line at once instead of a piece.
inline constexpr int PSTRING_WRITE_NOW = 80;
// The most characters of a piece, and of an output line.
inline constexpr std::size_t PSTRING_WIDTH = 80;
// A line is written once its position passes this.
inline constexpr int PSTRING_FULL = 60;

// position PSTRING_WRITE_NOW (80): write the pending line (as many characters as the most recent
// append left pending; 0 gives an empty line) and set position to 0; the text is
// not used.  Otherwise append the trimmed text (at most its first 80 characters)
// at position + 1, add its length to position, and write the line (position
// characters, 80 per output line) when position then exceeds 60, setting it to 0.
// The pending count becomes the position.
void PSTRING(int& position, std::string_view text, int channel);
// The same, with the lines (each ended by "\n") appended to `out` instead.
void PSTRING(int& position, std::string_view text, std::string& out);

// Writes the pending line on demand: PSTRING with position PSTRING_WRITE_NOW
// (position becomes 0).
void write_pending_line(int& position, int channel);
void write_pending_line(int& position, std::string& out);
