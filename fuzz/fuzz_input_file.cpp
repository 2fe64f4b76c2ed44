// A whole run of one generator (FUZZ_PROGRAM) on its first example answer file,
// with one of the input files it reads (element positions, scatterer text,
// excitations) replaced by fuzz bytes: the first byte picks the file, in name
// order, the rest is its content.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Examples& ex = examples_of(FUZZ_PROGRAM);
  FileList files = ex.inputs;
  files[data[0] % files.size()].second = bytes_of(data + 1, size - 1);
  files.push_back(ex.answers.front());
  run_generator(FUZZ_PROGRAM, files, ex.answers.front().first);
  return 0;
}
