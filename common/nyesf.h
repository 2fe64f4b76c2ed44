// The yes/no reader.
#pragma once

// Reads 20 characters from the current input channel (one line, padded with
// blanks), echoes them when replaying, and decides: the first of y Y s S d D j J
// gives 1 (yes), the first n or N gives -1 (no), neither gives 0.  The answer is
// stored in the argument and returned.
int NYES(int& answer);
