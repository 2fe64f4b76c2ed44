// The scatterer clusters of the array and of every element, and the per-element
// copies of the scatterer objects of the scatterer TOR data file.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "channels.h"
#include "dialogue.h"
#include "fields.h"
#include "freeform.h"
#include "pstring.h"
#include "indexed.h"
#include "quenlot.h"
#include "text_tools.h"

namespace {

constexpr std::size_t TEXT_WIDTH = 120;

// A cluster goes to the TOR file, or its lines are gathered in a string.
void put_line(int channel, std::string_view text) { write_line(channel, text); }
void put_line(std::string& out, std::string_view text) { out.append(text).push_back('\n'); }

// Header and first member line of a scatterer_cluster, up to the sequence.
template <typename Out>
void cluster_head(Out& out, std::string_view name_field) {
  put_line(out, Line(name_field).t("  scatterer_cluster").nl().t("(").nl().t("  scatterers").X(5).t(" :"));
}

// Forces the pending sequence out and closes the object with an empty line.
template <typename Out>
void cluster_tail(Out& out, int& position) {
  PSTRING(position, ")", out);
  write_pending_line(position, out);
  put_line(out, Line(")").nl());
}

// Appends the lines of an element's cluster, each ended by a line end.
void element_cluster(std::string& out, const ArrayRun& run, std::string_view idx, std::string& piece) {
  cluster_head(out, Line("elem").t(idx));
  int position = 0;
  PSTRING(position, "sequence(", out);
  for (int j = 1; j <= run.scatterers; ++j) {
    const std::string& base = run.base_names[static_cast<std::size_t>(j) - 1];
    // The reference ",ref(<base name><index>)" in place, without the comma for the first.
    piece.resize(5 + base.size() + idx.size() + 1);
    char* p = piece.data();
    std::memcpy(p, ",ref(", 5);
    std::memcpy(p + 5, base.data(), base.size());
    std::memcpy(p + 5 + base.size(), idx.data(), idx.size());
    piece.back() = ')';
    PSTRING(position, j == 1 ? std::string_view(piece).substr(1) : std::string_view(piece), out);
  }
  cluster_tail(out, position);
}

}  // namespace

void write_clusters(ArrayRun& run) {
  std::string array_name = ask_name(" Enter array scatterer_cluster name ", 20);
  int tor = ARRAY_TOR_CHANNEL;
  cluster_head(tor, Line().A(20, array_name));
  int position = 0;
  std::string piece;
  if (run.elements >= 1) {
    PSTRING(position, "sequence(ref(elem1)", ARRAY_TOR_CHANNEL);
    for (int index = 2; index <= run.elements; ++index) {
      piece.assign(",ref(elem").append(index_text(index)).append(")");
      PSTRING(position, piece, ARRAY_TOR_CHANNEL);
    }
  } else {
    PSTRING(position, "sequence(", ARRAY_TOR_CHANNEL);
  }
  cluster_tail(tor, position);

  ask_numbers(" Enter number of scattering elements in each element ", {run.scatterers});
  for (int j = 1; j <= run.scatterers; ++j) {
    std::string name = ask_name(" Enter scatterer base name ", 20);
    if (run.base_names.size() < static_cast<std::size_t>(j))
      run.base_names.emplace_back();
    run.base_names[static_cast<std::size_t>(j) - 1] = std::string(trim_trailing_blanks(name));
  }

  // All indexes of one digit count give one layout (indexed.h).
  IndexLayouts<IndexedText> layouts;
  auto lay_out = [&](IndexedText& block, std::size_t digits) {
    block.lay_out(digits, [&](std::string& out, std::string_view idx) { element_cluster(out, run, idx, piece); });
  };
  for (int index = 1; index <= run.elements; ++index) {
    const std::string idx = index_text(index);
    write_line(ARRAY_TOR_CHANNEL, layouts.get(idx.size(), lay_out).fill(idx));
  }
  // The pending line lives on after the clusters: made once more for the last
  // element, it holds what that element's cluster leaves in it.
  std::string last;
  if (run.elements >= 1) element_cluster(last, run, index_text(run.elements), piece);
}

namespace {

// The copies of the scatterer objects for one element, read anew from the
// scatterer file for every element.  The lines of the last pass are kept: a pass
// that starts from the same record line count and meets the same bytes writes
// the same lines, only with another index, so it is written again from them
// without reading the records once more.  Written again, the lines are one block
// that the next index of as many digits only has to be put into.
class ScattererPass {
 public:
  // Reads the records from the start of the file and writes their copies.
  void read_and_write(ArrayRun& run, std::string_view idx);
  // Writes the kept pass again when the coming one would read the same; false
  // (having taken nothing) when it would not.
  bool write_again(ArrayRun& run, std::string_view idx);

 private:
  // One step of a pass: a name line (name, index, rest), the element's coor_sys
  // line, or lines copied as they are (joined by line ends).
  struct Piece {
    enum Kind { NAME, COOR_SYS, LINES } kind = LINES;
    std::string text;
    std::string rest;
  };
  Piece& add(Piece::Kind kind);
  void add_copied(std::string_view line);
  // The name line of a copy: the first word, the index, the rest.
  std::string_view name_line(const Piece& piece, std::string_view idx);
  // Line 3 of every copy of an element.
  std::string_view coor_sys_line(std::string_view idx);
  // Appends the lines of the kept pass for the index text idx.
  void render(std::string& out, std::string_view idx);

