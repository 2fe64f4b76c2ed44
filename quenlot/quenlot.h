// The array TOR generator: its channels, the values that live for the whole run,
// and the four parts of the run that write the TOR file, in the order they run.
#pragma once

#include <string>
#include <vector>

#include "elemfile.h"

inline constexpr int ARRAY_TOR_CHANNEL = 31;   // TOR output file
inline constexpr int POSITIONS_CHANNEL = 32;   // element position file (.isp)
inline constexpr int SCATTERERS_CHANNEL = 33;  // scatterer TOR data file
inline constexpr int EXCITATION_CHANNEL = 34;  // excitation file (.exi), one per cycle

// Element names carry at most four digits.
inline constexpr int MAX_ELEMENTS = 9999;

// The element index as it appears in names (elem<i>, coor_sys_elem<i>, the copies'
// names): its decimal digits, as many as it has.
constexpr int index_digits(int index) {
  int digits = 1;
  for (; index >= 10; index /= 10) ++digits;
  return digits;
}
inline std::string index_text(int index) { return std::to_string(index); }
// The most digits an element index has.
inline constexpr int MAX_INDEX_DIGITS = index_digits(MAX_ELEMENTS);

// One entry of the feed table: its position in the element's own system and its
// normalised complex weight.  Entries stay from cycle to cycle, so a null value in
// an answer keeps the position the entry had before.
struct Feed {
  float local[3] = {0.0f, 0.0f, 0.0f};
  float weight_re = 0.0f;
  float weight_im = 0.0f;
};

// An element record as the first pass over the element position file read it: the
// record after the read, and which of its seven values the record's text gave
// (bit k for the k-th, as read_element_record tells).
struct ReadRecord {
  ElementRecord values;
  unsigned given = 0;
};

// Every answer and record value has one variable for the whole run.
struct ArrayRun {
  int elements = 0;                     // N
  int scatterers = 0;                   // S
  std::vector<std::string> base_names;  // 20-character fields, one per scatterer
  std::string unit_label = "  ";        // from the element position file
  ElementRecord element;                // shared by the first pass and every cycle
  std::vector<ReadRecord> records;      // the first pass, for the cycles (see next_element)
  int record_lines = 0;                 // count line of a scatterer record
  int feeds = 0;                        // cycle answer
  std::vector<Feed> feed_table;
  float feed_amplitude = 0.0f;          // dB, one pair for all feeds
  float feed_phase = 0.0f;              // degrees
  int excitation_number = 0;            // excitation record: number, dB, degrees
  float excitation_amplitude = 0.0f;
  float excitation_phase = 0.0f;
};

// The array cluster, the scatterer base names and the element clusters.
void write_clusters(ArrayRun& run);
// array_coor_sys and one coor_sys_grasp_angles per element.
void write_coordinate_systems(ArrayRun& run);
// The next element record of a generator cycle, which reads the element position
// file again from the start of its records, into run.element.
void next_element(ArrayRun& run, int index);
// The scatterer objects copied once per element.
void copy_scatterers(ArrayRun& run);
// Voltage generator cycles until a cycle answer below 1.
void write_generators(ArrayRun& run);
