// A whole run of one generator (FUZZ_PROGRAM) with the fuzz bytes as its answer
// file, beside the input files of its examples.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FileList files = examples_of(FUZZ_PROGRAM).inputs;
  files.emplace_back("fuzz.ans", bytes_of(data, size));
  run_generator(FUZZ_PROGRAM, files, "fuzz.ans");
  return 0;
}
