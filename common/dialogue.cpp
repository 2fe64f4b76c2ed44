#include "dialogue.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "channels.h"
#include "slips.h"
#include "stop.h"
#include "text_tools.h"
#include "units.h"

namespace {

// What the dialogue knows about the run.  The current input channel is one value
// for the whole program, consulted by every question reader, so the state is one
// for the whole process; run_program sets it at the start of the run.
struct DialogueState {
  int current_input = CONSOLE_IN;
  AnswerOptions answer_options;
  std::string program_name;
  std::string last_prompt;  // the text of the last prompt
};
DialogueState dialogue;

// The questions read from the keyboard are asked again when their answer is not
// accepted.
bool at_keyboard(int channel) {
  return channel == CONSOLE_IN && dialogue.current_input == CONSOLE_IN && channel_is_terminal(CONSOLE_IN);
}

// The values of a question before it was read, so that an answer asked again
// starts from them (a null value keeps what the variable held before the question).
class SavedValues {
 public:
  explicit SavedValues(std::initializer_list<NumRef> vars) : vars_(vars) {
    for (const NumRef& v : vars) {
      Value saved;
      if (v.is_int())
        saved.i = *v.int_ptr();
      else
        saved.f = *v.real_ptr();
      values_.push_back(saved);
    }
  }
  void restore() const {
    std::size_t k = 0;
    for (const NumRef& v : vars_) {
      if (v.is_int())
        *v.int_ptr() = values_[k].i;
      else
        *v.real_ptr() = values_[k].f;
      ++k;
    }
  }

 private:
  union Value {
    int i;
    float f;
  };
  std::initializer_list<NumRef> vars_;
  std::vector<Value> values_;
};

// One line on standard error about an answer that is asked again.
void tell(const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", dialogue.program_name.c_str(), text.c_str());
  std::fflush(stderr);
}

// The question of a prompt: its text from its last line end on.
std::string_view question_part(std::string_view text) {
  const std::size_t nl = text.rfind('\n');
  return nl == std::string_view::npos ? text : text.substr(nl + 1);
}

// The answer channels, whose reads name their question and whose slips are told.
bool is_answer_channel(int channel) { return channel == CONSOLE_IN || channel == ANSWER_CHANNEL; }

// Runs one read of an answer: a failed read names the question it answers.
template <class Read>
auto reading_answer(const std::string& question, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (Stop& stop) {
    stop.name_question(question);
    throw;
  }
}

// What to say at the keyboard about a number after the last value asked for.
std::string further_refusal(std::string_view further, std::size_t values) {
  std::string said = "'";
  said += further;
  said += "' is not asked for: ";
  if (values == 1)
    said += "one value is";
  else
    said.append(std::to_string(values)).append(" values are");
  said += " asked; for 1.5 write a point, not a comma";
  return said;
}

// Reads one answer at the keyboard: until it is accepted, each refusal is told and
// the question asked again.  The saved copy of the answer lines keeps only the
// accepted answer.
void ask_at_keyboard(int channel, std::string_view prompt_text, std::initializer_list<NumRef> vars,
                     const AnswerCheck& check) {
  const SavedValues before(vars);
  std::string_view text = prompt_text;
  for (;;) {
    prompt(text);
    const std::string question = open_question();
    ReadFault fault;
    std::string_view after_last;
    bool read_ok = false;
    hold_copies();
    try {
      read_ok = reading_answer(question, [&] { return read_answer_or_fault(channel, vars, fault, after_last); });
    } catch (const Stop&) {
      release_copies();
      throw;
    }
    std::string refusal;
    if (!read_ok) {
      refusal = fault.what + "; enter " + wanted_values(vars);
    } else if (const std::string_view further = further_number(after_last); !further.empty()) {
      refusal = further_refusal(further, vars.size());
    } else if (check) {
      refusal = check();
    }
    if (refusal.empty()) {
      release_copies();
      return;
    }
    drop_copies();
    before.restore();
    tell(refusal);
    text = question_part(prompt_text);
  }
}

FieldSlip judge_name(std::string_view line, std::string_view field) {
  if (!beyond_field(line, field.size())) return {};
  std::string refusal = "the name has ";
  refusal.append(std::to_string(trim_trailing_blanks(line).size())).append(" characters; enter at most ");
  refusal.append(std::to_string(field.size()));
  return {name_cut(field.size(), field), std::move(refusal)};
}

}  // namespace

int input_channel() { return dialogue.current_input; }
void set_input_channel(int channel) { dialogue.current_input = channel; }
bool replaying() { return dialogue.current_input == ANSWER_CHANNEL; }

void set_answer_options(const AnswerOptions& options) { dialogue.answer_options = options; }
void set_program_name(std::string_view name) { dialogue.program_name.assign(name); }

