// From one element to the array: brenvik writes the element (cup, crossed
// dipoles), tmomview --scatterers makes quenlot's scatterer data file and the
// answers for it, quenlot writes the array, and tmomview reads the array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model.h"
#include "run.h"
#include "scatterers.h"

namespace {

// The example element, and the same with a coordinate-system name of 40
// characters, whose coor_sys members brenvik breaks over two lines.
class ArrayWorkflow : public testing::TestWithParam<std::string> {};

TEST_P(ArrayWorkflow, AnElementOfBrenvikBecomesAnArrayWhoseCopiesAreAllPlacedAndReferenced) {
  TempDir dir;
  std::string answers = read_file(source_dir() + "/examples/brenvik/cup_crossed.ans");
  const std::size_t cs = answers.find("\ndipole_cs\n");
  ASSERT_NE(cs, std::string::npos);
  answers.replace(cs + 1, 9, GetParam());
  dir.write("cup_crossed.ans", answers);
  const RunResult element = run_in(dir, "brenvik", "1\ncup_crossed.ans\n");
  ASSERT_EQ(element.status, 0) << element.err;
  const bool broken = GetParam().size() > 35;
  EXPECT_EQ(dir.read("cup_crossed.tor").find("ref(" + GetParam() + "\n)") != std::string::npos, broken);

  const RunResult scatterers = run_in(dir, "tmomview", "", {"--scatterers", "element.sca", "cup_crossed.tor"});
  ASSERT_EQ(scatterers.status, 0) << scatterers.err;
  EXPECT_EQ(scatterers.err, "");
  EXPECT_EQ(scatterers.out, "3\nground_plane\ndipole_x\ndipole_y\n");
  const std::vector<std::string> names = {"ground_plane", "dipole_x", "dipole_y"};

  // Four elements in millimetres, the element's own unit; two of them tilted and
  // turned.  Each gets both dipoles fed, at their feed points 51 and 49 mm up.
  dir.write("four.isp", "2 x 2 elements, 400 mm apart\n++++\nmm\n1 0 0 0 0 0 0\n2 400 0 0 0 0 0\n"
                        "3 0 400 0 20 90 90\n4 400 400 0 20 90 135\n");
  dir.write("four.exi", "excitation\n++++\n1 0 0\n2 0 0\n3 -3 45\n4 -3 45\n");
  dir.write("array.ans", "array.tor\nfour.isp\n4\narray\n" + scatterers.out +
                             "element.sca\n2\nfour.exi\n0 0 51\n0 0\n0 0 49\n0 90\nvg\narray.s4p\n0\n");
  const RunResult array = run_in(dir, "quenlot", "1\narray.ans\n");
  ASSERT_EQ(array.status, 0) << array.err;

  const RunResult view = run_in(dir, "tmomview", "", {"array.tor"});
  EXPECT_EQ(view.status, 0) << view.out;
  EXPECT_NE(view.out.find("\n0 errors, 0 warnings\n"), std::string::npos) << view.out;

  model::Model m;
  ASSERT_TRUE(m.add_file(dir.file("array.tor")));
  m.finish();
  ASSERT_FALSE(m.read_failed());
  EXPECT_TRUE(m.duplicates.empty());
  ASSERT_EQ(m.meshes.size(), 1u);
  EXPECT_TRUE(m.meshes[0].ok);
  for (int i = 1; i <= 4; ++i) {
    const std::string index = std::to_string(i);
    // The element's cluster refers to every copy, and to nothing else.
    const std::int32_t cluster = m.find_object("elem" + index);
    ASSERT_GE(cluster, 0) << i;
    const model::Cluster* members = nullptr;
    for (const model::Cluster& c : m.clusters)
      if (c.object == static_cast<std::uint32_t>(cluster)) members = &c;
    ASSERT_NE(members, nullptr);
    ASSERT_EQ(members->members.size(), names.size()) << i;
    for (std::size_t j = 0; j < names.size(); ++j) {
      const std::int32_t copy = m.find_object(names[j] + index);
      ASSERT_GE(copy, 0) << names[j] << i;
      EXPECT_EQ(members->members[j].target, copy) << names[j] << i;
      // Placed in the element's own coordinate system, which the file defines.
      const model::Object& o = m.objects[static_cast<std::size_t>(copy)];
      ASSERT_GE(o.frame, 0) << o.name.view();
      const model::Frame& frame = m.frames[static_cast<std::size_t>(o.frame)];
      EXPECT_EQ(frame.name, "coor_sys_elem" + index) << o.name.view();
      EXPECT_GE(frame.object, 0) << o.name.view();
    }
    // The element's ground plane copy reads the one mesh file.
    const std::int32_t plane = m.find_object("ground_plane" + index);
    int uses = 0;
    for (const model::MeshUse& use : m.mesh_uses)
      if (use.object == plane) {
        ++uses;
        EXPECT_EQ(use.mesh, 0) << i;
        EXPECT_EQ(use.file_name, "cup_crossed.msh");
      }
    EXPECT_EQ(uses, 1) << i;
  }
  EXPECT_EQ(m.meshes[0].users.size(), 4u);
  ASSERT_EQ(m.generators.size(), 1u);
  EXPECT_EQ(m.generators[0].count, 8u);

  // quenlot's copies are what the writer says quenlot makes of each record.
  const model::ScattererFile records = model::scatterer_file(read_file(dir.file("cup_crossed.tor")));
  ASSERT_EQ(records.records.size(), 3u);
  const std::string tor = dir.read("array.tor");
  for (int i = 1; i <= 4; ++i)
    for (const model::ScattererRecord& r : records.records) {
      const std::string copy = joined(model::quenlot_copy(r, i));
      EXPECT_NE(tor.find(copy), std::string::npos) << r.name << i << "\n" << copy;
    }
  EXPECT_EQ(dir.read("element.sca"), records.data());
  for (const model::ScattererRecord& r : records.records) EXPECT_EQ(r.rebuilt, broken) << r.name;
}

INSTANTIATE_TEST_SUITE_P(CoordinateSystemNames, ArrayWorkflow,
                         testing::Values("dipole_cs", "the_coordinate_system_of_the_dipoles_x40"));

}  // namespace
