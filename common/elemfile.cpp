/*
 * Reads an element file front to back, each call consuming lines from the channel, so the header
 * and unit must be read before the records.
 */
#include "elemfile.h"

#include "channels.h"
#include "dialogue.h"
#include "freeform.h"

// Data that ends before such a line stops the run.
void skip_header(int channel) {
  // Up to and including the first line that begins with "++++".
  while (next_line(channel).substr(0, 4) != "++++") continue;
}

std::string skip_header_read_unit(int channel) {
  skip_header(channel);
  return read_name(channel, 2);
}

void read_element_record(int channel, ElementRecord& r) {
  read_numbers(channel, {r.number, r.x, r.y, r.z, r.theta, r.phi, r.psi});
}

void read_element_record(int channel, ElementRecord& r, unsigned& given) {
  read_numbers(channel, {r.number, r.x, r.y, r.z, r.theta, r.phi, r.psi}, given);
}
