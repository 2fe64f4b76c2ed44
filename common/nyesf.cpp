/*
 * Scans one reply from left to right and lets the first deciding letter settle the answer.
 */
#include "nyesf.h"

#include <string>

#include "channels.h"
#include "dialogue.h"

int NYES(int& answer) {
  std::string chars = read_name(input_channel(), 20);
  if (replaying()) write_line(CONSOLE_OUT, chars);
  answer = 0;
  for (char c : chars) {
    switch (c) {
      // Letters inside words count too: "undo" meets n before d and gives -1.
      case 'y': case 'Y': case 's': case 'S': case 'd': case 'D': case 'j': case 'J':
        answer = 1;
        return answer;
      case 'n': case 'N':
        answer = -1;
        return answer;
      default:
        break;
    }
  }
  // A blank reply gets here with 0.
  return answer;
}
