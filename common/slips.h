// Answers that the programs take as they always took them but that are almost
// always a slip which shifts the later answers onto the wrong questions: a yes/no
// answer that is neither, a number after the last value asked for, answer-file
// lines never read, a name longer than its field.  Each is told in one warning
// line on standard error (the files, the console and the exit status stay as
// they are), or, with --strict, ends the run as a stop.  At the keyboard the
// dialogue asks again instead (dialogue.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The program that writes the warnings, and whether they are stops (--strict).
void set_slip_rule(std::string_view program, bool strict);

// Tells a slip of the answer on `line` of the channel: one line
// "<program>: warning: <message>, unit <n>, file <name>, line <k>" with the
// question part of a failed read; under --strict the stop with the same text.
void tell_slip(std::string_view message, int channel, std::uint64_t line, std::string_view question = {});
// The same with the place (", unit <n>, file <name>, line <k>") given.
void tell_slip_at(std::string_view message, std::string_view place);

// The texts of the four slips.
std::string neither_yes_nor_no(std::string_view field);
std::string number_after_last(std::string_view further, std::size_t values);
std::string lines_not_read(std::uint64_t lines);
std::string name_cut(std::size_t width, std::string_view kept);

// The further number on a numeric answer's line: `rest` is the line after the
// characters of the value that filled the last variable.  Blanks and tabs, one
// comma, blanks and tabs are skipped; the characters up to the next blank, tab,
// comma, slash or the line end are returned when they form an integer or a real
// constant (with an optional sign), else nothing (a remark, or nothing at all).
std::string_view further_number(std::string_view rest);

// Whether a name line holds characters other than blanks and tabs beyond its field.
bool beyond_field(std::string_view line, std::size_t width);
