// tmomview: what a model of the generators holds and what is wrong with it.
#include <cstdio>
#include <new>

#include "view.h"

int main(int argc, char** argv) {
  try {
    return tmomview::run(argc, argv);
  } catch (const std::bad_alloc&) {
    // As in the generators: one line, and the run ends.
    std::fputs("tmomview: error: out of memory\n", stderr);
    std::fflush(stderr);
    return 1;
  }
}
