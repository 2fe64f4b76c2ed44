// The TOR reader's shortcut for the items the writers repeat most: with it and
// without it, every reading hands over the same, field for field, for the forms
// it takes, for each of them with a deviation, and for texts changed at random;
// held whole and taken block by block in small blocks, whose ends and margins
// fall inside the items.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tor.h"
#include "tor_trace.h"

namespace {

using tor_trace::Reading;

// The readings each text is compared in: held whole, and in blocks of 1 to 9
// bytes and of 100, in margins from a few lines down to less than an item.
std::vector<Reading> readings() {
  std::vector<Reading> all{Reading{}};
  for (const model::BlockLimits limits : {model::BlockLimits{16, 64}, model::BlockLimits{40, 96},
                                          model::BlockLimits{90, 200}, model::BlockLimits{256, 512}})
    for (std::size_t step : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 100u}) all.push_back(Reading{false, step, limits, true});
  return all;
}

// Each reading with the shortcut and without it hands over the same.
void expect_same(const std::string& text, const std::vector<Reading>& how) {
  for (Reading r : how) {
    r.shortcut = true;
    const std::vector<std::string> with = tor_trace::trace(text, r);
    r.shortcut = false;
    const std::vector<std::string> without = tor_trace::trace(text, r);
    ASSERT_EQ(with, without) << (r.whole ? "whole" : "blocks of " + std::to_string(r.step) + ", margin " +
                                                         std::to_string(r.limits.margin))
                             << "\n" << text;
  }
  ASSERT_EQ(tor_trace::trace_plain(text, true), tor_trace::trace_plain(text, false)) << text;
}

