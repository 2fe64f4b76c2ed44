#include "pstring.h"

#include <algorithm>

#include "channels.h"
#include "text_tools.h"

namespace {
// PSTRING_FULL characters before a write plus one piece of at most PSTRING_WIDTH;
// kept larger so that no caller's position can index past it.
constexpr int CAPACITY = 256;
static_assert(PSTRING_FULL + static_cast<int>(PSTRING_WIDTH) <= CAPACITY);
// The pending line lives for the whole run, whoever calls: a write on demand
// writes as many characters as the most recent append left pending, also when
// that append was another writer's.
char pending[CAPACITY];
int pending_count = 0;

// The pending-line logic; write(chars) puts out the characters of a line.
template <typename Write>
void pstring(int& position, std::string_view text, Write write) {
  if (position == PSTRING_WRITE_NOW) {
    write(std::string_view(pending, static_cast<std::size_t>(pending_count)));
    position = 0;
    return;
  }
  std::string_view piece = trim_trailing_blanks(text.substr(0, std::min(text.size(), PSTRING_WIDTH)));
  int start = std::clamp(position, 0, CAPACITY - static_cast<int>(PSTRING_WIDTH));
  std::copy(piece.begin(), piece.end(), pending + start);
  position = start + static_cast<int>(piece.size());
  if (position > PSTRING_FULL) {
    write(std::string_view(pending, static_cast<std::size_t>(position)));
    position = 0;
  }
  pending_count = position;
}

}  // namespace

void PSTRING(int& position, std::string_view text, int channel) {
  pstring(position, text, [channel](std::string_view chars) { write_wrapped(channel, chars, PSTRING_WIDTH); });
}

void PSTRING(int& position, std::string_view text, std::string& out) {
  pstring(position, text, [&out](std::string_view chars) {
    // As write_wrapped writes them: PSTRING_WIDTH characters a line, one empty line
    // for none.
    if (chars.empty()) out.push_back('\n');
    for (; !chars.empty(); chars.remove_prefix(std::min(chars.size(), PSTRING_WIDTH)))
      out.append(chars.substr(0, PSTRING_WIDTH)).push_back('\n');
  });
}

void write_pending_line(int& position, int channel) {
  position = PSTRING_WRITE_NOW;
  PSTRING(position, "", channel);
}

void write_pending_line(int& position, std::string& out) {
  position = PSTRING_WRITE_NOW;
  PSTRING(position, "", out);
}
