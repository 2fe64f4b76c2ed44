// The free-form numeric reader on a file: the first byte chooses how many
// values and of which kind (a bit per value: integer or real), the rest is the
// text.  A read either fills its variables or stops with one diagnostic line.
#include <cmath>
#include <cstdlib>

#include "channels.h"
#include "freeform.h"
#include "harness.h"
#include "stop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned kinds = data[0];
  Scratch scratch;
  scratch.write("numbers", bytes_of(data + 1, size - 1));
  int i[4] = {0, 0, 0, 0};
  float r[4] = {0, 0, 0, 0};
  auto var = [&](int k) -> NumRef { return (kinds >> k) & 1 ? NumRef(r[k]) : NumRef(i[k]); };
  try {
    open_input(32, "numbers");
    // Two reads in a row: the second starts on the line after the first.
    read_numbers(32, {var(0), var(1), var(2)});
    for (float v : r)
      if (!std::isfinite(v)) std::abort();  // a real out of range is a conversion stop
    read_numbers(32, {var(3)});
    if (free_list({var(0), var(1), var(2), var(3)}).find('\n') != std::string::npos) std::abort();
  } catch (const Stop& stop) {
    if (stop.message().empty() || stop.message().find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
