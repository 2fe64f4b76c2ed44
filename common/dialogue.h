// The question protocol shared by every generator: a prompt left open on its
// console line, the answer read from the current input channel (the console, or
// the answer file in replay mode), and the echo of a replayed answer on the same
// console line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "freeform.h"

// The current input channel: 5 at start, 50 once replay mode is chosen.
int input_unit();
void set_input_unit(int unit);
bool replaying();

// A fixed-width name field read from one line: the first `width` characters of
// the line, padded with blanks.
std::string read_name(int unit, std::size_t width);

// Writes the prompt (line left open).
void prompt(std::string_view text);

// Numeric question: prompt, free-form read from the current input channel, echo in
// free list form when replaying.
void ask_numbers(std::string_view prompt_text, std::initializer_list<NumRef> vars);
// The same without the echo (questions that are never echoed).
void ask_numbers_silent(std::string_view prompt_text, std::initializer_list<NumRef> vars);

// Name question: prompt, one line read into a field of `width` characters, echoed
// with Aw when replaying.  Returns the padded field.
std::string ask_name(std::string_view prompt_text, std::size_t width = 40);
// The same without the echo.
std::string ask_name_silent(std::string_view prompt_text, std::size_t width = 40);

// Replay choice: writes the title template (title, line end, `choice_prompt`),
// reads one integer from the console; on 1 asks " Enter file ", opens the answer
// file on channel 50 and makes it the current input channel.
void choose_replay(std::string_view title, std::string_view choice_prompt = " Enter 1 for file inputs ");

// Units question (" Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m "), echoed when
// replaying; a code outside 1 to 5 stops the run right after its echo.
int ask_units();
