// tmomview on what the generators write: every example of examples/ reads and
// checks without an error (the warnings it gives are listed here, each a fault of
// the model the example describes), and quenlot's array is placed as quenlot
// places its feeds.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fields.h"
#include "report.h"
#include "model_files.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

const char* const GENERATORS[] = {"brenvik", "altrosk", "pelvaro", "sundrel", "quenlot"};

std::set<std::string> names_in(const TempDir& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The lines of tmomview's output that are findings.
std::vector<std::string> findings_in(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& line : lines_of(out))
    if (line.find(": warning: ") != std::string::npos || line.find(": error: ") != std::string::npos)
      found.push_back(line);
  return found;
}

TEST(ExamplesInTmomview, EveryExampleReadsAndChecksWithoutError) {
  // The warnings of the examples: plates that meet without shared nodes (the corner
  // reflector without a centre plate, pelvaro's plates side by side) and helix
  // segments shorter than four wire radii (a last partial turn, a taper wound at
  // twice the density), and mesh files that no tabulated_mesh names (brenvik's
  // large plate and pelvaro's plates, which the analysis does not see until the
  // engineer adds one).
  const std::string unnamed = ": warning: no tabulated_mesh object names this mesh file: it is drawn, but the "
                              "analysis never sees it";
  const std::map<std::string, std::vector<std::string>> warnings = {
      {"brenvik/large_crossed.ans", {"large_crossed.msh" + unnamed}},
      {"altrosk/single.ans",
       {"single.msh:11: warning: distinct nodes 2 and 3 stand at the same point (0.5, 0, 0) m (and 1 more pair "
        "between the same plates): the patches are not joined there"}},
      {"pelvaro/pelvaro.ans",
       {"ground.msh" + unnamed, "ground.msh:129: warning: distinct nodes 26 and 87 stand at the same point (1.3, 0, 0) m (and 6 more pairs "
        "between the same plates): the patches are not joined there",
        "ground.msh:239: warning: distinct nodes 75 and 136 stand at the same point (1.9, 0, 0) m (and 6 more pairs "
        "between the same plates): the patches are not joined there"}},
      {"sundrel/helix_lh_plain.ans",
       {"helix_lh_plain.tor:150: warning: curved_wire 'helix': segment 129 (nodes 129 and 130) is 0.002256 m long, "
        "shorter than 4 times the wire radius 0.0008 m (the thin-wire model loses accuracy)"}},
      {"sundrel/helix_rh_taper_cup.ans",
       {"helix_rh_taper_cup.tor:153: warning: curved_wire 'helix': segments 132 to 150 are 0.002553 to 0.003184 m "
        "long, shorter than 4 times the wire radius 0.0008 m (the thin-wire model loses accuracy)"}},
  };
  std::size_t runs = 0;
  for (const char* prog : GENERATORS) {
    for (const auto& entry : fs::directory_iterator(source_dir() + "/examples/" + prog)) {
      const std::string answers = entry.path().filename().string();
      if (!ends_with(answers, ".ans")) continue;
      TempDir dir;
      fs::copy(entry.path().parent_path(), dir.path(), fs::copy_options::recursive);
      const std::set<std::string> before = names_in(dir);
      RunResult gen = run_in(dir, prog, "1\n" + answers + "\n");
      ASSERT_EQ(gen.status, 0) << prog << " " << answers << "\n" << gen.err;
      // Every TOR and mesh file it wrote (a mesh file that a TOR file names is read
      // once, as that object's).
      std::vector<std::string> args;
      for (const std::string& name : names_in(dir))
        if (!before.count(name) && (ends_with(name, ".tor") || ends_with(name, ".msh"))) args.push_back(name);
      ASSERT_FALSE(args.empty()) << prog << " " << answers;
      RunResult view = run_in(dir, "tmomview", "", args);
      const std::string key = std::string(prog) + "/" + answers;
      EXPECT_EQ(view.status, 0) << key << "\n" << view.out;
      auto it = warnings.find(key);
      EXPECT_EQ(findings_in(view.out), it == warnings.end() ? std::vector<std::string>{} : it->second) << key;
      ++runs;
    }
  }
  EXPECT_EQ(runs, 12u);
}

