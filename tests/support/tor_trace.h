// Everything a TorReader hands over, field for field, as lines of text: each
// object (all its places and its whole tree, every value with its kind, line,
// column, name, text, unit, the bits of its number and its links), each item with
// the object and sequence it belongs to, each error, each read again, the line
// marks, the result and the first error.  Two readings that hand over the same
// give the same lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tor.h"

namespace tor_trace {

inline std::string number_of(std::uint64_t n) { return std::to_string(n); }

inline std::string link_of(std::uint32_t i) { return i == model::NONE ? "-" : std::to_string(i); }

// One value and (for a struct or sequence) its children, in brackets.
inline std::string value_of(const model::TorObject& o, const model::Value& v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v.number, sizeof bits);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(bits));
  std::string s = std::to_string(static_cast<int>(v.kind)) + "@" + number_of(v.line) + ":" + number_of(v.column) +
                  " n'" + std::string(v.name) + "' t'" + std::string(v.text) + "' u'" + std::string(v.unit) + "' " +
                  hex + " f" + link_of(v.first) + " c" + number_of(v.count) + " x" + link_of(v.next);
  if (v.kind == model::ValueKind::Struct || v.kind == model::ValueKind::Sequence) {
    s += " [";
    for (const model::Value& c : o.children(v)) s += value_of(o, c) + "; ";
    s += "]";
  }
  return s;
}

inline std::string object_of(const model::TorObject& o) {
  return "'" + std::string(o.name) + "' '" + std::string(o.type) + "' " + number_of(o.header_line) + "," +
         number_of(o.open_line) + "," + number_of(o.close_line) + " col " + number_of(o.name_column) + " " +
         number_of(o.begin) + "-" + number_of(o.end);
}

struct Reading {
  bool whole = true;                // the text held whole, or taken block by block:
  std::size_t step = 1;             // at most this many bytes a read
  model::BlockLimits limits{};      // held in these limits
  bool shortcut = true;
};

// What one reading of `text` hands over.
inline std::vector<std::string> trace(std::string_view text, const Reading& how) {
  std::vector<std::string> out;
  model::TorReader reader;
  reader.use_shortcut(how.shortcut);
  const auto on_object = [&](const model::TorObject& o) {
    out.push_back("object " + object_of(o) + " " + value_of(o, o.root));
  };
  const model::ItemHandler on_item = [&](const model::TorObject& o, const model::Value& s, const model::Value& v) {
    out.push_back("item " + object_of(o) + " of " + value_of(o, s) + ": " + value_of(o, v));
  };
  const model::ErrorHandler on_error = [&](const model::SyntaxError& e) {
    out.push_back("error " + number_of(e.line) + ":" + number_of(e.column) + " " + e.message);
  };
  const std::function<void()> on_again = [&] { out.push_back("again"); };
  model::SyntaxError first;
  std::vector<model::LineMark> marks;
  bool ok = false;
  if (how.whole) {
    ok = reader.read(text, on_object, first, on_item, on_error);
  } else {
    const model::BlockSource source = model::blocks_of(text, how.step);
    ok = reader.read(source, on_object, first, on_item, on_error, on_again, how.limits, &marks);
  }
  for (const model::LineMark& m : marks) out.push_back("mark " + number_of(m.line) + " " + number_of(m.offset));
  out.push_back(std::string(ok ? "ok" : "failed") + " first " + number_of(first.line) + ":" +
                number_of(first.column) + " " + first.message);
  return out;
}

// The same without on_error and on_item: the reading stops at the first error
// and keeps every sequence whole.
inline std::vector<std::string> trace_plain(std::string_view text, bool shortcut) {
  std::vector<std::string> out;
  model::TorReader reader;
  reader.use_shortcut(shortcut);
  model::SyntaxError first;
  const bool ok = reader.read(text, [&](const model::TorObject& o) {
    out.push_back("object " + object_of(o) + " " + value_of(o, o.root));
  }, first);
  out.push_back(std::string(ok ? "ok" : "failed") + " first " + number_of(first.line) + ":" +
                number_of(first.column) + " " + first.message);
  return out;
}

}  // namespace tor_trace
