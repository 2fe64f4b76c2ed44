// The TOR reader: every form the writers produce, the positions of syntax
// errors, long sequences handed over item by item, and the number reader.
#include "tor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "f32.h"

namespace {

using model::SyntaxError;
using model::TorObject;
using model::TorReader;
using model::Value;
using model::ValueKind;

// A value as text, to compare whole trees: Number 1.5[mm], Ref(cs), Text'a b',
// Word, String"x", Empty, struct{x=...,y=...}, sequence[...].
std::string show(const TorObject& o, const Value& v) {
  // The kind shows in the result, so a value with the right text but the wrong kind still differs:
  // on as a Word gives Word:on, linear as a Text gives Text'linear'. A struct or sequence calls
  // show again for each child, one level of recursion for each level of nesting.
  std::string s;
  switch (v.kind) {
    case ValueKind::Empty: s = "Empty"; break;
    // The number keeps the spelling of the text, as v.text is not converted: 1.99526E+00 with the
    // unit V gives 1.99526E+00[V], and 30.000 without a unit gives 30.000 with no brackets.
    case ValueKind::Number: s = std::string(v.text) + (v.unit.empty() ? "" : "[" + std::string(v.unit) + "]"); break;
    case ValueKind::Word: s = "Word:" + std::string(v.text); break;
    case ValueKind::Text: s = "Text'" + std::string(v.text) + "'"; break;
    case ValueKind::String: s = "String\"" + std::string(v.text) + "\""; break;
    case ValueKind::Ref: s = "Ref(" + std::string(v.text) + ")"; break;
    case ValueKind::Struct:
    case ValueKind::Sequence: {
      // Both kinds hold children, but only those of a struct are printed with a name:
      // {x=1[m],y=2[m]} against [1,2]. One without children gives {} or [].
      const bool st = v.kind == ValueKind::Struct;
      s = st ? "{" : "[";
      bool first = true;
      for (const Value& c : o.children(v)) {
        if (!first) s += ",";
        first = false;
        if (st) s += std::string(c.name) + "=";
        s += show(o, c);
      }
      s += st ? "}" : "]";
      break;
    }
  }
  return s;
}

// What one read hands over, as strings of its own that stay valid after the reader is gone. The
// error means something only when ok is false; the two lists run in step, one entry in each for
// every object.
struct Read {
  bool ok = false;
  SyntaxError error;
  std::vector<std::string> objects;  // "name|type|header,open,close|members"
  std::vector<std::string> texts;    // each object's bytes
};

Read read(const std::string& text) {
  Read r;
  TorReader reader;
  // The handler runs during the read, once for each object that reads, so the lists hold what came
  // before an error even when ok turns out false.
  r.ok = reader.read(text, [&](const TorObject& o) {
    std::string s = std::string(o.name) + "|" + std::string(o.type) + "|" + std::to_string(o.header_line) + "," +
                    std::to_string(o.open_line) + "," + std::to_string(o.close_line) + "|" + show(o, o.root);
    r.objects.push_back(s);
    // begin and end are byte offsets into text, end being one past the object's last byte, hence
    // the length end - begin. A wrong offset shows up as missing or extra bytes in texts.
    r.texts.push_back(text.substr(static_cast<std::size_t>(o.begin), static_cast<std::size_t>(o.end - o.begin)));
  }, r.error);
  return r;
}

std::string one(const std::string& text) {
  Read r = read(text);
  // EXPECT and not ASSERT: GoogleTest's fatal macros return without a value, which does not
  // compile in a function returning a string. The code therefore goes on after a failure, and the
  // last line has to cope with an empty list.
  EXPECT_TRUE(r.ok) << r.error.line << ":" << r.error.column << ": " << r.error.message << "\n" << text;
  EXPECT_EQ(r.objects.size(), 1u) << text;
  return r.objects.empty() ? "" : r.objects[0];
}

std::string repeat(const std::string& s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(TorReader, TheFormsTheWritersProduce) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  const std::string cs40 = repeat("abcdefghij", 4);
  // The three numbers are the lines, counted from 1, of the header, the '(' and the ')': 1, 2 and
  // 10 for the first wire. A bare word that is itself a member's value is expected as Text and may
  // hold blanks (my plate.msh), while one inside a struct or sequence is a Word, as d: on in the
  // last case. A comma after the last member or item adds no empty entry.
  const std::vector<Case> cases = {
      {"a straight wire, a comma after the last node",
       "feed  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n"
       "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ),\n"
       "     struct(x:  0.000000E+00 m , y:  0.000000E+00 m , z:  5.000000E-01 m ),\n    ),\n"
       "  radius           :  1.000000E-03 m \n)\n",
       "feed|piecewise_straight_wire|1,2,10|{coor_sys=Ref(cs),nodes=[{x=0.000000E+00[m],y=0.000000E+00[m],"
       "z=0.000000E+00[m]},{x=0.000000E+00[m],y=0.000000E+00[m],z=5.000000E-01[m]}],radius=1.000000E-03[m]}"},
      {"a curved wire, then a line of one blank and an empty line",
       "helix  curved_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n"
       "     struct(x: -1.250000E+01 mm, y:  0.000000E+00 mm, z:  0.000000E+00 mm, radius:  1.000000E-03 mm),\n"
       "    )\n)\n \n\n",
       "helix|curved_wire|1,2,8|{coor_sys=Ref(cs),nodes=[{x=-1.250000E+01[mm],y=0.000000E+00[mm],"
       "z=0.000000E+00[mm],radius=1.000000E-03[mm]}]}"},
      {"a mesh reference: members apart by a line end alone, a file name with a blank",
       "g  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : my plate.msh\n)\n",
       "g|tabulated_mesh|1,2,5|{coor_sys=Ref(cs),file_name=Text'my plate.msh'}"},
      {"a mesh reference with a blank file name",
       "g  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : \n)\n",
       "g|tabulated_mesh|1,2,5|{coor_sys=Ref(cs),file_name=Empty}"},
      {"a wire without nodes",
       "w  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  nodes            : sequence\n    (\n"
       "    ),\n  radius           :  1.000000E+00 in\n)\n",
       "w|piecewise_straight_wire|1,2,8|{coor_sys=Ref(cs),nodes=[],radius=1.000000E+00[in]}"},
      {"an empty sequence() of a cluster, the value on the line after its name",
       "elem1  scatterer_cluster\n(\n  scatterers      :\nsequence()\n)\n\n",
       "elem1|scatterer_cluster|1,2,5|{scatterers=[]}"},
      {"a blank name",
       "  piecewise_straight_wire\n(\n  coor_sys         : ref(cs),\n  radius           :  1.000000E+00 ft\n)\n",
       "|piecewise_straight_wire|1,2,5|{coor_sys=Ref(cs),radius=1.000000E+00[ft]}"},
      {"a name of digits",
       "12  curved_wire\n(\n  coor_sys         : ref(cs),\n)\n", "12|curved_wire|1,2,4|{coor_sys=Ref(cs)}"},
      {"a header followed by an empty line (a name of 36 to 40 characters)",
       cs40 + "  piecewise_straight_wire\n\n(\n  coor_sys         : ref(" + cs40 + "\n),\n)\n",
       cs40 + "|piecewise_straight_wire|1,3,6|{coor_sys=Ref(" + cs40 + ")}"},
      {"a coordinate-system line split after the name, ')' alone on the next line",
       "w  curved_wire\n(\n  coor_sys         : ref(" + cs40 + "\n),\n  nodes            : sequence\n    (\n    )\n)\n",
       "w|curved_wire|1,2,8|{coor_sys=Ref(" + cs40 + "),nodes=[]}"},
      {"the array cluster: a sequence broken before its commas",
       "array                 scatterer_cluster\n(\n  scatterers      :\n"
       "sequence(ref(elem1),ref(elem2)\n,ref(elem3)\n)\n)\n",
       "array|scatterer_cluster|1,2,7|{scatterers=[Ref(elem1),Ref(elem2),Ref(elem3)]}"},
      {"a coordinate system of the array",
       "coor_sys_elem3  coor_sys_grasp_angles\n(\n"
       "  origin         :struct(x:  1.000000E+00 m , y:  2.000000E+00 m , z:  3.000000E+00 m ),\n"
       "  theta          :  9.000000E+01,\n  phi            :  4.500000E+01,\n  psi            :  0.000000E+00,\n"
       "  base           : ref(array_coor_sys)\n)\n\n",
       "coor_sys_elem3|coor_sys_grasp_angles|1,2,8|{origin={x=1.000000E+00[m],y=2.000000E+00[m],z=3.000000E+00[m]},"
       "theta=9.000000E+01,phi=4.500000E+01,psi=0.000000E+00,base=Ref(array_coor_sys)}"},
      {"a voltage generator: a name of 20 characters, words and a file name as values",
       "vg1                   voltage_generator\n(\n  generators      :sequence\n(\n"
       "    struct(x:  1.100000E+00 m , y:  0.000000E+00 m , z:  0.000000E+00 m ,\n"
       "    amplitude:  1.99526E+00 V, phase:   30.000),\n   ),\n"
       "  parameter_selection : s_parameters,\n  parameter_file   : sp.s2p,\n"
       "  coor_sys         : ref(array_coor_sys)\n)\n\n",
       "vg1|voltage_generator|1,2,11|{generators=[{x=1.100000E+00[m],y=0.000000E+00[m],z=0.000000E+00[m],"
       "amplitude=1.99526E+00[V],phase=30.000}],parameter_selection=Text's_parameters',parameter_file=Text'sp.s2p',"
       "coor_sys=Ref(array_coor_sys)}"},
      {"a cut's range: 'np' after the end value without a comma",
       "c  spherical_cut\n(\n  theta_range      : struct(start:  -1.80000E+02 , end:   1.80000E+02 np:  361)\n"
       "  polarization     : linear,\n)\n",
       "c|spherical_cut|1,2,5|{theta_range={start=-1.80000E+02,end=1.80000E+02,np=361},polarization=Text'linear'}"},
      {"a frequency range after a tab; a string; CR LF line ends",
       "f1  frequency_range\r\n(\r\n\tfrequency_range  : struct(start_frequency:   1.00000E+00 GHz, "
       "end_frequency:   2.00000E+00 GHz, number_of_frequencies:   11 ),\r\n  note : \"a, b\"\r\n)\r\n",
       "f1|frequency_range|1,2,5|{frequency_range={start_frequency=1.00000E+00[GHz],end_frequency=2.00000E+00[GHz],"
       "number_of_frequencies=11},note=String\"a, b\"}"},
      {"nested structs and sequences, words inside them",
       "x  thing\n(\n  a : sequence(struct(b: sequence(1, 2,), c: ref( y ), d: on), sequence()),\n)\n",
       "x|thing|1,2,4|{a=[{b=[1,2],c=Ref(y),d=Word:on},[]]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(one(c.text), c.expected) << c.what;
}

TEST(TorReader, NamesAndWordsCutAtColumn80Or120GoOnOnTheNextLine) {
  // A header of 120 characters whose type goes on on the next line, as a copy of
  // quenlot writes a first line of 118 characters at element index 100.
  const std::string name = repeat("n", 100) + "100";
  std::string header = name + "  curved_wire";
  ASSERT_GT(header.size(), 114u);
  // The name has 103 characters and the two blanks with the type 13, so 120 - 103 - 13 = 4 q's
  // bring the header to exactly 120. The substr(120) that follows needs at least that length, as
  // it throws when it starts past the end.
  header = name + std::string(120 - name.size() - 13, 'q') + "  curved_wire";  // 120 + the rest
  const std::string first = header.substr(0, 120), rest = header.substr(120);
  const std::string long_name = repeat("n", 100) + "100" + std::string(120 - name.size() - 13, 'q');
  EXPECT_EQ(one(first + "\n" + rest + "\n(\n)\n"), long_name + "|curved_wire|1,3,4|{}");

  // Cut between the blanks before the type.
  const std::string name118 = repeat("m", 115) + "100", name119 = repeat("m", 116) + "100";
  EXPECT_EQ(one(name118 + "  \ncurved_wire\n(\n)\n"), name118 + "|curved_wire|1,3,4|{}");
  EXPECT_EQ(one(name119 + " \n curved_wire\n(\n)\n"), name119 + "|curved_wire|1,3,4|{}");

  // A cluster sequence whose pending line passed 80 characters inside a name.
  const std::string base = "abcdefghijklmnopqrst";
  // This comes to 89 characters. The third name starts after 67, so a cut at 80 leaves its first
  // 13 letters, up to m, on one line and nopqrst3 on the next; the reader has to join them without
  // a blank.
  const std::string pending = "sequence(ref(" + base + "1),ref(" + base + "2),ref(" + base + "3)";
  ASSERT_GT(pending.size(), 80u);
  const std::string text = "elem  scatterer_cluster\n(\n  scatterers      :\n" + pending.substr(0, 80) + "\n" +
                           pending.substr(80) + "\n)\n)\n";
  EXPECT_EQ(one(text), "elem|scatterer_cluster|1,2,7|{scatterers=[Ref(" + base + "1),Ref(" + base + "2),Ref(" + base +
                           "3)]}");
  // A line of another length is not continued: the next line starts a new word.
  EXPECT_EQ(one("x  t\n(\n  a : sequence(abc\ndef)\n)\n"), "x|t|1,2,5|{a=[Word:abc,Word:def]}");
}

TEST(TorReader, EachObjectKeepsItsLinesExactly) {
  const std::string a = "a  tabulated_mesh\n(\n  coor_sys         : ref(cs)\n  file_name        : a.msh\n)\n";
  const std::string b = "b  piecewise_straight_wire\n\n(\n  coor_sys         : ref(cs),\n)";
  // The empty line and the line of one blank belong to neither object, so the texts must equal a
  // and b byte for byte. They still count as lines: a takes 1 to 5, the gap 6 and 7, and b's
  // header is on 8. As b has no line end after its ')', the end of the text must close an object
  // as well.
  Read r = read(a + "\n \n" + b);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.texts, (std::vector<std::string>{a, b}));
  EXPECT_EQ(r.objects[1], "b|piecewise_straight_wire|8,10,12|{coor_sys=Ref(cs)}");
}

TEST(TorReader, SyntaxErrorsNameTheirLineAndColumn) {
  struct Case {
    std::string text;
    std::uint32_t line, column;
    std::string message;
  };
  // Lines and columns count from 1. For a struct or sequence left open the column is that of its
  // '(', for a ref that of its first letter: in "  nodes : sequence(" the '(' is at 19, in "
  // coor_sys : ref(cs," the r is at 14. An object left open is reported at its own '('. A missing
  // ')' is noticed when a line begins another object, which the message then names.
  const std::vector<Case> cases = {
      {"w  curved_wire\n(\n  nodes  sequence()\n)\n", 3, 10, "expected ':' after 'nodes'"},
      {"w  curved_wire\n(\n  coor_sys : ref(cs),\n", 2, 1, "the text ends before the ')' of object 'w'"},
      {"w  curved_wire\n(\n  nodes : sequence(\n    struct(x: 1 m),\n", 3, 19, "the text ends before the ')' of this sequence"},
      {"),\n", 1, 1, "unexpected ')' outside an object"},
      {"11  crossed-dipole arm along x\ndipole  piecewise_straight_wire\n(\n)\n", 2, 1,
       "expected '(' after the object header '11  crossed-dipole arm along x'"},
      {"w  curved_wire\n(\n  a : 1,, b : 2\n)\n", 3, 9, "unexpected ','"},
      {"w  curved_wire\n(\n  a : \"open\n)\n", 3, 7, "unterminated string"},
      // What is left open is reported where it opens.
      {"w  curved_wire\n(\n  coor_sys : ref(cs,\n)\n", 3, 14, "this ref( is not closed: expected ')' after the name"},
      {"w  curved_wire\n(\n  coor_sys : ref(mycs\n  nodes : sequence()\n)\n", 3, 14,
       "this ref( is not closed: expected ')' after the name"},
      {"w  curved_wire\n(\n  nodes : sequence(\n    struct(x: 1 m)\n\ndipx  piecewise_straight_wire\n(\n)\n", 3, 19,
       "this sequence is not closed: no ')' before the object 'dipx' on line 6"},
      {"w  curved_wire\n(\n  a : struct(b: 1\nv  t (\n)\n", 3, 13,
       "this struct is not closed: no ')' before the object 'v' on line 4"},
      {"w  curved_wire\n(\n  a : 1\ndipx  piecewise_straight_wire\n(\n)\n", 2, 1,
       "object 'w' is not closed: no ')' before the object 'dipx' on line 4"},
      {"w  curved_wire\n(\n) x\n", 3, 3, "unexpected text after the ')' that ends object 'w'"},
      {"w  curved_wire\n(\n  radius : 1 mm cm\n)\n", 3, 17, "expected ',' or ')' after the value of 'radius'"},
      {"\n\n(\n)\n", 3, 1, "expected an object name and type before '('"},
      {"w  curved_wire\n(\n  nodes : sequence(1 2)\n)\n", 3, 22, "expected ',' or ')' after the item"},
      {"w  curved_wire\n(\n  : 1\n)\n", 3, 3, "expected a member name, found ':'"},
      {"w  curved_wire\n(\n  a : ref()\n)\n", 3, 10, "ref() without a name"},
  };
  for (const Case& c : cases) {
    Read r = read(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    // Place and message are compared as one string, so a failure prints the whole error as
    // expected and as found.
    EXPECT_EQ(std::to_string(r.error.line) + ":" + std::to_string(r.error.column) + ": " + r.error.message,
              std::to_string(c.line) + ":" + std::to_string(c.column) + ": " + c.message)
        << c.text;
  }
}

// With an error handler the reader goes on at the next line that begins an
// object: every error is handed over, and every object that reads.
TEST(TorReader, AfterAnErrorTheReaderGoesOnAtTheNextObject) {
  const std::string text =
      "a  t\n(\n  x : ref(open\n  y : 1\n)\n"          // lines 1-5: a ref left open
      "b  t\n(\n  seq : sequence(\n    struct(v: 1),\n"  // lines 6-9: a sequence left open
      "c  t\n(\n  z : 2\n)\n"                          // lines 10-13: reads
      "d  t\n(\n  w : 3 :\n)\n"                        // lines 14-17: an error within
      "e  t\n(\n)\n";                                   // lines 18-20: reads
  struct Case {
    bool with_handler;
    std::vector<std::string> objects, errors;
  };
  const std::vector<std::string> all_errors = {"3:7: this ref( is not closed: expected ')' after the name",
                                               "8:17: this sequence is not closed: no ')' before the object 'c' on line 10",
                                               "16:9: expected ',' or ')' after the value of 'w'"};
  // Without a handler the read stops at the first error. As that lies in the first object, no
  // object is handed over, and the list of errors stays empty because nothing fills it.
  const Case cases[] = {
      {true, {"c", "e"}, all_errors},
      {false, {}, {}},
  };
  for (const Case& c : cases) {
    TorReader reader;
    SyntaxError first;
    std::vector<std::string> objects, errors;
    const model::ErrorHandler on_error = [&](const SyntaxError& e) {
      errors.push_back(std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message);
    };
    // The result is false in both cases, even though c and e read after the errors when there is a
    // handler. The argument first keeps the first error and is not overwritten by later ones, as
    // the last check of the loop shows.
    EXPECT_FALSE(reader.read(
        text, [&](const TorObject& o) { objects.push_back(std::string(o.name)); }, first, nullptr,
        c.with_handler ? on_error : model::ErrorHandler()));
    EXPECT_EQ(objects, c.objects);
    EXPECT_EQ(errors, c.errors);
    EXPECT_EQ(std::to_string(first.line) + ":" + std::to_string(first.column) + ": " + first.message, all_errors[0]);
  }
}

TEST(TorReader, TheObjectsBeforeASyntaxErrorAreHandedOver) {
  Read r = read("a  t\n(\n)\nb  t\n(\n  x : (\n)\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.objects, (std::vector<std::string>{"a|t|1,2,3|{}"}));
  EXPECT_EQ(r.error.line, 6u);
}

TEST(TorReader, NestingOfAnyDepthNeitherCrashesNorFails) {
  // A reader that called itself for each level would need 200,000 nested calls here and could run
  // out of stack.
  const std::size_t depth = 200000;
  const std::string open = repeat("struct(a: ", depth);
  TorReader reader;
  SyntaxError error;
  std::size_t objects = 0;
  // The handler only counts. Calling show here would bring back one nested call per level, the
  // very thing this test rules out for the reader.
  EXPECT_TRUE(reader.read("x  t\n(\n  m : " + open + "1" + std::string(depth, ')') + "\n)\n",
                          [&](const TorObject&) { ++objects; }, error))
      << error.message;
  EXPECT_EQ(objects, 1u);
  // The same depth with no ')' at all: the error has to name a struct that is still open and not
  // the object around it, whose message would end in "of object 'x'".
  EXPECT_FALSE(reader.read("x  t\n(\n  m : " + open + "1", [&](const TorObject&) { ++objects; }, error));
  EXPECT_EQ(error.message, "the text ends before the ')' of this struct");
}

TEST(TorReader, TheItemsOfLongSequencesComeOneByOne) {
  const std::string text =
      "vg  voltage_generator\n(\n  generators : sequence(\n    struct(x: 1 m, y: 2 m, z: 3 m),\n"
      "    struct(x: 4 m, y: 5 m, z: 6 m)\n  ),\n  coor_sys : ref(cs),\n  other : struct(s: sequence(7, 8))\n)\n";
  std::vector<std::string> items;
  std::string object;
  TorReader reader;
  SyntaxError error;
  // Called for one item at a time, with the object and the sequence it belongs to, so an item can
  // be told apart by both names: vg.generators for the two structs here.
  const model::ItemHandler take = [&](const TorObject& o, const Value& sequence, const Value& item) {
    items.push_back(std::string(o.name) + "." + std::string(sequence.name) + ":" + show(o, item));
  };
  ASSERT_TRUE(reader.read(text, [&](const TorObject& o) { object = show(o, o.root); }, error, take));
  // Only the sequences that are members of the object are handed over; they keep
  // their count.
  EXPECT_EQ(items, (std::vector<std::string>{"vg.generators:{x=1[m],y=2[m],z=3[m]}", "vg.generators:{x=4[m],y=5[m],z=6[m]}"}));
  // The items handed over are no longer children of generators, which prints as []. The sequence s
  // lies inside the struct other, so it stays in the tree with its 7 and 8.
  EXPECT_EQ(object, "{generators=[],coor_sys=Ref(cs),other={s=[7,8]}}");
}

}  // namespace

namespace {

// Everything a read hands over, as text: objects with their offsets and trees,
// the items of streamed sequences, and each error.
std::vector<std::string> events_of(TorReader& reader, const std::string* whole, const model::BlockSource* source,
                                   model::BlockLimits limits, std::vector<model::LineMark>* marks = nullptr) {
  std::vector<std::string> events;
  // The offsets are part of the text compared, so a reader of blocks must count them from the
  // start of the whole text and not from the start of its current block.
  auto place = [](const TorObject& o) {
    return std::string(o.name) + "|" + std::string(o.type) + "|" + std::to_string(o.header_line) + "," +
           std::to_string(o.open_line) + "," + std::to_string(o.close_line) + "|" + std::to_string(o.begin) + "-" +
           std::to_string(o.end);
  };
  // What came before the object being read: an object read again takes back its items.
  std::size_t before_object = 0;
  const auto on_object = [&](const TorObject& o) {
    events.push_back("object " + place(o) + "|" + show(o, o.root));
    // From here on the events belong to the next object, so what is in the list now can no longer
    // be taken back.
    before_object = events.size();
  };
  // Without this the items of an object read twice would be listed twice. If the list had 12
  // events after the last object and 3 items followed before the new start, it goes back to 12.
  const std::function<void()> on_again = [&] { events.resize(before_object); };
  const model::ItemHandler on_item = [&](const TorObject& o, const Value& sequence, const Value& item) {
    events.push_back("item " + place(o) + "|" + std::string(sequence.name) + "|" + show(o, item));
  };
  const model::ErrorHandler on_error = [&](const SyntaxError& e) {
    // An error closes the faulty object too: the items it gave before the error stay in the list,
    // just as they do when the text is held whole.
    events.push_back("error " + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message);
    before_object = events.size();
  };
  SyntaxError first;
  // Exactly one of whole and source is used: with whole null, source must not be, as it is
  // dereferenced. The limits, the marks and on_again reach the reader only with a source.
  const bool ok = whole ? reader.read(*whole, on_object, first, on_item, on_error)
                        : reader.read(*source, on_object, first, on_item, on_error, on_again, limits, marks);
  events.push_back(ok ? "ok" : "failed");
  return events;
}

// A text of the forms the writers produce and of faults the reader goes on
// after; at its end, values and headers longer than the margins below, which a
// reader of blocks reads again with a wider margin.
std::string mixed_text() {
  const std::string cs40 = repeat("abcdefghij", 4);
  const std::string base = "abcdefghijklmnopqrst";
  const std::string pending = "sequence(ref(" + base + "1),ref(" + base + "2),ref(" + base + "3)";
  const std::string name118 = repeat("m", 115) + "100";
  // A UTF-8 byte order mark, which must not become part of the first name but does count in the
  // offsets.
  std::string text = "\xEF\xBB\xBF";
  for (int k = 0; k < 6; ++k) {
    const std::string n = std::to_string(k);
    text += "w" + n + "  piecewise_straight_wire\n(\n  coor_sys         : ref(" + cs40 + "\n),\n  nodes            : sequence\n    (\n";
    for (int i = 0; i < 7; ++i)
      text += "     struct(x:  " + n + ".000000E+00 m , y:  " + std::to_string(i) + ".500000E+00 m , z:  1.0E-01 mm),\n";
    text += "    ),\n  radius           :  1.000000E-03 m \n)\n\n";
    text += "elem" + n + "  scatterer_cluster\n(\n  scatterers      :\n" + pending.substr(0, 80) + "\n" +
            pending.substr(80) + "\n,ref(w" + n + ")\n)\n)\n";
    text += name118 + "  \ncurved_wire\n(\n  file_name        : my plate.msh\n  note : \"a, b\"\r\n)\r\n \n";
    text += "c" + n + "  spherical_cut\n(\n  theta_range      : struct(start:  -1.80000E+02 , end:   1.80000E+02 np:  361)\n)\n";
    text += "bad" + n + "  t\n(\n  x : ref(open\n  y : 1\n)\n";
    // This object has no ')' for its sequence or for itself, so it ends only where the next header
    // begins. The object d has to follow it directly.
    text += "seq" + n + "  t\n(\n  seq : sequence(\n    struct(v: 1),\n";
    text += "d" + n + "  t\n(\n  w : 3 :\n)\n";
  }
  text += "e  t\n(\n)\n";
  // A value 2000 lines after its member's name, a header over ten lines of 80
  // characters, a ref( over 300 lines, and a ")" missing before a header whose
  // "(" comes 600 lines after it, then 3000 blank lines.
  text += "far  t\n(\n  a :" + std::string(2000, '\n') + "  1 m,\n  b : 2\n)\n";
  // 790 + 13 = 803 characters, written below as ten full lines of 80 and one of 3, so the reader
  // has to join a line of 80 with the next ten times in a row.
  const std::string header = repeat("h", 790) + "  curved_wire";
  for (std::size_t at = 0; at < header.size(); at += 80) text += header.substr(at, 80) + "\n";
  text += "(\n)\n";
  text += "r  t\n(\n  x : ref(" + repeat("ab\n", 300) + ")\n)\n";
  text += "open  t\n(\n  s : sequence(\n    struct(v: 1),\n" + std::string("late  t") + std::string(600, '\n') +
          "(\n)\n" + std::string(3000, '\n');
  return text + "last  t\n(\n)\n";
}

}  // namespace

// A text read block by block reads as the same text held whole: wherever the
// blocks end, and however few bytes each read gives.
TEST(TorReader, ATextReadInBlocksReadsAsTheTextHeldWhole) {
  const std::string text = mixed_text();
  // One reader serves the whole text and all the block reads after it, so anything left over from
  // an earlier read would show as a difference.
  TorReader reader;
  const std::vector<std::string> whole = events_of(reader, &text, nullptr, {});
  ASSERT_GT(whole.size(), 100u);
  // The long ones, as the text held whole reads them.
  const std::vector<std::string> tail(whole.end() - 8, whole.end() - 1);
  EXPECT_EQ(tail[0], "object far|t|298,299,2302|7362-9393|{a=1[m],b=2}");
  EXPECT_EQ(tail[1], "object " + repeat("h", 790) + "|curved_wire|2303,2314,2315|9393-10211|{}");
  // The line ends inside the ref( become single blanks between the pieces, and the one before the
  // ')' is dropped: 299 times "ab " and a last ab.
  EXPECT_EQ(tail[2], "object r|t|2316,2317,2619|10211-11132|{x=Ref(" + repeat("ab ", 299) + "ab)}");
  EXPECT_EQ(tail[4], "error 2622:15: this sequence is not closed: no ')' before the object 'late' on line 2624");
  EXPECT_EQ(tail[5], "object late|t|2624,3224,3225|11176-11787|{}");
  EXPECT_EQ(tail[6], "object last|t|6226,6227,6228|14787-14799|{}");
  for (const model::BlockLimits limits : {model::BlockLimits{300, 600}, model::BlockLimits{400, 1000},
                                          model::BlockLimits{}}) {
    // From one byte for each read up to more than the 14,799 bytes of the text, so that block ends
    // fall at many different places, within names and numbers too.
    for (std::size_t step : {1u, 7u, 64u, 1000u, 100000u}) {
      const model::BlockSource source = model::blocks_of(text, step);
      std::vector<model::LineMark> marks;
      // The list of events must be equal in full, items and errors included, so an object that was
      // read again may leave no trace.
      EXPECT_EQ(events_of(reader, nullptr, &source, limits, &marks), whole) << limits.margin << " " << step;
      // Each mark is a line start, in order.
      std::uint32_t line = 1;
      std::size_t pos = 0;
      for (const model::LineMark& m : marks) {
        for (; line < m.line; ++line) pos = text.find('\n', pos) + 1;
        EXPECT_EQ(m.offset, pos) << "line " << m.line;
      }
    }
  }
  // A source that fails ends the text there.
  std::size_t calls = 0;
  // The first call gives 16 bytes, the object a and the opening of b; each later call returns -1.
  const model::BlockSource failing = [&](char* to, std::size_t size, std::uint64_t) -> long {
    if (calls++ > 0) return -1;
    const std::string start = "a  t\n(\n)\nb  t\n(\n";
    std::memcpy(to, start.data(), std::min(size, start.size()));
    return static_cast<long>(start.size());
  };
  EXPECT_EQ(events_of(reader, nullptr, &failing, {16, 64}),
            (std::vector<std::string>{"object a|t|1,2,3|0-9|{}", "error 5:1: the text ends before the ')' of object 'b'",
                                      "failed"}));
}