// What a model read from files says: its summary, every finding with its source
// line, and each object's text read again.
std::string account_of(const std::vector<std::string>& paths, std::uint64_t hold_limit) {
  model::Model m(model::file_system_reader(hold_limit));
  m.block_limits = model::BlockLimits{512, 1024};
  for (const std::string& p : paths) m.add_file(p);
  m.finish();
  std::string s = model::summary_text(m, model::ReportOptions{});
  std::vector<model::Finding> all = m.findings;
  if (!m.read_failed()) {
    std::vector<model::Finding> checks = model::run_checks(m, model::CheckOptions{});
    all.insert(all.end(), checks.begin(), checks.end());
  }
  model::sort_findings(all);
  for (const model::Finding& f : all) s += model::finding_text(m, f);
  for (const model::Object& o : m.objects) s += o.text(m.files);
  return s;
}

// A large file is read block by block and not held; what the model says of it
// is what it says of the same file held whole.
TEST(ExamplesInTmomview, AFileReadInBlocksSaysWhatTheFileHeldWholeSays) {
  std::size_t compared = 0;
  for (const char* prog : {"sundrel", "quenlot", "pelvaro"}) {
    TempDir dir;
    copy_example(dir, prog);
    for (const auto& entry : fs::directory_iterator(source_dir() + "/examples/" + prog)) {
      const std::string answers = entry.path().filename().string();
      if (!ends_with(answers, ".ans")) continue;
      ASSERT_EQ(run_in(dir, prog, "1\n" + answers + "\n").status, 0) << answers;
    }
    std::vector<std::string> paths;
    for (const std::string& name : names_in(dir))
      if (ends_with(name, ".tor") || ends_with(name, ".msh")) paths.push_back(dir.file(name));
    EXPECT_EQ(account_of(paths, 0), account_of(paths, std::uint64_t{1} << 40)) << prog;
    ++compared;
  }
  // Faults: the source lines of syntax errors, and the objects read after them.
  TempDir dir;
  std::string text;
  for (int k = 0; k < 40; ++k) {
    const std::string n = std::to_string(k);
    text += "w" + n + "  piecewise_straight_wire\n(\n  coor_sys : ref(open\n  nodes : sequence(\n"
            "    struct(x: 0 m, y: 0 m, z: 0 m),\n    struct(x: 0 m, y: 0 m, z: " + n + " m),\n  )\n)\n"
            "v" + n + "  piecewise_straight_wire\n(\n  nodes : sequence(\n    struct(x: 1 m, y: 0 m, z: 0 m),\n"
            "    struct(x: 1 m, y: 0 m, z: " + n + ".5 m),\n  ),\n  radius : 1 mm" + (k % 2 ? "" : " mm") + "\n)\n";
  }
  dir.write("faults.tor", text);
  const std::string held = account_of({dir.file("faults.tor")}, std::uint64_t{1} << 40);
  EXPECT_NE(held.find(":623:17: error: expected ',' or ')' after the value of 'radius'\n    radius : 1 mm mm\n"
                      "                  ^\n"),
            std::string::npos)
      << held;
  EXPECT_NE(held.find("objects: 20\n"), std::string::npos) << held;
  EXPECT_EQ(account_of({dir.file("faults.tor")}, 0), held);
  EXPECT_EQ(compared, 3u);
}

