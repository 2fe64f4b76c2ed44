// The name reader: the first byte chooses the field width (1 to 128), the rest
// is the file.  The field is the first line cut or padded to the width.
#include <cstdlib>

#include "channels.h"
#include "dialogue.h"
#include "harness.h"
#include "stop.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t width = 1 + data[0] % 128;
  const std::string text = bytes_of(data + 1, size - 1);
  Scratch scratch;
  scratch.write("names", text);
  try {
    open_input(32, "names");
    std::string field = read_name(32, width);
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > width) line.resize(width);
    line.append(width - line.size(), ' ');
    if (field != line) std::abort();
  } catch (const Stop& stop) {
    // Only an empty file has no line to read.
    if (!text.empty() || stop.message().find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
