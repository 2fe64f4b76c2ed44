// The scatterer data file that quenlot copies once per array element, made from
// the TOR text of one element (what brenvik, altrosk or sundrel wrote).
//
// quenlot reads each object as a count line and that many lines.  In every copy
// it puts the element index after the first word of line 1, writes the element's
// "coor_sys : ref(coor_sys_elem<i>)," in place of line 3 and one blank in place of
// the last line; lines are read up to 120 characters.  Each element's cluster
// refers to base name + index, the base names being answers of at most 20
// characters.  So a record here holds the object's lines with its coor_sys member
// on line 3 and an empty line last, and an object whose copies would not be what
// the clusters refer to, or would not be valid object text, is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"

namespace model {

// Longest base name quenlot reads, and longest line it reads.
inline constexpr std::size_t BASE_NAME_WIDTH = 20;
inline constexpr std::size_t COPY_LINE_WIDTH = 120;

struct ScattererRecord {
  std::string name;               // the object's name: the base name quenlot is given
  std::uint32_t header_line = 0;  // where the object starts in the TOR text
  std::uint32_t object = 0;       // its place among the objects of the TOR text
  std::vector<std::string> lines;  // header, "(", the coor_sys member, ..., ")", ""
  // Its header and coor_sys member were laid out anew (written as one line each,
  // in this order); every other line stands as it stood.
  bool rebuilt = false;
};


// A mesh file that a tabulated_mesh object names, as written.
struct NamedMesh {
  std::string object;
  std::uint32_t line = 0;
  std::string file_name;
};

struct ScattererFile {
  std::vector<ScattererRecord> records;  // in the order of the objects
  // What would keep quenlot's copies from being what the clusters refer to (check
  // Scatterer, about an object of the text by its place) or the text from reading
  // (Syntax); in the order of their lines.
  std::vector<Finding> notes;
  std::vector<NamedMesh> meshes;
  bool syntax_error = false;  // the text did not read (its note is the one error)

  bool ok() const;
  std::size_t errors() const;
  std::size_t warnings() const;
  // The scatterer data file: every record as its count line and its lines.
  std::string data() const;
  // The answers quenlot asks after the array cluster name: the number of
  // scatterers per element, then each base name, one per line.
  std::string answers() const;
};

// Makes the records of the objects of a TOR text.
ScattererFile scatterer_file(std::string_view tor_text);

// What quenlot writes for one record at an element index (the copy's lines).
std::vector<std::string> quenlot_copy(const ScattererRecord& record, int element_index);

}  // namespace model