// A file opened to be read in blocks, once held whole or given another text, is
// read from memory (as a scatterer data file's TOR text is).
TEST(ExamplesInTmomview, AFileOpenedForBlocksIsHeldOnceReadWholeOrReplaced) {
  TempDir dir;
  dir.write("a.tor", "a  t\n(\n)\n");
  model::FileText text;
  std::string reason;
  ASSERT_TRUE(text.open(dir.file("a.tor"), reason, 0)) << reason;
  EXPECT_FALSE(text.held());
  EXPECT_EQ(text.head(), "a  t\n(\n)\n");
  EXPECT_EQ(text.view(), "");
  ASSERT_TRUE(text.hold(reason)) << reason;
  EXPECT_TRUE(text.held());
  EXPECT_EQ(text.view(), "a  t\n(\n)\n");
  ASSERT_TRUE(text.open(dir.file("a.tor"), reason, 0)) << reason;
  text.assign("b  t\n(\n)\n");
  EXPECT_TRUE(text.held());
  EXPECT_EQ(text.view(), "b  t\n(\n)\n");
  model::Model m([&](const std::string&, model::FileText& t, std::string& why) {
    if (!t.open(dir.file("a.tor"), why, 0)) return false;
    t.assign("b  t\n(\n)\n");
    return true;
  });
  m.add_file("a.tor");
  ASSERT_EQ(m.objects.size(), 1u);
  EXPECT_EQ(m.objects[0].name, "b");
}

// A file read in blocks that changes meanwhile cannot be read: the model says so.
TEST(ExamplesInTmomview, AFileThatChangesWhileItIsReadInBlocksCannotBeRead) {
  TempDir dir;
  std::string text;
  for (int k = 0; k < 200; ++k) text += "c" + std::to_string(k) + "  coor_sys\n(\n  origin : struct(x: 1 m, y: 0 m, z: 0 m)\n)\n";
  dir.write("a.tor", text);
  const model::FileReader base = model::file_system_reader(0);
  model::Model m([&](const std::string& path, model::FileText& t, std::string& reason) {
    if (!base(path, t, reason)) return false;
    dir.write("a.tor", text.substr(0, text.size() / 2));  // shorter, once it is open
    return true;
  });
  EXPECT_FALSE(m.add_file(dir.file("a.tor")));
  EXPECT_TRUE(m.read_failed());
  ASSERT_FALSE(m.findings.empty());
  EXPECT_EQ(m.findings.back().message, "cannot be read: the file changed while it was read");
}

TEST(ExamplesInTmomview, TheArrayStandsWhereQuenlotFeedsIt) {
  // The feed probe of every element rises from its origin to (0, 0, 0.1) of the
  // element; quenlot's first generator feeds each element at that local point,
  // placed by the element's GRASP angles.  tmomview places the probe's top through
  // the same element system: the same 32-bit values, so the same digits.
  TempDir dir;
  fs::copy(source_dir() + "/examples/quenlot", dir.path(), fs::copy_options::recursive);
  ASSERT_EQ(run_in(dir, "quenlot", "1\narray.ans\n").status, 0);
  const std::string text = dir.read("array.tor");
  auto m = model_of({{"array.tor", text}}, {"array.tor"});
  EXPECT_TRUE(finding_lines(*m).empty());
  ASSERT_EQ(m->generators.size(), 2u);
  const model::VoltageGenerator& single = m->generators[0];
  ASSERT_EQ(single.count, 4u);
  for (std::uint32_t e = 0; e < 4; ++e) {
    const std::string probe = "feed" + std::to_string(e + 1);
    const model::Object& o = m->objects[static_cast<std::size_t>(m->find_object(probe))];
    const std::array<float, 3> top = m->placed(m->wires[o.item], 1);
    std::string placed = "    struct(x:";
    fld::E(placed, 14, 6, top[0]);
    placed += " m , y:";
    fld::E(placed, 14, 6, top[1]);
    placed += " m , z:";
    fld::E(placed, 14, 6, top[2]);
    placed += " m ,";
    EXPECT_EQ(placed, m->files[0].line(m->item_line(single.object, e)).text) << probe;
  }
}

}  // namespace
