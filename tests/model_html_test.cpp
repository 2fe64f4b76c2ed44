// The model document of tmomview's HTML page: what each member holds, the bytes
// of its arrays, the findings with their objects, and strings that can stand in a
// script element whatever the names hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "html.h"
#include "model_files.h"
#include "scene.h"

namespace {

const std::string WIRES =
    "dipole  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n"
    "     struct(x:  0.000000E+00 m, y:  0.000000E+00 m, z:  0.000000E+00 m),\n"
    "     struct(x:  1.000000E+00 m, y:  0.000000E+00 m, z:  0.000000E+00 m)\n    ),\n"
    "  radius           :  1.000000E-03 m\n)\n";

struct Page {
  std::unique_ptr<model::Model> m;
  std::vector<model::Finding> findings;
  std::string json;
  explicit Page(const Files& files, const std::vector<std::string>& names, const std::string& title = "t") {
    m = model_of(files, names);
    findings = m->findings;
    if (!m->read_failed()) {
      std::vector<model::Finding> checks = model::run_checks(*m, {});
      findings.insert(findings.end(), checks.begin(), checks.end());
    }
    model::sort_findings(findings);
    model::HtmlOptions options;
    options.title = title;
    json = model::html_model_json(*m, model::build_scene(*m, findings), findings, options);
  }
  bool has(const std::string& text) const { return json.find(text) != std::string::npos; }
};

TEST(HtmlModel, TheWiresPointsAsLittleEndianFloats) {
  const Page p({{"a.tor", WIRES}}, {"a.tor"});
  // (0, 0, 0) and (1, 0, 0): twelve zero bytes, then 00 00 80 3F and eight zero bytes.
  EXPECT_TRUE(p.has("\"wires\":{\"count\":1,\"part\":\"AAAAAA==\",\"points_of\":\"AgAAAA==\",\"mark\":\"AA==\","
                    "\"points\":\"AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAA\"}"))
      << p.json;
  EXPECT_TRUE(p.has("\"parts\":{\"name\":[\"dipole\"],\"type\":[0],\"types\":[\"piecewise_straight_wire\"],"
                    "\"file\":\"AAAAAA==\",\"line\":\"AQAAAA==\",\"mark\":\"AA==\"}"))
      << p.json;
  EXPECT_TRUE(p.has("\"unit\":\"m\",\"unit_metres\":1,"));
  EXPECT_TRUE(p.has("\"box\":[0,0,0,1,0,0]"));
  EXPECT_TRUE(p.has("\"feeds\":{\"count\":0,\"part\":\"\",\"number\":\"\",\"mark\":\"\",\"points\":\"\"}"));
}

TEST(HtmlModel, PatchesWithTheirTablesAndLines) {
  const std::string mesh =
      "[version]\nTICRA Mesh File, Version 1.0\n[title]\n test\n[region] 0\n 1.0  1.0  0.\n"
      "[node] 1\n 0.0 0.0 0.0\n[node] 2\n 1.0 0.0 0.0\n[node] 3\n 0.0 1.0 0.0\n"
      "[patch]   7\n 3    0   0  0.0000  0.0000\n     1     2     3\n";
  const Page p({{"p.msh", mesh}}, {"p.msh"});
  EXPECT_TRUE(p.has("\"patches\":{\"count\":1,\"part\":\"AAAAAA==\",\"kind\":\"Aw==\",\"number\":\"BwAAAA==\","
                    "\"line\":\"DQAAAA==\",\"mark\":\"AQ==\","))
      << p.json;  // patch 7 on line 13, marked by the warning that no tabulated_mesh names its file
  EXPECT_TRUE(p.has("\"3\":{\"triangles\":[0,1,2],\"sides\":[[0,1],[1,2],[2,0]]}")) << p.json;
  EXPECT_TRUE(p.has("\"name\":[\"p.msh\"],\"type\":[0],\"types\":[\"mesh file\"]"));
}

// Laid out on threads (the names and types of runs of the parts, and, with no
// finding that names a line or a part, the wires and the feeds apart), the
// document is the one laid out on one: with findings and without.
TEST(HtmlModel, LaidOutOnThreadsAsOnOne) {
  std::string wires;
  for (const char* name : {"w1", "w2", "w3", "w4", "w5", "w6", "w7"}) {
    std::string w = WIRES;
    w.replace(0, 6, name);
    wires += w;
  }
  auto m = model_of({{"a.tor", wires + WIRES + WIRES}}, {"a.tor"});
  std::vector<model::Finding> found = m->findings;
  std::vector<model::Finding> checks = model::run_checks(*m, {});
  found.insert(found.end(), checks.begin(), checks.end());
  model::sort_findings(found);
  ASSERT_FALSE(found.empty());
  for (const std::vector<model::Finding>& findings : {std::vector<model::Finding>{}, found}) {
    const model::Scene scene = model::build_scene(*m, findings);
    model::HtmlOptions one, threads;
    threads.parallel_from = 1;
    const std::string json = model::html_model_json(*m, scene, findings, one);
    EXPECT_NE(json.find("\"name\":[\"w1\",\"w2\",\"w3\",\"w4\",\"w5\",\"w6\",\"w7\""), std::string::npos) << json;
    EXPECT_EQ(model::html_model_json(*m, scene, findings, threads), json) << findings.size();
  }
}

TEST(HtmlModel, FindingsWithTheirObjectPartAndBox) {
  // A reference to a coordinate system that no file defines: a finding on the
  // wire's coor_sys line, about the wire; one about a whole file has no object.
  const Page p({{"a.tor", WIRES}}, {"a.tor", "missing.tor"});
  ASSERT_FALSE(p.findings.empty());
  EXPECT_TRUE(p.has("{\"file\":\"missing.tor\",\"line\":0,\"level\":\"error\",\"message\":\"cannot be read: No such file "
                    "or directory\",\"check\":\"file\",\"object\":null,\"part\":-1,\"box\":null}"))
      << p.json;
  const Page q({{"a.tor", WIRES + WIRES}}, {"a.tor"});
  // The second object of the same name: a finding on its header line (line 11).
  EXPECT_TRUE(q.has("\"line\":11,\"level\":\"error\"")) << q.json;
  EXPECT_TRUE(q.has("\"object\":\"dipole\",\"part\":1,\"box\":[0,0,0,1,0,0]")) << q.json;
}

TEST(HtmlModel, StringsStandInAScriptElement) {
  // A header that does not read: its finding quotes the name, a byte that is no
  // UTF-8 and all.
  std::string tor = WIRES;
  tor.replace(0, 6, "a</script>\xff\xc3\xa9&\"");
  const Page p({{"a.tor", tor}}, {"a.tor"}, "x</title>&");
  EXPECT_TRUE(p.has("\"message\":\"unexpected '\\\"' in the object header 'a\\u003c/script\\u003e\\ufffd\xc3\xa9\\u0026'\""))
      << p.json;
  EXPECT_TRUE(p.has("\"title\":\"x\\u003c/title\\u003e\\u0026\""));
  EXPECT_EQ(p.json.find('<'), std::string::npos);
}

TEST(HtmlPage, OneFileWithEverythingInIt) {
  if (!model::html_available()) GTEST_SKIP() << "this build has no three.js";
  const auto m = model_of({{"a.tor", WIRES}}, {"a.tor"});
  model::HtmlOptions options;
  options.title = "a.tor & <b>";
  const std::string page = model::html_text(*m, model::build_scene(*m, {}), {}, options);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(page.find("<title>a.tor &amp; &lt;b&gt; - tmomview</title>"), std::string::npos);
  EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
  // The model, three.js and the page's script, each in its own element, and no
  // place of the layout left.
  std::size_t scripts = 0;
  for (std::size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++scripts;
  EXPECT_EQ(scripts, 3u);
  EXPECT_NE(page.find(model::html_assets().three.substr(0, 200)), std::string::npos);
  for (const char* place : {"@TITLE@", "@STYLE@", "@THREE@", "@MODEL@", "@SCRIPT@"})
    EXPECT_EQ(page.find(place), std::string::npos) << place;
  EXPECT_EQ(page.find(" src="), std::string::npos);
}

}  // namespace