// Items as a writer puts them into a sequence, then the forms with one deviation.
const std::vector<std::string> ITEMS = {
    // The forms taken.
    "struct(x: 0.010 m, y: 0.0 m, z: 0.0 m), struct(x: 0.010 m, y: 0.0 m, z: 0.1 m)",
    "struct(x:  1.154007E-02 m , y:  3.674078E-03 m , z:  4.953108E-02 m ,\n"
    "    amplitude:  2.45922E-01 V, phase:   32.500),\n"
    "    struct(x:  2.119137E-02 m , y:  6.257672E-03 m , z:  4.910975E-02 m ,\n"
    "    amplitude:  2.19178E-01 V, phase:   54.500),\n",
    "ref(elem1),ref(elem2),ref(elem3)\n,ref(elem4),ref(elem5)\n",
    "struct(x: 1 m,)", "struct(x: 1 m, y: 2),\n)\n", "ref(a), struct(v: 1), ref(b)",
    // Line breaks where the shortcut expects none.
    "struct(x: 1\n m)", "struct(x:\n 1 m)", "struct(x\n: 1)", "struct\n(x: 1)", "struct(\nx: 1)",
    "struct(x: 1 m\n y: 2)", "struct(x: 1 m\ny: 2)", "struct(x: 1,\ny: 2)", "struct(x: 1)\nstruct(x: 2)",
    "struct(x: 1)\n\n\n,struct(x: 2)", "ref(\nname)", "ref(na\nme)", "ref(a)\nref(b)", "\nstruct(x: 1)",
    "struct(x: 1 m\n)", "struct(x: 1 m,\n\n\n  y: 2 m\n  )",
    // An object header where a member or an item would stand.
    "struct(x: 1,\nlate  t\n(\n)\n", "struct(x: 1),\nlate  t\n(\n)\n", "ref(a),\nlate  t\n(\n)\n",
    // Commas missing or doubled.
    "struct(x: 1 m y: 2 m)", "struct(x: 1 y: 2)", "struct(x: 1) struct(x: 2)", "ref(a) ref(b)",
    "struct(x: 1,, y: 2)", "struct(x: 1),, struct(x: 2)", "struct(,x: 1)", "ref(a),,ref(b)", "struct(x: 1 m,,)",
    // Blanks of every kind.
    "struct( x : 1 m , y :\t2 m )", "struct(x:\t1)", "struct(x: 1\tm)", "struct(x: 1 m\t, y: 2)",
    "struct(x: 1 m ,\t y: 2)", "struct\t(x: 1)", "struct(x: 1 m\r\n, y: 2)", "struct(x: 1 m,\r\n  y: 2)",
    "struct(x: 1\r)", "struct(x: 1 m\f)", "struct(x\t: 1)", "ref( a )", "ref(a )", "ref(\ta)",
    "struct(x: 1 m,\n\t y: 2)", "struct(x: 1    \n    )",
    // Units and words after numbers.
    "struct(x: 1 furlong, y: 2 m/s, z: 3 _m, w: 4 m2)", "struct(x: 1 m: 2)", "struct(x: 1 m (2))",
    "struct(x: 1 m(2))", "struct(x: 1 y: 2)", "struct(x: 1 m n)", "struct(x: 1 m \"s\")", "struct(x: 1 m\"s\")",
    "struct(x: 1 mm:)", "struct(x: 1 m , y : 2 m :)", "struct(x: 1 m)m", "struct(x: 1 2)", "struct(x: 1 9m)",
    // Numbers of every form.
    "struct(a: 1e5, b: 1.E+5, c: .5, d: -0, e: +0.0, f: 1.5D+02, g: 1.5d-2, h: 00012.50)",
    "struct(a: 1e, b: 1e+)", "struct(a: 1e1000)", "struct(a: 1e39)", "struct(a: 1e-45)", "struct(a: 1e-50)",
    "struct(a: 1234567890123456)", "struct(a: 123456789012345)", "struct(a: 0.1234567890123456789)",
    "struct(a: 16777217)", "struct(a: 3.4028236e38)", "struct(a: 1.00000005960464477539)",
    "struct(a: inf, b: nan, c: -inf, d: infinity, e: INF)", "struct(a: 0x10, b: 1.5.5, c: --1, d: 1..2)",
    "struct(a: 1.5e3x)", "struct(a: -, b: +, c: ., d: e5)", "struct(a: 1e0005)", "struct(a: 1E+0)",
    "struct(a: 1.5E-1m)", "struct(a: 2.5e-1 m)", "struct(a: 7., b: -.25)",
    // Other values in the items, and errors inside them.
    "struct(x: , y: 2)", "struct(x:)", "struct(x: \"s\")", "struct(x: ref(a))", "struct(x: struct(y: 1))",
    "struct(x: sequence(1, 2))", "struct(x: 1 m))", "struct(: 1)", "struct(x 1)", "struct(x: 1",
    "struct(x: 1 m, y: 2 m", "ref()", "ref(a b)", "ref(a,b)", "ref(a:b)", "ref(a\"b)", "ref(a(b))", "ref(a",
    "struct()", "struct(,)", "struct( )", "", "1, 2, 3", "word, other", "\"s\", \"t\"", "sequence(struct(x: 1))",
    "struct(x: abc)", "struct(x: 1 m, y: abc, z: 3 m)", "struct(x:: 1)", "struct(x: (1))", "struct(x: 1 m",
    "ref(a), 1 m, ref(b)", "struct(x: 1 m, x: 2 m)", "struct(ref: 1, struct: 2, sequence: 3)",
    "struct(x: 1 ref, y: 2 struct)", "reference(a)", "structure(x: 1)", "ref (a)", "struct (x: 1)",
    "ref(a)x", "struct(x: 1)x", "struct(x: 1)(", "struct(x: 1):", "ref(a)\"",
    // More members than the shortcut holds.
    "struct(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10, k: 11, l: 12)",
    "struct(a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10, k: 11, l: 12, m: 13)",
};