std::string open_question() {
  if (!line_is_open(CONSOLE_OUT)) return "";
  return std::string(trim_blanks(question_part(dialogue.last_prompt)));
}

std::string read_name(int channel, std::size_t width) {
  std::string line;
  read_line_or_stop(channel, line);
  if (line.size() > width) line.resize(width);
  line.append(width - line.size(), ' ');
  return line;
}

std::string read_name_answer(int channel, std::size_t width, FieldEcho echo) {
  return read_field_answer(channel, width, judge_name, echo);
}

std::string read_field_answer(int channel, std::size_t width, FieldJudge judge, FieldEcho echo) {
  const bool keyboard = at_keyboard(channel);
  for (;;) {
    const std::string question = open_question();
    std::string line;
    if (keyboard) hold_copies();
    try {
      reading_answer(question, [&] { read_line_or_stop(channel, line); });
    } catch (const Stop&) {
      if (keyboard) release_copies();
      throw;
    }
    std::string field = line.substr(0, std::min(line.size(), width));
    field.append(width - field.size(), ' ');
    const FieldSlip slip = is_answer_channel(channel) ? judge(line, field) : FieldSlip{};
    if (keyboard && !slip.warning.empty()) {
      drop_copies();
      tell(slip.refusal);
      prompt(question_part(dialogue.last_prompt));
      continue;
    }
    if (keyboard) release_copies();
    if (echo && channel == ANSWER_CHANNEL) echo(field);
    if (!slip.warning.empty()) tell_slip(slip.warning, channel, lines_read(channel), question);
    return field;
  }
}

void echo_field(const std::string& field) { write_line(CONSOLE_OUT, field); }

void prompt(std::string_view text) {
  dialogue.last_prompt.assign(text);
  write_open(CONSOLE_OUT, text);
}

void ask_numbers_on(int channel, std::string_view prompt_text, std::initializer_list<NumRef> vars, bool echo,
                    const AnswerCheck& check) {
  if (at_keyboard(channel)) {
    ask_at_keyboard(channel, prompt_text, vars, check);
    return;
  }
  prompt(prompt_text);
  const std::string question = open_question();
  const std::string further(reading_answer(question, [&] { return further_number(read_answer(channel, vars)); }));
  const std::uint64_t line = lines_read(channel);
  if (echo && channel == ANSWER_CHANNEL) write_line(CONSOLE_OUT, free_list(vars));
  if (!further.empty() && is_answer_channel(channel))
    tell_slip(number_after_last(further, vars.size()), channel, line, question);
  if (check) {
    std::string refusal = check();
    if (!refusal.empty()) Stop::refuse(std::move(refusal));
  }
}

void ask_numbers(std::string_view prompt_text, std::initializer_list<NumRef> vars) {
  ask_numbers_on(dialogue.current_input, prompt_text, vars, true);
}

void ask_numbers_checked(std::string_view prompt_text, std::initializer_list<NumRef> vars,
                         const AnswerCheck& check) {
  ask_numbers_on(dialogue.current_input, prompt_text, vars, true, check);
}

void ask_numbers_silent(std::string_view prompt_text, std::initializer_list<NumRef> vars) {
  ask_numbers_on(dialogue.current_input, prompt_text, vars, false);
}

std::string ask_name_on(int channel, std::string_view prompt_text, std::size_t width, bool echo) {
  prompt(prompt_text);
  return read_name_answer(channel, width, echo ? echo_field : nullptr);
}

std::string ask_name(std::string_view prompt_text, std::size_t width) {
  return ask_name_on(dialogue.current_input, prompt_text, width);
}

void choose_replay(std::string_view title, std::string_view choice_prompt) {
  dialogue.current_input = CONSOLE_IN;
  std::string text(title);
  text += '\n';
  text += choice_prompt;
  if (dialogue.answer_options.replay_file_given) {
    // As if 1 and the name had been typed: the two prompts, and the name taken into
    // the same 40-character field.
    prompt(text);
    prompt(" Enter file ");
    open_input(ANSWER_CHANNEL, std::string_view(dialogue.answer_options.replay_file).substr(0, 40));
    dialogue.current_input = ANSWER_CHANNEL;
  } else {
    int choice = 0;
    ask_numbers_on(CONSOLE_IN, text, {choice}, false);
    if (choice == 1) {
      prompt(" Enter file ");
      open_input(ANSWER_CHANNEL, read_name_answer(CONSOLE_IN, 40, nullptr));
      dialogue.current_input = ANSWER_CHANNEL;
    }
  }
  if (dialogue.answer_options.save_given) {
    open_output(SAVED_ANSWERS_CHANNEL, dialogue.answer_options.save_file);
    copy_lines_read(dialogue.current_input, SAVED_ANSWERS_CHANNEL);
  }
}

int ask_units() {
  int code = 0;
  ask_numbers_checked(" Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ", {code},
                      [&code] { return units_code_refusal(code); });
  return code;
}
