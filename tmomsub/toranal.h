// TOR analysis objects, each with its own short dialogue on the input channel it
// is given, appended to the output channel it is given.
#pragma once

void FREQRAN(const int& input, const int& output);
void MOMCOMM(const int& input, const int& output);
void SPHERCUT(const int& input, const int& output);
