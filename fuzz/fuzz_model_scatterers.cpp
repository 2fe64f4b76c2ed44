// The scatterer data file writer of tmomview on any TOR text (the seeds of the
// model target: an options byte, which is skipped, then the text up to a NUL
// byte).  It must never crash, and every record it makes must be one quenlot
// copies into a valid object: its coor_sys member on line 3, an empty last line,
// and a copy that reads as one object of the element's coordinate system.
#include <cstdlib>
#include <string>

#include "harness.h"
#include "scatterers.h"
#include "tor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string text = bytes_of(data + 1, size - 1);
  text = text.substr(0, text.find('\0'));
  const model::ScattererFile file = model::scatterer_file(text);
  if (file.records.empty() && file.ok()) std::abort();
  for (const model::ScattererRecord& r : file.records) {
    if (r.lines.size() < 4 || !r.lines.back().empty() || r.name.empty() || r.name.size() > model::BASE_NAME_WIDTH)
      std::abort();
    std::string copy;
    for (const std::string& line : model::quenlot_copy(r, 9999)) copy.append(line).append("\n");
    int objects = 0;
    model::TorReader reader;
    model::SyntaxError error;
    const bool read = reader.read(
        copy,
        [&](const model::TorObject& o) {
          const model::Value* cs = o.member("coor_sys");
          if (o.name != r.name + "9999" || !cs || cs->text != "coor_sys_elem9999") std::abort();
          ++objects;
        },
        error);
    if (!read || objects != 1) std::abort();
  }
  const std::string records = file.data();
  const std::string answers = file.answers();
  if (answers.empty() || (file.records.empty() != records.empty())) std::abort();
  return 0;
}
