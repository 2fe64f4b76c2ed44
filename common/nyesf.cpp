#include "nyesf.h"

#include <string>

#include "dialogue.h"
#include "slips.h"
#include "text_tools.h"

namespace {

// The first of y Y s S d D j J gives 1, the first n or N gives -1, neither 0.
int decide(std::string_view field) {
  for (char c : field) {
    switch (c) {
      case 'y': case 'Y': case 's': case 'S': case 'd': case 'D': case 'j': case 'J':
        return 1;
      case 'n': case 'N':
        return -1;
      default:
        break;
    }
  }
  return 0;
}

FieldSlip judge(std::string_view, std::string_view field) {
  if (decide(field) != 0) return {};
  std::string refusal = "'";
  refusal.append(trim_blanks(field)).append("' is neither yes nor no: answer yes or no");
  return {neither_yes_nor_no(field), std::move(refusal)};
}

}  // namespace

int NYES(int& answer) {
  answer = decide(read_field_answer(input_channel(), 20, judge, echo_field));
  return answer;
}
