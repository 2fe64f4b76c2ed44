// Element position files (.isp): a header ended by the first line that begins
// with "++++", a unit line whose first two characters are the unit label, then one
// record per element (number, x, y, z, theta, phi, psi), each read in free form.
// The excitation files (.exi) share the header and its terminator.
#pragma once

#include <string>

struct ElementRecord {
  int number = 0;
  float x = 0.0f, y = 0.0f, z = 0.0f;
  float theta = 0.0f, phi = 0.0f, psi = 0.0f;
};

// Reads lines up to and including the header terminator.
void skip_header(int channel);

// Skips the header and reads the unit line: its first two characters, a shorter
// line padded with blanks.
std::string skip_header_read_unit(int channel);

// Reads the next element record; values missing from a record (null values) keep
// what the record held before.
void read_element_record(int channel, ElementRecord& record);
// The same, and `given` tells which values the record's text gave: bit k for the
// k-th in the order number, x, y, z, theta, phi, psi.
void read_element_record(int channel, ElementRecord& record, unsigned& given);
