// The scatterer clusters of the array and of every element, and the per-element
// copies of the scatterer objects of the scatterer TOR data file.
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "fields.h"
#include "freeform.h"
#include "pstring.h"
#include "quenlot.h"

namespace {

constexpr std::size_t TEXT_WIDTH = 120;

// Header and first member line of a scatterer_cluster, up to the sequence.
void cluster_head(std::string_view name_field) {
  write_line(TOR_UNIT, Line(name_field).t("  scatterer_cluster").nl().t("(").nl().t("  scatterers").X(5).t(" :"));
}

// Forces the pending sequence out and closes the object with an empty line.
void cluster_tail(int& position) {
  PSTRING(position, ")", TOR_UNIT);
  position = 80;
  PSTRING(position, "", TOR_UNIT);
  write_line(TOR_UNIT, Line(")").nl());
}

}  // namespace

void write_clusters(ArrayRun& run) {
  std::string array_name = ask_name(" Enter array scatterer_cluster name ", 20);
  cluster_head(Line().A(20, array_name));
  int position = 0;
  std::string piece;
  if (run.elements >= 1) {
    PSTRING(position, "sequence(ref(elem1)", TOR_UNIT);
    for (int index = 2; index <= run.elements; ++index) {
      piece.assign(",ref(elem").append(index_text(index)).append(")");
      PSTRING(position, piece, TOR_UNIT);
    }
  } else {
    PSTRING(position, "sequence(", TOR_UNIT);
  }
  cluster_tail(position);

  ask_numbers(" Enter number of scattering elements in each element ", {run.scatterers});
  for (int j = 1; j <= run.scatterers; ++j) {
    std::string name = ask_name(" Enter scatterer base name ", 20);
    if (run.base_names.size() < static_cast<std::size_t>(j))
      run.base_names.emplace_back();
    run.base_names[static_cast<std::size_t>(j) - 1] = std::string(fld::trim(name));
  }

  for (int index = 1; index <= run.elements; ++index) {
    std::string idx = index_text(index);
    cluster_head(Line("elem").t(idx));
    position = 0;
    PSTRING(position, "sequence(", TOR_UNIT);
    for (int j = 1; j <= run.scatterers; ++j) {
      piece.assign(j == 1 ? "ref(" : ",ref(").append(run.base_names[static_cast<std::size_t>(j) - 1]).append(idx).append(")");
      PSTRING(position, piece, TOR_UNIT);
    }
    cluster_tail(position);
  }
}

void copy_scatterers(ArrayRun& run) {
  std::string file_name = ask_name(" Enter scatterer tor data file ");
  open_input(SCATTERERS_UNIT, file_name);
  std::string out;
  Line coor_sys_line;
  for (int index = 1; index <= run.elements; ++index) {
    std::string idx = index_text(index);
    // Line 3 of every copy of this element.
    coor_sys_line.clear().t("  coor_sys").X(8).t(" : ref(coor_sys_elem").t(idx).t("),");
    for (int j = 1; j <= run.scatterers; ++j) {
      read_numbers(SCATTERERS_UNIT, {run.record_lines});
      const int n = run.record_lines;
      for (int k = 1; k <= n; ++k) {
        std::string_view line = next_line(SCATTERERS_UNIT);
        std::string_view text = fld::trim(line.substr(0, TEXT_WIDTH));
        if (k == 1) {
          // The element index goes right after the object's name (its first word).
          std::size_t blank = text.find(' ');
          if (blank == std::string_view::npos) blank = text.size();
          out.assign(text.substr(0, blank)).append(idx).append(text.substr(blank));
          write_wrapped(TOR_UNIT, out, TEXT_WIDTH);
        } else if (k == 3) {
          write_line(TOR_UNIT, coor_sys_line);
        } else if (k < n) {
          write_wrapped(TOR_UNIT, text, TEXT_WIDTH);
        } else {
          write_line(TOR_UNIT, " ");
        }
      }
    }
    rewind_unit(SCATTERERS_UNIT);
  }
}
