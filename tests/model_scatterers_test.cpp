// The scatterer data file made from one element's TOR text: the records quenlot
// reads, the objects laid out anew so that their coor_sys member is line 3, and
// the objects refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run.h"
#include "scatterers.h"
#include "tor.h"

namespace {

using model::ScattererFile;

// Turns a record's or a copy's lines into one string, so that a whole record can be compared with
// a single literal. Every line brings its line break along, so the empty line that ends a record
// shows up as one more "\n" after the object's own text.
std::string lines_text(const std::vector<std::string>& lines) { return joined(lines); }

const char* const STRAIGHT =
    "feed  piecewise_straight_wire\n"
    "(\n"
    "  coor_sys         : ref(cs),\n"
    "  nodes            : sequence\n"
    "    (\n"
    "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),\n"
    "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n"
    "    ),\n"
    "  radius           :  1.000000E-03 m \n"
    ")\n";

// The text goes on for three characters after the closing ")\n": a blank, a line break and another
// line break. The first test cuts off exactly these three, so its substr must change along with
// this ending.
const char* const CURVED =
    "helix  curved_wire\n"
    "(\n"
    "  coor_sys         : ref(cs),\n"
    "  nodes            : sequence\n"
    "    (\n"
    "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m , radius:  1.000000E-03 m ),\n"
    "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m , radius:  1.000000E-03 m ),\n"
    "        )\n"
    ")\n"
    " \n"
    "\n";

TEST(ScattererFile, ObjectsInTheirUsualFormStandAsTheyAreWithTheEmptyLineAfterThem) {
  struct Case {
    const char* what;
    std::string tor;
    // The whole record expected, including the empty line that follows the object.
    std::string record;
  };
  // The coor_sys member has no comma here and the file name contains a blank. Neither is a reason
  // to rebuild the object, and both must come through unchanged.
  const std::string mesh =
      "ground  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : ground plate.msh\n)\n";
  // A coordinate-system name of 34 or 35 characters: the line, then an empty one.
  const std::string cs35 = "a_coordinate_system_name_of_35_chr";
  const std::string wire35 = "w  piecewise_straight_wire\n(\n  coor_sys         : ref(" + cs35 +
                             "),\n\n  nodes            : sequence\n    (\n    ),\n  radius           :  1.0 m\n)\n";
  const Case cases[] = {
      {"piecewise_straight_wire", STRAIGHT, std::string(STRAIGHT) + "\n"},
      // The blank and empty lines after the object are none of its lines.
      {"curved_wire", CURVED, std::string(CURVED).substr(0, std::string(CURVED).size() - 3) + "\n"},
      // Its coor_sys member ends without a comma: the copy's line 3 has one, which
      // the next member takes.
      {"tabulated_mesh", mesh, mesh + "\n"},
      {"coor_sys line and an empty line", wire35, wire35 + "\n"},
      {"trailing blanks kept, CR LF read as LF",
       "w  curved_wire   \r\n(\r\n  coor_sys : ref(cs)  \r\n  nodes : sequence()\r\n)\r\n",
       "w  curved_wire   \n(\n  coor_sys : ref(cs)  \n  nodes : sequence()\n)\n\n"},
  };
  for (const Case& c : cases) {
    const ScattererFile f = model::scatterer_file(c.tor);
    // The text after << is evaluated only when the assertion fails, so front() is not called on
    // the empty notes of a good file. The ASSERT forms here also leave the test before records[0]
    // is read from an empty list.
    ASSERT_TRUE(f.ok()) << c.what << ": " << f.notes.front().message;
    ASSERT_EQ(f.records.size(), 1u) << c.what;
    EXPECT_EQ(lines_text(f.records[0].lines), c.record) << c.what;
    // Matching text alone would not show how the record came about; this flag tells that the
    // object's own lines were taken over rather than laid out anew.
    EXPECT_FALSE(f.records[0].rebuilt) << c.what;
  }
}

TEST(ScattererFile, AHeaderOrCoorSysMemberBrokenOverLinesIsPutTogetherOnItsLine) {
  struct Case {
    const char* what;
    std::string tor;
    std::string record;
  };
  // With the 25 characters before it this name makes 65, so the line is already long before the
  // closing ")" is reached. That is why the break falls inside the member here and not after it as
  // in the test above.
  const std::string cs = "a_coordinate_system_name_of_40_character";
  const std::string nodes = "  nodes            : sequence\n    (\n    ),\n  radius           :  1.0 m\n)\n";
  const Case cases[] = {
      // A coordinate-system name of 36 to 40 characters: "ref(" and the name on
      // one line, ")," alone on the next.  quenlot would put its own line 3 before
      // that ")," and keep it.
      {"coor_sys member over two lines",
       "w  piecewise_straight_wire\n(\n  coor_sys         : ref(" + cs + "\n),\n" + nodes,
       "w  piecewise_straight_wire\n(\n  coor_sys         : ref(" + cs + "),\n" + nodes + "\n"},
      // The mesh reference's member has no comma: ")" alone, and the next member.
      {"tabulated_mesh coor_sys over two lines",
       "g  tabulated_mesh\n(\n  coor_sys         : ref(" + cs + "\n)\n  file_name        : g.msh\n)\n",
       "g  tabulated_mesh\n(\n  coor_sys         : ref(" + cs + "),\n  file_name        : g.msh\n)\n\n"},
      // A header whose pending line passed 60 characters is followed by an empty
      // line, which would make "(" line 3.
      {"header and an empty line", "w  piecewise_straight_wire\n\n(\n  coor_sys         : ref(cs),\n" + nodes,
       "w  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n" + nodes + "\n"},
      {"header and ( on one line", "w  curved_wire (\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n",
       "w  curved_wire\n(\n  coor_sys         : ref(cs),\n  nodes : sequence()\n)\n\n"},
      // Blanks before the name, or a tab after it, would put the index elsewhere.
      {"blanks before the name", "  w  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n",
       "w  curved_wire\n(\n  coor_sys         : ref(cs),\n  nodes : sequence()\n)\n\n"},
      {"tab after the name", "w\tcurved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n",
       "w  curved_wire\n(\n  coor_sys         : ref(cs),\n  nodes : sequence()\n)\n\n"},
      // coor_sys not first: it moves to line 3; the member before it keeps its
      // comma, which then stands before ")".
      {"coor_sys last", "w  curved_wire\n(\n  nodes : sequence(),\n  coor_sys : ref(cs)\n)\n",
       "w  curved_wire\n(\n  coor_sys         : ref(cs),\n  nodes : sequence(),\n)\n\n"},
      {"coor_sys among members on one line",
       "w  piecewise_straight_wire\n(\n  radius : 1 m, coor_sys : ref(cs), nodes : sequence()\n)\n",
       "w  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  radius : 1 m,  nodes : sequence()\n)\n\n"},
  };
  for (const Case& c : cases) {
    const ScattererFile f = model::scatterer_file(c.tor);
    ASSERT_TRUE(f.ok()) << c.what << ": " << f.notes.front().message;
    ASSERT_EQ(f.records.size(), 1u) << c.what;
    EXPECT_EQ(lines_text(f.records[0].lines), c.record) << c.what;
    // The flag must be set in every one of these cases, also where only blanks or a tab in the
    // header differ from the usual form.
    EXPECT_TRUE(f.records[0].rebuilt) << c.what;
  }
}

// What quenlot writes for a record: the name with the index, its own coor_sys
// line, the other lines without trailing blanks, one blank for the last.
TEST(ScattererFile, QuenlotsCopyOfARecordReadsAsTheObjectInTheElementsFrame) {
  // CURVED follows STRAIGHT directly, so two records show that the blank lines ending the second
  // object do not count as an object of their own.
  const ScattererFile f = model::scatterer_file(std::string(STRAIGHT) + CURVED);
  ASSERT_EQ(f.records.size(), 2u);
  // Index 12 is appended to the name without a separator, giving feed12, and also names the
  // coordinate system, coor_sys_elem12. The radius line shows the trimming, since its source ends
  // in a blank.
  EXPECT_EQ(lines_text(model::quenlot_copy(f.records[0], 12)),
            "feed12  piecewise_straight_wire\n"
            "(\n"
            "  coor_sys         : ref(coor_sys_elem12),\n"
            "  nodes            : sequence\n"
            "    (\n"
            "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),\n"
            "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n"
            "    ),\n"
            "  radius           :  1.000000E-03 m\n"
            ")\n"
            " \n");
  // Both copies read as objects of the element's coordinate system.
  std::string copies;
  // Both copies get the same index and are read as one text, as objects of one element. This
  // checks that the blank line closing each copy is valid between objects.
  for (const auto& r : f.records) copies += lines_text(model::quenlot_copy(r, 3));
  model::TorReader reader;
  model::SyntaxError error;
  std::vector<std::string> seen;
  ASSERT_TRUE(reader.read(
      copies,
      [&](const model::TorObject& o) {
        // A missing member gives a null pointer, which is written as "-". The comparison below
        // then fails with a readable difference instead of dereferencing null.
        const model::Value* cs = o.member("coor_sys");
        seen.push_back(std::string(o.name) + " " + std::string(o.type) + " " + (cs ? std::string(cs->text) : "-"));
      },
      error))
      << error.line << ": " << error.message;
  EXPECT_EQ(seen, (std::vector<std::string>{"feed3 piecewise_straight_wire coor_sys_elem3",
                                            "helix3 curved_wire coor_sys_elem3"}));
}

TEST(ScattererFile, DataHasEachRecordAfterItsCountAndTheAnswersTheBaseNamesInOrder) {
  const std::string tor = "b  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n"
                          "a  tabulated_mesh\n(\n  coor_sys : ref(cs)\n  file_name : a.msh\n)\n";
  const ScattererFile f = model::scatterer_file(tor);
  ASSERT_TRUE(f.ok());
  // The count covers the closing empty line as well: five lines of the object and one empty line
  // make 6. A reader that takes as many lines as the count says therefore lands on the next count.
  EXPECT_EQ(f.data(),
            "6\nb  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n\n"
            "6\na  tabulated_mesh\n(\n  coor_sys : ref(cs)\n  file_name : a.msh\n)\n\n");
  // The first line is the number of objects, then come their names in the order of the text. The
  // object b stands before a in the input so that sorting would be noticed.
  EXPECT_EQ(f.answers(), "2\nb\na\n");
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_EQ(f.meshes[0].object, "a");
  EXPECT_EQ(f.meshes[0].line, 9u);
  EXPECT_EQ(f.meshes[0].file_name, "a.msh");
}

TEST(ScattererFile, ObjectsWhoseCopiesWouldBreakAreRefusedByNameAndLine) {
  const std::string wire = "  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n";
  // Line 4 of 121 characters.
  const std::string long_line = "w  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence(" +
                                std::string(87, ' ') + "struct(x: 1 m))\n)\n";
  struct Case {
    const char* what;
    std::string tor;
    // The line the note must carry: the object's header line for a finding about an object, even
    // if its message names another line, the place of the error for a syntax error, and 0 when the
    // text has no objects.
    std::uint32_t line;
    std::string message;  // a part of it
  };
  // The 21-character name shows the harm: cut to 20 characters it ends in "t", so element 1 would
  // be referred to as "...rst1" while the copy is called "...rstu1". The over-long line is built
  // from 19 characters, 87 blanks and 15 more, 121 in all, one above the limit.
  const Case cases[] = {
      {"no coor_sys", "c  scatterer_cluster\n(\n  scatterers : sequence(ref(a))\n)\n", 1,
       "object 'c': it has no coor_sys member"},
      {"no scatterer", "f  frequency_range\n(\n  frequency_range : struct(start_frequency: 1 GHz)\n)\n", 1,
       "object 'f': a frequency_range is no scatterer"},
      {"a cut has a coor_sys but is no scatterer",
       "cut  spherical_cut\n(\n  coor_sys : ref(cs),\n  frequency : ref(f)\n)\n", 1,
       "object 'cut': a spherical_cut is no scatterer"},
      {"coordinate system", "cs  coor_sys_grasp_angles\n(\n  origin : struct(x: 0 m, y: 0 m, z: 0 m),\n)\n", 1,
       "a coor_sys_grasp_angles is no scatterer"},
      {"no name", wire, 1, "the curved_wire object: it has no name"},
      {"name of 21 characters", "abcdefghijklmnopqrstu" + wire, 1,
       "object 'abcdefghijklmnopqrstu': its name has 21 characters; quenlot reads base names of at most 20, so the "
       "element clusters would refer to 'abcdefghijklmnopqrst1', not to the copy 'abcdefghijklmnopqrstu1'"},
      // A header cut at column 80 and continued: the whole name is meant.
      {"header over two lines", std::string(70, 'n') + "  piecewis\ne_straight_wire\n(\n  coor_sys : ref(cs),\n)\n", 1,
       "object '" + std::string(70, 'n') + "': its name has 70 characters"},
      {"two words", "my dipole  curved_wire\n(\n  coor_sys : ref(cs),\n  nodes : sequence()\n)\n", 1,
       "its name is more than one word"},
      {"duplicate", "w" + wire + "w" + wire, 6, "object 'w': the object on line 1 has the same name"},
      {"quenlot's cluster names", "elem" + wire, 1, "object 'elem': its copies would have the names quenlot gives its element clusters"},
      {"quenlot's coordinate systems", "coor_sys_elem" + wire, 1, "element coordinate systems (coor_sys_elem1"},
      {"coor_sys no ref", "w  curved_wire\n(\n  coor_sys : cs,\n  nodes : sequence()\n)\n", 1,
       "its coor_sys member is no ref(...)"},
      {"two coor_sys", "w  curved_wire\n(\n  coor_sys : ref(a),\n  coor_sys : ref(b)\n)\n", 1,
       "it has 2 coor_sys members"},
      {"line over 120 characters", long_line, 1, "line 4 has 121 characters, and quenlot reads 120"},
      {"syntax error", "w  curved_wire\n(\n  coor_sys : ref(cs\n", 3, "this ref( is not closed"},
      {"nothing", "\n\n", 0, "there are no objects to copy"},
  };
  for (const Case& c : cases) {
    const ScattererFile f = model::scatterer_file(c.tor);
    EXPECT_FALSE(f.ok()) << c.what;
    ASSERT_FALSE(f.notes.empty()) << c.what;
    // The last note is the one compared, so a case does not depend on what may have been noted
    // before it. The assertion above keeps back() from being called on an empty list.
    const auto& n = f.notes.back();
    EXPECT_EQ(n.severity, model::Severity::Error) << c.what;
    EXPECT_EQ(n.line, c.line) << c.what;
    EXPECT_NE(n.message.find(c.message), std::string::npos) << c.what << ": " << n.message;
  }
  // The good objects of a file are kept, the refused ones named.
  const ScattererFile mixed = model::scatterer_file("a" + wire + wire + "b" + wire);
  EXPECT_EQ(mixed.errors(), 1u);
  // The finding names the object it is about by its place in the text.
  ASSERT_EQ(mixed.notes.size(), 1u);
  EXPECT_EQ(mixed.notes[0].subject.what, model::Subject::What::Object);
  // Objects are counted from 0 in the order of the text, and the refused one counts too: the
  // nameless object between a and b is number 1.
  EXPECT_EQ(mixed.notes[0].subject.object, 1);
  // The count is that of the objects kept, so it must agree with the two names after it, not with
  // the three objects read.
  EXPECT_EQ(mixed.answers(), "2\na\nb\n");
}

TEST(ScattererFile, NamesWhoseCopiesMayMeetInALargeArrayAreWarnedAbout) {
  // The extra text goes in as complete lines between coor_sys and nodes, so it has to bring its
  // own indent, comma and line break.
  auto wire = [](const std::string& name, const std::string& extra = "") {
    return name + "  curved_wire\n(\n  coor_sys : ref(cs),\n" + extra + "  nodes : sequence()\n)\n";
  };
  struct Case {
    const char* what;
    std::string tor;
    std::string message;  // empty: no warning
  };
  // Names meet when one is the other followed by digits that can begin an element number. Element
  // 21's copy of dip and element 1's copy of dip2 are both dip21. With dip0 the number would have
  // to start with 0, which no element number does. With dip1000 the first meeting is dip10001, at
  // element 10001, beyond the 9999 considered.
  const Case cases[] = {
      {"name and name with digits", wire("dip") + wire("dip2"),
       "in an array of 21 or more elements 'dip21' is both element 21's copy of 'dip' and element 1's copy of 'dip2'"},
      {"cluster name with digits", wire("elem5"),
       "in an array of 51 or more elements 'elem51' is both quenlot's cluster of element 51 and element 1's copy of 'elem5'"},
      {"coordinate-system name with digits", wire("coor_sys_elem1"), "'coor_sys_elem11' is both quenlot's coordinate system of element 11"},
      {"a digit 0 after the name never meets", wire("dip") + wire("dip0"), ""},
      {"beyond 9999 elements", wire("dip") + wire("dip1000"), ""},
      {"names that differ otherwise", wire("dip1") + wire("dip2"), ""},
      {"a reference to another object of the file", wire("a") + wire("b", "  mesh : ref(a),\n"),
       "object 'b' refers to 'a', another object of this file: every element's copy refers to that one object"},
      {"a reference to something else", wire("b", "  mesh : ref(elsewhere),\n"), ""},
  };
  for (const Case& c : cases) {
    const ScattererFile f = model::scatterer_file(c.tor);
    // A warning does not refuse anything: the file stays usable, because the clash depends on the
    // size of the array.
    EXPECT_TRUE(f.ok()) << c.what;
    // These cases end here, as there is no notes[0] to look at below when nothing was warned
    // about.
    if (c.message.empty()) {
      EXPECT_EQ(f.warnings(), 0u) << c.what << ": " << f.notes.front().message;
      continue;
    }
    // One warning is expected for a pair, although it meets more than once: dip and dip2 also
    // share dip22, from elements 22 and 2. The message names the first meeting, which gives the
    // smallest array affected.
    ASSERT_EQ(f.warnings(), 1u) << c.what;
    EXPECT_EQ(f.notes[0].severity, model::Severity::Warning);
    EXPECT_EQ(f.notes[0].check, model::Check::Scatterer);
    EXPECT_NE(f.notes[0].message.find(c.message), std::string::npos) << c.what << ": " << f.notes[0].message;
  }
}

}  // namespace