  std::vector<Piece> pieces_;
  std::size_t used_ = 0;
  InputReplay replay_;  // the bytes the pieces were made from
  int start_lines_ = 0;
  int end_lines_ = 0;
  std::string name_line_;
  Line coor_sys_;
  IndexLayouts<IndexedText> blocks_;  // the kept pass, for each digit count
};

ScattererPass::Piece& ScattererPass::add(Piece::Kind kind) {
  if (used_ == pieces_.size()) pieces_.emplace_back();
  Piece& piece = pieces_[used_++];
  piece.kind = kind;
  piece.text.clear();
  piece.rest.clear();
  return piece;
}

void ScattererPass::add_copied(std::string_view line) {
  if (used_ > 0 && pieces_[used_ - 1].kind == Piece::LINES) {
    pieces_[used_ - 1].text.append("\n").append(line);
    return;
  }
  add(Piece::LINES).text.assign(line);
}

std::string_view ScattererPass::name_line(const Piece& piece, std::string_view idx) {
  name_line_.resize(piece.text.size() + idx.size() + piece.rest.size());
  char* p = name_line_.data();
  std::memcpy(p, piece.text.data(), piece.text.size());
  std::memcpy(p + piece.text.size(), idx.data(), idx.size());
  std::memcpy(p + piece.text.size() + idx.size(), piece.rest.data(), piece.rest.size());
  return name_line_;
}

std::string_view ScattererPass::coor_sys_line(std::string_view idx) {
  coor_sys_.clear().t("  coor_sys").X(8).t(" : ref(coor_sys_elem");
  coor_sys_.t(idx).t("),");
  return coor_sys_;
}

void ScattererPass::render(std::string& out, std::string_view idx) {
  for (std::size_t p = 0; p < used_; ++p) {
    const Piece& piece = pieces_[p];
    switch (piece.kind) {
      case Piece::NAME: {
        // As write_wrapped writes it: TEXT_WIDTH characters a line.
        std::string_view name = name_line(piece, idx);
        if (name.empty()) out.push_back('\n');
        for (; !name.empty(); name.remove_prefix(std::min(name.size(), TEXT_WIDTH)))
          out.append(name.substr(0, TEXT_WIDTH)).push_back('\n');
        break;
      }
      case Piece::COOR_SYS:
        out.append(coor_sys_line(idx)).push_back('\n');
        break;
      case Piece::LINES:
        out.append(piece.text).push_back('\n');
        break;
    }
  }
}

void ScattererPass::read_and_write(ArrayRun& run, std::string_view idx) {
  replay_.forget();
  blocks_.clear();
  used_ = 0;
  start_lines_ = run.record_lines;
  for (int j = 1; j <= run.scatterers; ++j) {
    read_numbers(SCATTERERS_CHANNEL, {run.record_lines});
    const int n = run.record_lines;
    for (int k = 1; k <= n; ++k) {
      std::string_view line = next_line(SCATTERERS_CHANNEL);
      std::string_view text = trim_trailing_blanks(line.substr(0, TEXT_WIDTH));
      if (k == 1) {
        // The element index goes right after the object's name (its first word).
        std::size_t blank = text.find(' ');
        if (blank == std::string_view::npos) blank = text.size();
        Piece& piece = add(Piece::NAME);
        piece.text.assign(text.substr(0, blank));
        piece.rest.assign(text.substr(blank));
        write_wrapped(ARRAY_TOR_CHANNEL, name_line(piece, idx), TEXT_WIDTH);
      } else if (k == 3) {
        add(Piece::COOR_SYS);
        write_line(ARRAY_TOR_CHANNEL, coor_sys_line(idx));
      } else {
        // A copied line is at most TEXT_WIDTH long, so it stays one line.
        const std::string_view copied = k < n ? text : std::string_view(" ");
        add_copied(copied);
        write_line(ARRAY_TOR_CHANNEL, copied);
      }
    }
  }
  end_lines_ = run.record_lines;
  replay_.keep(SCATTERERS_CHANNEL);
}

bool ScattererPass::write_again(ArrayRun& run, std::string_view idx) {
  if (!replay_.kept() || run.record_lines != start_lines_) return false;
  if (!replay_.take_again(SCATTERERS_CHANNEL)) return false;
  IndexedText& block = blocks_.get(idx.size(), [this](IndexedText& b, std::size_t digits) {
    b.lay_out(digits, [this](std::string& out, std::string_view probe) { render(out, probe); });
  });
  const std::string_view lines = block.fill(idx);
  if (!lines.empty()) write_line(ARRAY_TOR_CHANNEL, lines);
  run.record_lines = end_lines_;
  return true;
}

}  // namespace

void copy_scatterers(ArrayRun& run) {
  std::string file_name = ask_name(" Enter scatterer tor data file ");
  open_input(SCATTERERS_CHANNEL, file_name);
  ScattererPass pass;
  for (int index = 1; index <= run.elements; ++index) {
    std::string idx = index_text(index);
    if (!pass.write_again(run, idx)) pass.read_and_write(run, idx);
    rewind_channel(SCATTERERS_CHANNEL);
  }
}
