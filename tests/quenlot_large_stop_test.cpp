// A large array's voltage generators (the entries are computed a batch of
// elements ahead of those being written, in chunks on several threads): every
// element's entries are those that one element after another gives, and a stop
// while an excitation record is read comes after every element before it is
// written, in the TOR file and on the console, and nothing of the elements after
// it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"

namespace {

constexpr int ELEMENTS = 1100;  // more than four batches of 256
constexpr int FEEDS = 2;

std::string positions() {
  std::string text = "large array\n++++\nm\n";
  for (int i = 1; i <= ELEMENTS; ++i)
    text += std::to_string(i) + " " + std::to_string((i % 40) * 0.5) + " " + std::to_string((i / 40) * 0.5) +
            " 0.0 " + std::to_string(i % 7) + ".5 " + std::to_string(i % 12 * 30) + " 15.0\n";
  return text;
}

// The excitation file with record `bad` replaced (0: none) and cut after `last` records.
std::string excitation(int bad, const std::string& replacement, int last = ELEMENTS) {
  std::string text = "taper\n++++\n";
  for (int i = 1; i <= last; ++i)
    text += i == bad ? replacement + "\n" : std::to_string(i) + " -" + std::to_string(i % 10) + ".5 " +
                                                std::to_string(i % 36 * 10) + ".0\n";
  return text;
}

const std::string ANSWERS = "run.tor\nrun.isp\n" + std::to_string(ELEMENTS) +
                            "\narray\n1\nwire\nscat.tor\n" + std::to_string(FEEDS) +
                            "\nrun.exi\n0.0 0.0 0.1\n0 0\n0.0 0.01 0.1\n-3 45\nvg\nrun.s2p\n0\n";

RunResult run_with(const TempDir& dir, const std::string& exi, const std::string& answers = ANSWERS) {
  dir.write("run.isp", positions());
  dir.write("scat.tor", "4\nwire  piecewise_straight_wire\n(\n  coor_sys : ref(x),\n\n");
  dir.write("run.exi", exi);
  dir.write("run.ans", answers);
  return run_in(dir, "quenlot", "1\nrun.ans\n");
}

// The first `count` lines of a text.
std::string first_lines(const std::string& text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < count && at != std::string::npos; ++k) {
    at = text.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? text : text.substr(0, at);
}

std::size_t line_count(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// The answers for the first `elements` records, with a generator cycle for each
// feed count given (each feed at its own place and weight).
std::string cycle_answers(int elements, const std::vector<int>& feed_counts) {
  std::string text = "run.tor\nrun.isp\n" + std::to_string(elements) + "\narray\n1\nwire\nscat.tor\n";
  for (int feeds : feed_counts) {
    text += std::to_string(feeds) + "\nrun.exi\n";
    for (int g = 1; g <= feeds; ++g) {
      text += "0.0" + std::to_string(g) + " -0.0" + std::to_string(g % 3) + " 0.1\n";
      if (feeds >= 2) text += "-" + std::to_string(g % 4) + ".5 " + std::to_string(g * 17) + "\n";
    }
    text += "vg\nrun.s" + std::to_string(feeds) + "p\n";
  }
  return text + "0\n";
}

// The lines of each generator's entries in a TOR file, one string a generator.
std::vector<std::string> generator_entries(const std::string& tor) {
  std::vector<std::string> entries;
  const std::string header = "vg                    voltage_generator\n(\n  generators      :sequence\n(\n";
  for (std::size_t at = tor.find(header); at != std::string::npos; at = tor.find(header, at)) {
    at += header.size();
    entries.push_back(tor.substr(at, tor.find("   ),\n", at) - at));
  }
  return entries;
}

}  // namespace

TEST(QuenlotLargeStop, EveryElementHasTheEntriesOfOneElementAfterAnother) {
  // Below 1024 elements the entries are made one element after another; above, on
  // threads.  The same records give the same entries, element by element, in cycles
  // whose text per element has several lengths.
  const std::vector<int> feed_counts = {1, 3, 16};
  TempDir one_by_one_dir, threads_dir;
  const RunResult one_by_one = run_with(one_by_one_dir, excitation(0, ""), cycle_answers(1000, feed_counts));
  ASSERT_EQ(one_by_one.status, 0) << one_by_one.err;
  const RunResult threads = run_with(threads_dir, excitation(0, ""), cycle_answers(ELEMENTS, feed_counts));
  ASSERT_EQ(threads.status, 0) << threads.err;
  const std::vector<std::string> expected = generator_entries(one_by_one_dir.read("run.tor"));
  const std::vector<std::string> got = generator_entries(threads_dir.read("run.tor"));
  ASSERT_EQ(expected.size(), feed_counts.size());
  ASSERT_EQ(got.size(), feed_counts.size());
  for (std::size_t c = 0; c < feed_counts.size(); ++c) {
    SCOPED_TRACE(std::to_string(feed_counts[c]) + " feeds");
    const std::size_t per_element = 2 * static_cast<std::size_t>(feed_counts[c]);
    EXPECT_EQ(line_count(expected[c]), 1000 * per_element);
    EXPECT_EQ(line_count(got[c]), static_cast<std::size_t>(ELEMENTS) * per_element);
    EXPECT_TRUE(first_lines(got[c], 1000 * per_element) == expected[c]) << "the first 1000 elements differ";
    // The console shows the entries as the TOR file has them.
    EXPECT_NE(threads.out.find(got[c]), std::string::npos) << "the console's entries differ";
  }
}

TEST(QuenlotLargeStop, AnExcitationRecordThatStopsTheRunEndsTheFilesAtTheElementBefore) {
  TempDir full_dir;
  const RunResult full = run_with(full_dir, excitation(0, ""));
  ASSERT_EQ(full.status, 0) << full.err;
  const std::string full_tor = full_dir.read("run.tor");
  // The entries start after the generator's four header lines; two lines a feed.
  const std::size_t header_end = full_tor.find("vg                    voltage_generator\n");
  ASSERT_NE(header_end, std::string::npos);
  const std::size_t entries_line = line_count(full_tor.substr(0, header_end)) + 4;

  struct Case {
    const char* what;
    int element;  // the record that stops the run
    std::string exi;
    std::string condition;
  };
  const std::vector<Case> cases = {
      {"first batch", 3, excitation(3, "3 abc 0.0"), "list-directed I/O syntax error"},
      {"second batch, while the first is computed", 300, excitation(300, "300 q 0.0"),
       "list-directed I/O syntax error"},
      {"at a batch's first record", 513, excitation(513, "513 x"), "list-directed I/O syntax error"},
      {"the file runs out in the last batch", 1050, excitation(0, "", 1049), "end-of-file during read"},
      {"the last record", ELEMENTS, excitation(ELEMENTS, "1100 0.0 y"), "list-directed I/O syntax error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const RunResult r = run_with(dir, c.exi);
    EXPECT_EQ(r.status, 1);
    // Two header lines before the records.
    EXPECT_EQ(r.err, "quenlot: error: " + c.condition + ", unit 34, file run.exi, line " +
                         std::to_string(c.element + 2) + "\n");
    const std::string expected =
        first_lines(full_tor, entries_line + 2 * FEEDS * static_cast<std::size_t>(c.element - 1));
    const std::string tor = dir.read("run.tor");
    EXPECT_EQ(tor.size(), expected.size());
    EXPECT_TRUE(tor == expected) << "not the complete file up to the element before the stop";
    // The console shows the same entries, up to the same element.
    EXPECT_TRUE(r.out == full.out.substr(0, r.out.size())) << "not a beginning of the console output";
    const std::string last_entry = expected.substr(expected.rfind('\n', expected.size() - 2) + 1);
    EXPECT_EQ(r.out.substr(r.out.size() - last_entry.size()), last_entry);
  }
}
