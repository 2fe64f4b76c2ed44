#include "pstring.h"

#include <algorithm>

#include "channels.h"
#include "fields.h"

namespace {
// 60 characters before a write plus one piece of at most 80; kept larger so that
// no caller's position can index past it.
constexpr int CAPACITY = 256;
// The pending line lives for the whole run, whoever calls: a write on demand
// writes as many characters as the most recent append left pending, also when
// that append was another writer's.
char pending[CAPACITY];
int pending_count = 0;
}  // namespace

void PSTRING(int& position, std::string_view text, int channel) {
  if (position == 80) {
    write_wrapped(channel, std::string_view(pending, static_cast<std::size_t>(pending_count)), 80);
    position = 0;
    return;
  }
  std::string_view piece = fld::trim(text.substr(0, std::min<std::size_t>(text.size(), 80)));
  int start = std::clamp(position, 0, CAPACITY - 80);
  std::copy(piece.begin(), piece.end(), pending + start);
  position = start + static_cast<int>(piece.size());
  if (position > 60) {
    write_wrapped(channel, std::string_view(pending, static_cast<std::size_t>(position)), 80);
    position = 0;
  }
  pending_count = position;
}

void write_pending_line(int& position, int channel) {
  position = 80;
  PSTRING(position, "", channel);
}