// An item text in the places a sequence stands: a member of the object (its
// items handed over one by one), after its member on a line of its own, and
// inside a struct (kept whole); an object after it.
std::vector<std::string> framed(const std::string& items) {
  const std::string next = "next  t\n(\n  a : 1 m,\n  b : sequence(ref(x))\n)\n";
  return {
      "w  piecewise_straight_wire\n(\n  coor_sys : ref(cs),\n  nodes            : sequence(" + items +
          "),\n  radius : 1 m\n)\n" + next,
      "vg  voltage_generator\n(\n  generators      :sequence\n(\n    " + items + "\n)\n)\n" + next,
      "o  t\n(\n  s : struct(q: sequence(" + items + "), r: sequence(sequence(" + items + ")))\n)\n" + next,
  };
}

TEST(TorReaderShortcut, EachFormAndEachDeviationReadsAsWithoutTheShortcut) {
  const std::vector<Reading> how = readings();
  for (const std::string& items : ITEMS)
    for (const std::string& text : framed(items)) expect_same(text, how);
}

// A writer that puts at most 80 characters on a line continues a word that
// touches the line's end on the next: a name, a number, a unit or a ref's name
// cut there, and the same words ending just before or after column 80.
TEST(TorReaderShortcut, WordsAtColumn80ReadAsWithoutTheShortcut) {
  const std::vector<Reading> how = readings();
  const std::vector<std::string> words = {"amplitude: 2.45922E-01 V, phase: 32.5", "x: 1.154007E-02 m , y: 1 m",
                                          "ref(elem12345)", "ref(a), ref(bcdefgh)"};
  for (const std::string& word : words) {
    for (std::size_t cut = 1; cut < word.size(); ++cut) {
      for (int shift = -1; shift <= 1; ++shift) {
        // "    struct(" (or four blanks before a ref) then blanks so that the cut falls at column 80.
        const bool ref = word[0] == 'r';
        const std::string lead = ref ? "    " : "    struct(";
        const std::size_t pad = 80 - lead.size() - cut + static_cast<std::size_t>(shift + 1) - 1;
        std::string line = "\n" + lead + std::string(pad, ' ') + word.substr(0, cut) + "\n" + word.substr(cut) +
                           (ref ? "" : ")") + ",\n    " + (ref ? "ref(z)" : "struct(x: 1 m)");
        for (const std::string& text : framed(line)) expect_same(text, how);
      }
    }
  }
}

// A long run of the writers' items, then the same changed at random: bytes put
// in, taken out or replaced by the characters that matter to the reader.
TEST(TorReaderShortcut, TextsChangedAtRandomReadAsWithoutTheShortcut) {
  std::string base = "vg  voltage_generator\n(\n  generators      :sequence\n(\n";
  for (int i = 0; i < 12; ++i)
    base += "    struct(x:  1.154007E-0" + std::to_string(i % 10) + " m , y:  3.674078E-03 m , z: -4.953108E+02 m ,\n" +
            "    amplitude:  2.45922E-01 V, phase:   " + std::to_string(30 + i) + ".500),\n";
  base += ")\n)\nw  piecewise_straight_wire\n(\n  coor_sys         : ref(coor_sys_elem1),\n"
          "  nodes            : sequence(struct(x: 0.010 m, y: 0.0 m, z: 0.0 m), struct(x: 0.010 m, y: 0.0 m, z: 0.1 m)),\n"
          ")\n \narray  scatterer_cluster\n(\n  scatterers      :\nsequence(ref(elem1),ref(elem2),ref(elem3)\n"
          ",ref(elem4),ref(elem5)\n)\n)\n";
  const std::string alphabet = " \n\t\r,():.eE+-0159mVxr\"s";
  std::mt19937 random(20270103u);
  const std::vector<Reading> how = {Reading{}, Reading{false, 1, {32, 64}, true}, Reading{false, 7, {64, 128}, true},
                                    Reading{false, 13, {200, 400}, true}};
  for (int round = 0; round < 3000; ++round) {
    std::string text = base;
    const int changes = 1 + static_cast<int>(random() % 3);
    for (int c = 0; c < changes; ++c) {
      const std::size_t at = random() % text.size();
      const char ch = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text[at] = ch; break;
        case 1: text.insert(at, 1, ch); break;
        default: text.erase(at, 1); break;
      }
    }
    expect_same(text, how);
    if (testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
