// The question protocol shared by every generator: a prompt left open on its
// console line, the answer read from the current input channel (the console, or
// the answer file in replay mode), and the echo of a replayed answer on the same
// console line.
//
// At the keyboard (console mode, standard input a terminal) a malformed numeric
// answer, or one that its question refuses, is not the end of the run: one line
// on standard error says what was wrong and what is wanted, and the question is
// asked again.  Answer files and piped input stop the run as always.  The same
// holds for the answers that are probably slips (slips.h): asked again at the
// keyboard, told in a warning elsewhere.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

#include "freeform.h"

// The current input channel: 5 at start, 50 once replay mode is chosen.
int input_channel();
void set_input_channel(int channel);
bool replaying();

// What the command line adds to the dialogue.  An answer file given there stands
// for answering 1 and its name to the first two questions; a file to save the
// answers in gets, on channel 51, every line read from the answer channel after
// those two questions.
struct AnswerOptions {
  bool replay_file_given = false;
  std::string replay_file;
  bool save_given = false;
  std::string save_file;
};
void set_answer_options(const AnswerOptions& options);

// The name that begins the lines of an answer asked again ("brenvik: ...").
void set_program_name(std::string_view name);

// The question that the console line left open by the last prompt asks: the
// prompt's text from its last line end on, without leading and trailing blanks.
// Empty when no console line is open.
std::string open_question();

// A fixed-width name field read from one line: the first `width` characters of
// the line, padded with blanks.
std::string read_name(int channel, std::size_t width);

// A field answer that is probably a slip: the warning it gets (empty: accepted),
// and what is said at the keyboard instead.
struct FieldSlip {
  std::string warning;
  std::string refusal;
};
// Judges a field answer from its whole line and its field.
using FieldJudge = FieldSlip (*)(std::string_view line, std::string_view field);
// Echoes a field answer in replay mode.
using FieldEcho = void (*)(const std::string& field);
// The echo of the padded field on its own console line.
void echo_field(const std::string& field);

// Reads a field answer (a name, a yes/no field) of `width` characters from the
// channel after its prompt, and echoes it with `echo` (when not null) in replay
// mode.  On an answer channel a slip that `judge` finds is told after the echo
// (slips.h); at the keyboard it is told and the question asked again.
std::string read_field_answer(int channel, std::size_t width, FieldJudge judge, FieldEcho echo);

// A name answer: a name longer than its field is a slip.
std::string read_name_answer(int channel, std::size_t width, FieldEcho echo);

// Writes the prompt (line left open).
void prompt(std::string_view text);

// A check of the values a question has just read: empty when they are accepted,
// otherwise what was wrong and what is accepted.  A refused answer stops the run
// (after its echo), or at the keyboard asks the question again.
using AnswerCheck = std::function<std::string()>;

// Numeric question: prompt, free-form read from the current input channel, echo in
// free list form when replaying.
void ask_numbers(std::string_view prompt_text, std::initializer_list<NumRef> vars);
// The same with a check of the answer.
void ask_numbers_checked(std::string_view prompt_text, std::initializer_list<NumRef> vars,
                         const AnswerCheck& check);
// The same without the echo (questions that are never echoed).
void ask_numbers_silent(std::string_view prompt_text, std::initializer_list<NumRef> vars);
// A numeric question read from the given channel, echoed when that is the answer
// file and `echo` is set, with an optional check.
void ask_numbers_on(int channel, std::string_view prompt_text, std::initializer_list<NumRef> vars, bool echo,
                    const AnswerCheck& check = nullptr);

// Name question: prompt, one line read into a field of `width` characters, echoed
// as the padded field when replaying.  Returns the padded field.
std::string ask_name(std::string_view prompt_text, std::size_t width = 40);
// A name question read from the given channel, echoed when that is the answer file
// and `echo` is set.
std::string ask_name_on(int channel, std::string_view prompt_text, std::size_t width = 40, bool echo = true);

// Replay choice: writes the title, a line end and `choice_prompt` (left open),
// reads one integer from the console; on 1 asks " Enter file ", opens the answer
// file on channel 50 and makes it the current input channel.  An answer file given
// on the command line takes the place of both answers.  Then the file to save the
// answers in, when there is one, is opened.
void choose_replay(std::string_view title, std::string_view choice_prompt = " Enter 1 for file inputs ");

// Units question (" Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m "), echoed when
// replaying; a code outside 1 to 5 stops the run right after its echo.
int ask_units();
