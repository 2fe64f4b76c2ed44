#include "dialogue.h"

#include "channels.h"
#include "fields.h"
#include "units.h"

namespace {
int current_input = CONSOLE_IN;
}

int input_unit() { return current_input; }
void set_input_unit(int unit) { current_input = unit; }
bool replaying() { return current_input == ANSWER_FILE; }

std::string read_name(int unit, std::size_t width) {
  std::string line;
  read_line_or_stop(unit, line);
  if (line.size() > width) line.resize(width);
  line.append(width - line.size(), ' ');
  return line;
}

void prompt(std::string_view text) { write_open(CONSOLE_OUT, text); }

void ask_numbers(std::string_view prompt_text, std::initializer_list<NumRef> vars) {
  prompt(prompt_text);
  read_numbers(current_input, vars);
  if (replaying()) write_line(CONSOLE_OUT, free_list(vars));
}

void ask_numbers_silent(std::string_view prompt_text, std::initializer_list<NumRef> vars) {
  prompt(prompt_text);
  read_numbers(current_input, vars);
}

std::string ask_name(std::string_view prompt_text, std::size_t width) {
  prompt(prompt_text);
  std::string name = read_name(current_input, width);
  if (replaying()) write_line(CONSOLE_OUT, name);
  return name;
}

std::string ask_name_silent(std::string_view prompt_text, std::size_t width) {
  prompt(prompt_text);
  return read_name(current_input, width);
}

void choose_replay(std::string_view title, std::string_view choice_prompt) {
  current_input = CONSOLE_IN;
  std::string text(title);
  text += '\n';
  text += choice_prompt;
  prompt(text);
  int choice = 0;
  read_numbers(CONSOLE_IN, {choice});
  if (choice != 1) return;
  prompt(" Enter file ");
  std::string name = read_name(CONSOLE_IN, 40);
  open_input(ANSWER_FILE, name);
  current_input = ANSWER_FILE;
}

int ask_units() {
  int code = 0;
  ask_numbers(" Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ", {code});
  check_units_code(code);
  return code;
}
