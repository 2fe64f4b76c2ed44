// The analysis objects as the library routines write them (frequency_range, mom,
// spherical_cut), with names long enough to break their lines, read back into the
// model and checked.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "model_files.h"
#include "report.h"
#include "run.h"
#include "toranal.h"
#include "torwire.h"

namespace {

const int ANSWERS = 50;
const int OUT = 41;

// A name of n characters: "abcdefghij" repeated.
std::string name_of(std::size_t n, char first = 'a') {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(first + static_cast<char>(i % 10));
  return s;
}
std::string field(const std::string& text) { return text + std::string(40 - text.size(), ' '); }

class Written : public ::testing::Test {
 protected:
  void SetUp() override {
    in_ = std::tmpfile();
    out_ = std::tmpfile();
    reset_channels(in_, out_);
    open_output(OUT, dir_.file("out.tor"));
  }
  void TearDown() override {
    close_all_channels(true);
    reset_channels();
    std::fclose(in_);
    std::fclose(out_);
  }
  std::string tor() {
    close_channel(OUT);
    return read_file(dir_.file("out.tor"));
  }
  TempDir dir_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};

TEST_F(Written, AnalysisObjectsAreReadAndTheirReferencesChecked) {
  const std::string range = name_of(38), plate = name_of(40, 'k'), cs = name_of(37, 'p');
  // The scatterer: a wire whose header and coordinate-system line break as well.
  const float x[2] = {0, 0}, y[2] = {0, 0}, z[2] = {0, 0.005f};
  STRAITW(2, x, y, z, 0.001f, 5, field(plate), field(cs));
  dir_.write("a.ans", range + "\n0.5, 3.0, 6\n2\nm1\n" + range + "\n" + plate + "\ncut1\n" + cs +
                          "\n-180 180 361\n0 90 2\n2\ncut.cut\n" + range + "\n");
  open_input(ANSWERS, dir_.file("a.ans"));
  FREQRAN(ANSWERS, OUT);
  MOMCOMM(ANSWERS, OUT);
  SPHERCUT(ANSWERS, OUT);
  const std::string text = tor();
  ASSERT_NE(text.find("  frequency        : ref(" + range + "\n),"), std::string::npos) << text;

  auto m = model_of({{"job.tor", text}}, {"job.tor"});
  // The coordinate system of the cut (and of the wire) is the engineer's, defined
  // in the analysis project.
  EXPECT_EQ(finding_lines(*m), (std::vector<std::string>{
                                   "job.tor:36: warning: spherical_cut 'cut1': its coordinate system '" + cs +
                                   "' is defined by none of these files (taken as the global frame)"}));
  ASSERT_EQ(m->frequency_ranges.size(), 1u);
  EXPECT_EQ(m->frequency_ranges[0].start_ghz, 0.5);
  EXPECT_EQ(m->frequency_ranges[0].end_ghz, 3.0);
  EXPECT_EQ(m->frequency_ranges[0].count, 6);
  ASSERT_EQ(m->moms.size(), 1u);
  EXPECT_EQ(m->moms[0].frequency.name, range);
  EXPECT_EQ(m->moms[0].scatterer.name, plate);
  ASSERT_EQ(m->cuts.size(), 1u);
  EXPECT_EQ(m->cuts[0].theta_points, 361);
  EXPECT_EQ(m->cuts[0].polarization, "circular");
  EXPECT_EQ(m->cuts[0].file_name, "cut.cut");

  model::ReportOptions options;
  const std::string summary = model::summary_text(*m, options);
  for (const std::string& line : {"  frequency_range " + range + ": 0.5 to 3 GHz, 6 frequencies",
                                  "  mom m1: frequency " + range + ", scatterer " + plate,
                                  "  spherical_cut cut1: theta -180 to 180 (361), phi 0 to 90 (2), circular, frequency " +
                                      range + ", coor_sys " + cs + ", file cut.cut",
                                  std::string("segment check at 3 GHz (the highest of frequency_range '") + range + "')"})
    EXPECT_NE(summary.find(line + "\n"), std::string::npos) << line << "\n" << summary;

  // The references that fail: a mom whose scatterer is the frequency range.
  const std::string wrong = text + "m2  mom\n(\n  frequency        : ref(" + range + "),\n  scatterer        : ref(" +
                            range + "),\n)\n";
  auto bad = model_of({{"job.tor", wrong}}, {"job.tor"});
  const std::vector<std::string> lines = finding_lines(*bad);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "job.tor:49: error: mom 'm2': its scatterer ref(" + range + ") names a frequency_range, not a scatterer");
}

}  // namespace
