// tmomsweep: one answer file of a dialogue program swept over its parameters.
#include "sweep.h"

int main(int argc, char** argv) { return tmomsweep::run(argc, argv); }
