// tmomview: what a model of the generators holds and what is wrong with it.
#include "view.h"

int main(int argc, char** argv) { return tmomview::run(argc, argv); }
