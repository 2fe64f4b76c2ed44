// The array coordinate system and the element coordinate systems, read from the
// element position file.
#include "channels.h"
#include "elemfile.h"
#include "fields.h"
#include "quenlot.h"

void write_coordinate_systems(ArrayRun& run) {
  // The array system's origin is always written in metres.
  write_line(ARRAY_TOR_CHANNEL, Line("array_coor_sys   coor_sys")
                           .nl()
                           .t("(")
                           .nl()
                           .t("  origin")
                           .X(9)
                           .t(" : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),")
                           .nl()
                           .t(")")
                           .nl());

  run.unit_label = skip_header_read_unit(POSITIONS_CHANNEL);
  const std::string& u = run.unit_label;
  // Every element's system is one block of lines of one layout for each count of
  // index digits, made when first needed; only its fields change.
  FixedLine blocks[MAX_INDEX_DIGITS];
  auto block_for = [&](int digits) -> FixedLine& {
    FixedLine& b = blocks[digits - 1];
    if (!b.text().empty()) return b;
    b.t("coor_sys_elem").I(digits).t("  coor_sys_grasp_angles").nl().t("(").nl();
    b.t("  origin         :struct(x:").E(14, 6).X(1).A(2, u).t(", y:").E(14, 6).X(1).A(2, u);
    b.t(", z:").E(14, 6).X(1).A(2, u).t("),").nl();
    b.t("  theta          :").E(14, 6).t(",").nl();
    b.t("  phi            :").E(14, 6).t(",").nl();
    b.t("  psi            :").E(14, 6).t(",").nl().t("  base           : ref(array_coor_sys)").nl();
    b.t(")").nl();
    return b;
  };
  ElementRecord& e = run.element;
  // A regular file gives the cycles the same records again: they are kept.
  const bool keep = channel_reads_file(POSITIONS_CHANNEL);
  run.records.clear();
  if (keep && run.elements > 0) run.records.reserve(static_cast<std::size_t>(run.elements));
  for (int index = 1; index <= run.elements; ++index) {
    unsigned given = 0;
    read_element_record(POSITIONS_CHANNEL, e, given);
    if (keep) run.records.push_back({e, given});
    // The name carries the record's own number in a field as wide as the index.
    FixedLine& block = block_for(index_digits(index));
    write_line(ARRAY_TOR_CHANNEL, block.fill(e.number, e.x, e.y, e.z, e.theta, e.phi, e.psi));
  }
}

void next_element(ArrayRun& run, int index) {
  ElementRecord& e = run.element;
  // The cycle reads the same text as the first pass did, from the same line on: each
  // value its record gives is the one read then, and every other value is kept, as a
  // read keeps it (the record before, or the last one of the pass before).
  if (index < 1 || static_cast<std::size_t>(index) > run.records.size()) {
    read_element_record(POSITIONS_CHANNEL, e);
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
