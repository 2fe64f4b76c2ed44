// The answer warnings on a whole brenvik run (yes/no, numbers, names and unread
// lines all occur in its dialogue): the fuzz bytes as the answer file, run once
// as it is and once with --strict.  The strict run stops at the first warning of
// the other, with its text as the diagnostic; without warnings the two runs end
// alike.
#include <cstdlib>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileList files = examples_of("brenvik").inputs;
  files.emplace_back("fuzz.ans", bytes_of(data, size));
  const RunOutcome warned = run_generator("brenvik", files, "fuzz.ans");
  const RunOutcome strict = run_generator("brenvik", files, "fuzz.ans", {"--strict"});
  const std::string warning = "brenvik: warning: ";
  if (warned.err.compare(0, warning.size(), warning) == 0) {
    const std::string first = warned.err.substr(warning.size(), warned.err.find('\n') - warning.size());
    if (strict.status != 1 || strict.err != "brenvik: error: " + first + "\n") std::abort();
  } else if (strict.status != warned.status || strict.err != warned.err) {
    std::abort();
  }
  return 0;
}
