// The TOR reader with its shortcut for the writers' common items and without
// it, on any bytes: held whole, taken block by block (blocks of any size, small
// margins), and without the handlers; every reading must hand over the same,
// field for field (objects, items, errors, reads again, line marks, results).
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/support/tor_trace.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  tor_trace::Reading blocks;
  blocks.whole = false;
  blocks.step = 1 + data[0] % 97;
  blocks.limits = model::BlockLimits{std::size_t{16} << (data[1] % 6), std::size_t{64} << (data[1] % 6)};
  const std::string text = bytes_of(data + 2, size - 2);
  for (tor_trace::Reading how : {tor_trace::Reading{}, blocks}) {
    how.shortcut = true;
    const std::vector<std::string> with = tor_trace::trace(text, how);
    how.shortcut = false;
    if (with != tor_trace::trace(text, how)) std::abort();
  }
  if (tor_trace::trace_plain(text, true) != tor_trace::trace_plain(text, false)) std::abort();
  return 0;
}
