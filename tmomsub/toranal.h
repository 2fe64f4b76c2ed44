// TOR analysis objects, each with its own short dialogue on the input channel it
// is given (not necessarily the program's current one; answers from the answer
// file are echoed on the console), appended to the output channel it is given.
// Each routine keeps its numeric answers for the whole run: a null value in a
// later call leaves the value of the call before.
#pragma once

void FREQRAN(int input, int output);
void MOMCOMM(int input, int output);
void SPHERCUT(int input, int output);

// Sets every kept answer of the three routines to zero, as at the start of a run.
void reset_analysis_answers();
