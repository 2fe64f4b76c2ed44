#include "elemfile.h"

#include "channels.h"
#include "dialogue.h"
#include "freeform.h"

void skip_header(int unit) {
  // Up to and including the first line that begins with "++++".
  while (next_line(unit).substr(0, 4) != "++++") continue;
}

std::string skip_header_read_unit(int unit) {
  skip_header(unit);
  return read_name(unit, 2);
}

void read_element_record(int unit, ElementRecord& r) {
  read_numbers(unit, {r.number, r.x, r.y, r.z, r.theta, r.phi, r.psi});
}

void read_element_record(int unit, ElementRecord& r, unsigned& given) {
  read_numbers(unit, {r.number, r.x, r.y, r.z, r.theta, r.phi, r.psi}, given);
}
