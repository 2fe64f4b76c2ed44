// The array coordinate system and the element coordinate systems, read from the
// element position file.
#include "channels.h"
#include "elemfile.h"
#include "fields.h"
#include "quenlot.h"

int index_digits(int index) {
  if (index < 10) return 1;
  if (index < 100) return 2;
  if (index < 1000) return 3;
  return 4;
}

std::string index_text(int index) {
  std::string out;
  fld::I(out, index_digits(index), index);
  return out;
}

void write_coordinate_systems(ArrayRun& run) {
  // The array system's origin is always written in metres.
  write_line(TOR_UNIT, Line("array_coor_sys   coor_sys")
                           .nl()
                           .t("(")
                           .nl()
                           .t("  origin")
                           .X(9)
                           .t(" : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),")
                           .nl()
                           .t(")")
                           .nl());

  run.unit_label = skip_header_read_unit(POSITIONS_UNIT);
  const std::string& u = run.unit_label;
  ElementRecord& e = run.element;
  // A regular file gives the cycles the same records again: they are kept.
  const bool keep = unit_reads_file(POSITIONS_UNIT);
  run.records.clear();
  if (keep && run.elements > 0) run.records.reserve(static_cast<std::size_t>(run.elements));
  // The nine lines of an element's system have one layout for every index of as
  // many digits: built once for each digit count, their seven fields are written
  // anew for every element, and they go out together.
  Line lines;
  int layout_digits = 0;
  std::size_t at[7] = {};
  for (int index = 1; index <= run.elements; ++index) {
    unsigned given = 0;
    read_element_record(POSITIONS_UNIT, e, given);
    if (keep) run.records.push_back({e, given});
    const int digits = index_digits(index);
    if (digits != layout_digits) {
      // The name carries the record's own number in a field as wide as the index.
      lines.clear().t("coor_sys_elem");
      at[0] = lines.mark();
      lines.I(digits, 0).t("  coor_sys_grasp_angles").nl().t("(").nl().t("  origin         :struct(x:");
      at[1] = lines.mark();
      lines.E(14, 6, 0.0f).X(1).A(2, u).t(", y:");
      at[2] = lines.mark();
      lines.E(14, 6, 0.0f).X(1).A(2, u).t(", z:");
      at[3] = lines.mark();
      lines.E(14, 6, 0.0f).X(1).A(2, u).t("),").nl().t("  theta          :");
      at[4] = lines.mark();
      lines.E(14, 6, 0.0f).t(",").nl().t("  phi            :");
      at[5] = lines.mark();
      lines.E(14, 6, 0.0f).t(",").nl().t("  psi            :");
      at[6] = lines.mark();
      lines.E(14, 6, 0.0f)
          .t(",")
          .nl()
          .t("  base           : ref(array_coor_sys)")
          .nl()
          .t(")")
          .nl();
      layout_digits = digits;
    }
    lines.I_at(at[0], digits, e.number)
        .E_at(at[1], 14, 6, e.x)
        .E_at(at[2], 14, 6, e.y)
        .E_at(at[3], 14, 6, e.z)
        .E_at(at[4], 14, 6, e.theta)
        .E_at(at[5], 14, 6, e.phi)
        .E_at(at[6], 14, 6, e.psi);
    write_line(TOR_UNIT, lines);
  }
}

void next_element(ArrayRun& run, int index) {
  ElementRecord& e = run.element;
  // The cycle reads the same text as the first pass did, from the same line on: each
  // value its record gives is the one read then, and every other value is kept, as a
  // read keeps it (the record before, or the last one of the pass before).
  if (index < 1 || static_cast<std::size_t>(index) > run.records.size()) {
    read_element_record(POSITIONS_UNIT, e);
    return;
  }
  const ReadRecord& r = run.records[static_cast<std::size_t>(index) - 1];
  if (r.given & 1u << 0) e.number = r.values.number;
  if (r.given & 1u << 1) e.x = r.values.x;
  if (r.given & 1u << 2) e.y = r.values.y;
  if (r.given & 1u << 3) e.z = r.values.z;
  if (r.given & 1u << 4) e.theta = r.values.theta;
  if (r.given & 1u << 5) e.phi = r.values.phi;
  if (r.given & 1u << 6) e.psi = r.values.psi;
}
