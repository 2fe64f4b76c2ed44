// NYES on the answer channel: the result is decided by the first of the ten
// letters among the first 20 characters of the line, and equals the argument.
#include <cstdlib>
#include <cstring>

#include "channels.h"
#include "dialogue.h"
#include "harness.h"
#include "nyesf.h"
#include "stop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = bytes_of(data, size);
  Scratch scratch;
  scratch.write("answers", text);
  try {
    open_input(ANSWER_CHANNEL, "answers");
    set_input_channel(ANSWER_CHANNEL);
    int answer = 7;
    const int result = NYES(answer);
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int expected = 0;
    for (char c : line.substr(0, 20)) {
      if (c != '\0' && std::strchr("yYsSdDjJ", c)) { expected = 1; break; }
      if (c == 'n' || c == 'N') { expected = -1; break; }
    }
    if (result != answer || result != expected) std::abort();
  } catch (const Stop& stop) {
    if (!text.empty() || stop.message().find('\n') != std::string::npos) std::abort();
  }
  set_input_channel(CONSOLE_IN);
  return 0;
}
