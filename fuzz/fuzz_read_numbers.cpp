// The free-form numeric reader on a file: the first byte chooses how many
// values and of which kind (a bit per value: integer or real), the rest is the
// text.  A read either fills its variables or stops with one diagnostic line; the
// reader that returns its faults (the keyboard's) agrees with it on every text.
#include <cmath>
#include <cstdlib>
#include <cstring>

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

  // The first read again, once stopping and once returning its fault: the same
  // condition, and the same values when it reads them all.
  int i1[4] = {0, 0, 0, 0}, i2[4] = {0, 0, 0, 0};
  float r1[4] = {0, 0, 0, 0}, r2[4] = {0, 0, 0, 0};
  auto var1 = [&](int k) -> NumRef { return (kinds >> k) & 1 ? NumRef(r1[k]) : NumRef(i1[k]); };
  auto var2 = [&](int k) -> NumRef { return (kinds >> k) & 1 ? NumRef(r2[k]) : NumRef(i2[k]); };
  // The condition of a stop: its text up to ", unit".
  auto condition_of = [](const Stop& stop) { return stop.message().substr(0, stop.message().find(", unit")); };
  std::string stopped, faulted;
  try {
    open_input(33, "numbers");
    read_numbers(33, {var1(0), var1(1), var1(2)});
  } catch (const Stop& stop) {
    stopped = condition_of(stop);
  }
  try {
    open_input(34, "numbers");
    ReadFault fault;
    std::string_view after_last;
    if (!read_answer_or_fault(34, {var2(0), var2(1), var2(2)}, fault, after_last)) {
      if (fault.what.empty() || fault.what.find('\n') != std::string::npos) std::abort();
      faulted = fault.condition;
    }
  } catch (const Stop& stop) {
    faulted = condition_of(stop);
  }
  if (stopped != faulted) std::abort();
  for (int k = 0; k < 3; ++k)
    if (stopped.empty() && (i1[k] != i2[k] || std::memcmp(&r1[k], &r2[k], sizeof(float)) != 0)) std::abort();
  return 0;
}
