// The scatterer data file that quenlot copies once per array element (what
// tmomview --scatterers writes), read back as the TOR text it holds, and its line
// counts checked against its objects.
//
// The file is a series of records: a count line (an integer n, any text after it
// ignored), then n lines of one object's text.  quenlot takes the first word of
// a record's line 1 as the object's name, replaces its line 3 with the element's
// coor_sys member and its line n with one blank.  So each record must hold one
// whole object: its header on line 1, its coor_sys member on line 3, its ")" on
// line n - 1 and an empty line n.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "finding.h"
#include "model.h"

namespace model {

// Whether a text is a scatterer data file: its first line that is not blank is a
// count line (an integer, perhaps with text after it, and no "(") and the line
// after it is no lone "(" (a TOR file whose first object is named by digits has
// its "(" there).
bool looks_like_scatterer_data(std::string_view text);

struct ScattererData {
  struct Record {
    std::uint32_t count_line = 0;  // the line of its count
    std::uint32_t count = 0;       // the lines it says follow
    std::uint32_t lines = 0;       // the lines that do follow (fewer at the end of the file)
    bool last_empty = true;        // its last line is empty (or blank)
    bool last_closes = false;      // its last line is a ")" alone
  };
  std::vector<Record> records;
  // The text as quenlot copies it: every count line, the last line of every
  // record (which quenlot writes as a blank) and whatever follows the last record
  // as an empty line, so that each object stands on the lines it has in the file.
  std::string tor_text;
  // Faults of the records themselves (check Scatterer, file 0, about nothing).
  std::vector<Finding> findings;
};

ScattererData read_scatterer_data(std::string_view text);

// The objects that the model read from the data file `file` against its records:
// each record one object from its line 1 to its line n - 1 with its coor_sys
// member on line 3 and an empty line n.  The findings (check Scatterer) are about
// the object, or about the record's count line when it holds none.
std::vector<Finding> check_scatterer_records(const Model& model, std::uint32_t file, const ScattererData& data);

}  // namespace model
