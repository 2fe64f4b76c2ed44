// The TOR reader on any bytes taken block by block, with small blocks and reads
// of any size: it must never crash, what it hands over must stand inside the
// text, in order, and it must be what the text held whole gives.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "tor.h"

namespace {

std::vector<std::string> events(const std::string& text, bool blocks, std::size_t step, model::BlockLimits limits) {
  std::vector<std::string> out;
  model::TorReader reader;
  model::SyntaxError first;
  std::uint32_t last_line = 0;
  std::size_t before_object = 0;  // an object read again takes back its items
  const std::function<void()> on_again = [&] { out.resize(before_object); };
  const auto on_object = [&](const model::TorObject& o) {
    if (o.begin > o.end || o.end > text.size() || o.header_line < last_line || o.close_line < o.header_line)
      std::abort();
    last_line = o.close_line;
    out.push_back(std::string(o.name) + "|" + std::string(o.type) + "|" + std::to_string(o.header_line) + "|" +
                  std::to_string(o.begin) + "-" + std::to_string(o.end) + "|" + std::to_string(o.root.count));
    before_object = out.size();
  };
  const model::ItemHandler on_item = [&](const model::TorObject&, const model::Value& s, const model::Value& v) {
    out.push_back("item " + std::string(s.name) + " " + std::to_string(v.line) + " " + std::string(v.text));
  };
  const model::ErrorHandler on_error = [&](const model::SyntaxError& e) {
    if (e.line == 0) std::abort();
    out.push_back("error " + std::to_string(e.line) + ":" + std::to_string(e.column) + " " + e.message);
    before_object = out.size();
  };
  const model::BlockSource source = model::blocks_of(text, step);
  const bool ok = blocks ? reader.read(source, on_object, first, on_item, on_error, on_again, limits)
                         : reader.read(text, on_object, first, on_item, on_error);
  out.push_back(ok ? "ok" : "failed");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::size_t step = 1 + data[0] % 97;
  const model::BlockLimits limits{std::size_t{16} << (data[1] % 6), std::size_t{64} << (data[1] % 6)};
  const std::string text = bytes_of(data + 2, size - 2);
  const std::vector<std::string> in_blocks = events(text, true, step, limits);
  if (in_blocks != events(text, false, 0, limits)) std::abort();
  return 0;
}
