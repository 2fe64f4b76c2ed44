/*
 * Turns a scene and its findings into the text of one SVG file, and supplies the viewing
 * directions for it. svg_text makes a Picture, whose draw fixes unit and level of detail, has the
 * sheet laid out, and then appends head, styles, header, views, legend and findings to one string
 * in document order. The pieces share the Sheet: the layout fills its groups and views, which the
 * legend and the view drawing read later. The view tables at the end are built once and handed out
 * by reference or pointer, and the layout looks its directions up there.
 */
#include "svg.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <functional>
#include <vector>

#include "checks.h"
#include "svg_sheet.h"
#include "tasks.h"

namespace model {

namespace {

using namespace picture;

// Good for one draw only: the layout appends to the sheet's views and groups, and draw moves the
// finished text out of the sheet.
class Picture {
 public:
  Picture(const Model& model, const Scene& scene, const std::vector<Finding>& findings, const SvgOptions& options)
      : s_(model, scene, findings, options) {}

  std::string draw() {
    s_.unit = engineer_unit(s_.model);
    s_.factor = static_cast<double>(length_factor(s_.unit));
    // Written as a negated test so that a NaN factor falls back to 1 as well as zero or a negative
    // one.
    if (!(s_.factor > 0)) s_.factor = 1;
    // Wires count by their segments, not as single items. With the default limit of 10000, 9000
    // patches and 1000 segments are still drawn in full; one feed point more makes the picture
    // reduced.
    const std::size_t items = s_.scene.patches.size() + s_.scene.wire_segments + s_.scene.feeds.size();
    // Must be set before lay_out, which reads it to decide whether to make patch outlines and
    // whether to spread its work over threads.
    s_.reduced = items > s_.options.full_detail_limit;
    lay_out(s_);

    const std::size_t legend_rows = std::min(s_.groups.size(), LEGEND_ROWS) + (s_.groups.size() > LEGEND_ROWS ? 1 : 0);
    // The rows are broken up before anything is written, because the height in the opening svg tag
    // depends on how many there are.
    finding_lines();
    const std::size_t finding_rows = finding_text_.size();
    // The taller of the two columns sets the height, with room for at least one row. Three legend
    // rows and no findings give 700 + 24 + 48 + 12 = 784.
    s_.height = 700 + 24 + 16 * static_cast<double>(std::max<std::size_t>({legend_rows, finding_rows, 1})) + 12;

    s_.out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    s_.out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
    put_fixed(s_.out, WIDTH, 0);
    s_.out += "\" height=\"";
    put_fixed(s_.out, s_.height, 0);
    s_.out += "\" viewBox=\"0 0 ";
    put_fixed(s_.out, WIDTH, 0);
    s_.out += ' ';
    put_fixed(s_.out, s_.height, 0);
    s_.out += "\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
    s_.out += "<title>" + xml_text("tmomview: " + s_.options.title, 200) + "</title>\n";
    style();
    s_.out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    header();
    draw_views();
    legend();
    findings();
    s_.out += "</svg>\n";
    return std::move(s_.out);
  }

 private:
  // A picture of many items draws its views at the same time, each on a thread
  // of its own (the first on this one), and writes them in their order.
  void draw_views() {
    // Sized before the tasks start, so each one writes to a string of its own that never moves,
    // and no lock is needed.
    std::vector<std::string> drawn(s_.views.size());
    std::vector<std::function<void()>> views;
    for (std::size_t k = 0; k < s_.views.size(); ++k)
      views.emplace_back([this, k, &drawn] { draw_view(s_, s_.views[k], drawn[k]); });
    run_tasks(views, s_.reduced);
    for (const std::string& d : drawn) s_.out += d;
  }

  void style() {
    s_.out += "<style>\n";
    s_.out += ".p{stroke-width:0.5;stroke-linejoin:round}\n";
    s_.out += ".w{fill:none;stroke-linecap:round;stroke-linejoin:round}\n";
    s_.out += ".d{fill:#000000;stroke:#ffffff;stroke-width:1}\n";
    s_.out += ".dm{fill:#000000;stroke:" + std::string(RED) + ";stroke-width:2}\n";
    s_.out += ".dots{fill:none;stroke:#000000;stroke-linecap:round}\n";
    s_.out += ".dotsm{fill:none;stroke:" + std::string(RED) + ";stroke-linecap:round}\n";
    // One set of classes for each palette index; a group's colour is its index modulo
    // PALETTE_SIZE, so its classes exist. These rules stand before .m because, at equal
    // specificity, the later rule wins and the red edge replaces the part's colour.
    for (int c = 0; c < PALETTE_SIZE; ++c) {
      const std::string k = std::to_string(c);
      s_.out += ".c" + k + "{stroke:" + PALETTE[c] + "}.f" + k + "{fill:" + lighter(PALETTE[c], 0.72) + "}.b" + k +
                "{fill:" + lighter(PALETTE[c], 0.9) + "}\n";
    }
    // What a finding touches keeps its part's colour, outlined in red: a patch's
    // edge, a wide red line under a wire's segment, a red ring round a feed's dot.
    s_.out += ".m{stroke:" + std::string(RED) + ";stroke-width:1.6}\n";
    s_.out += ".mw{stroke:" + std::string(RED) + ";stroke-width:4.2}\n";
    s_.out += ".ring{fill:none;stroke:" + std::string(RED) + ";stroke-width:1.5}\n";
    s_.out +=
        "text{fill:#222222}.small{font-size:11px}.note{fill:#a04000;font-size:12px}.red{fill:" + std::string(RED) +
        "}\n";
    s_.out += "</style>\n";
  }

  void header() {
    s_.text(16, 26, xml_text("tmomview: " + s_.options.title, 150), nullptr, 18, "font-weight=\"bold\"");
    const Box& b = s_.scene.box;
    std::string info;
    // An empty box has no meaningful extent to subtract, so it gets words instead of sizes.
    if (b.empty()) {
      info = "nothing to draw";
    } else {
      info = "box " + s_.length_text(b.hi.x - b.lo.x) + " \xC3\x97 " + s_.length_text(b.hi.y - b.lo.y) + " \xC3\x97 " +
             s_.length_text(b.hi.z - b.lo.z) + " " + s_.unit + " (x \xC3\x97 y \xC3\x97 z)";
    }
    info += " \xC2\xB7 " + plural(s_.scene.patches.size(), "patch", "patches") + " \xC2\xB7 " +
            plural(s_.scene.wires.size(), "wire", "wires") + " (" +
            plural(s_.scene.wire_segments, "segment", "segments") + ") \xC2\xB7 " +
            plural(s_.scene.feeds.size(), "feed point", "feed points") + " \xC2\xB7 lengths in " + s_.unit;
    s_.text(16, 48, xml_text(info), nullptr, 12);
  }

  void legend() {
    double y = 716;
    s_.text(16, y, "Parts", nullptr, 12, "font-weight=\"bold\"");
    y += 18;
    // y moves on with each row, so after the loop it is already the baseline for the closing line
    // on further groups or for the empty legend's text.
    for (std::size_t g = 0; g < s_.groups.size() && g < LEGEND_ROWS; ++g, y += 16) {
      const Group& gr = s_.groups[g];
      const std::string c = std::to_string(gr.colour);
      s_.out += "<g transform=\"translate(16 ";
      put_fixed(s_.out, y - 4, 2);
      s_.out += ")\">";
      // The first kind that applies picks the sample: feed points, then patches, then a line. A
      // mesh group with wire records therefore shows a patch.
      if (gr.feeds)
        s_.out += "<circle class=\"d\" cx=\"8\" cy=\"0\" r=\"3.5\"/>";
      else if (gr.patches)
        s_.out += "<rect class=\"p c" + c + " f" + c + "\" x=\"1\" y=\"-5\" width=\"14\" height=\"10\"/>";
      else
        s_.out += "<path class=\"w c" + c + "\" stroke-width=\"2.5\" d=\"M0 0h16\"/>";
      s_.out += "</g>\n";
      std::string s = gr.parts == 1 ? gr.first : gr.first + " \xE2\x80\xA6 " + gr.last;
      s += ": " + (gr.parts == 1 ? gr.type : plural(gr.parts, gr.type.c_str(), gr.type.c_str()));
      if (gr.patches) s += ", " + plural(gr.patches, "patch", "patches");
      if (gr.patches && gr.wires) s += ", " + plural(gr.wires, "wire", "wires");
      if (gr.feeds) s += ", " + plural(gr.feeds, "feed point", "feed points");
      std::string t = xml_text(s, TEXT_CHARS - 10);
      // Added after xml_text has run, since this is markup that has to reach the file as it
      // stands.
      if (gr.marked) t += " <tspan class=\"red\">(" + plural(gr.marked, "item", "items") + " with findings)</tspan>";
      s_.text(40, y, t, "small", 11, "xml:space=\"preserve\"");
    }
    if (s_.groups.size() > LEGEND_ROWS)
      s_.text(40, y,
              xml_text("\xE2\x80\xA6 and " + plural(s_.groups.size() - LEGEND_ROWS, "more group", "more groups")),
              "small", 11);
    if (s_.groups.empty()) s_.text(40, y, "nothing to draw", "small", 11);
  }

  // The findings' lines as rows of the picture: each in at most two rows, broken
  // at a blank, as many as fit.
  void finding_lines() {
    std::size_t shown = 0;
    for (const Finding& f : s_.findings) {
      std::string line = finding_line(s_.model, f);
      std::vector<std::string> rows;
      while (!line.empty()) {
        // The second row takes all that is left, whatever its length; xml_text gets the length
        // limit for it below.
        if (rows.size() == 1 || line.size() <= TEXT_CHARS) {
          rows.push_back(line);
          break;
        }
        std::size_t cut = line.rfind(' ', TEXT_CHARS);
        // A blank in the first half would leave a very short row, so the line is then cut at
        // TEXT_CHARS exactly. The line is longer than that here, so line[cut] is a valid index.
        if (cut == std::string::npos || cut < TEXT_CHARS / 2) cut = TEXT_CHARS;
        rows.push_back(line.substr(0, cut));
        line = line.substr(cut + (line[cut] == ' ' ? 1 : 0));
        line.insert(0, "    ");
      }
      // Stops at the first finding that does not fit whole, even if a later one would, so the
      // findings shown are an unbroken run from the start and the remainder is a plain
      // subtraction.
      if (finding_text_.size() + rows.size() > FINDING_ROWS) break;
      for (const std::string& r : rows) finding_text_.push_back(xml_text(r, TEXT_CHARS + 4));
      ++shown;
    }
    // This row comes on top of FINDING_ROWS, and the height counts it too.
    if (shown < s_.findings.size())
      finding_text_.push_back(xml_text("\xE2\x80\xA6 and " + plural(s_.findings.size() - shown, "more", "more")));
  }

  void findings() {
    double y = 716;
    const double x = 610;
    std::size_t errors = 0, warnings = 0;
    for (const Finding& f : s_.findings) (f.severity == Severity::Error ? errors : warnings)++;
    if (s_.findings.empty()) {
      s_.text(x, y, "Findings: none", nullptr, 12, "font-weight=\"bold\"");
      return;
    }
    s_.text(x, y,
            xml_text("Findings: " + plural(errors, "error", "errors") + ", " + plural(warnings, "warning", "warnings") +
                     "; the items they touch are outlined in red"),
            "red", 12, "font-weight=\"bold\"");
    y += 18;
    // Rows step by 14 while the height allows 16 for each, so they stay inside: ten rows end at
    // 716 + 18 + 9 * 14 = 860 in a picture 896 high.
    for (const std::string& row : finding_text_) {
      s_.text(x, y, row, "small red", 10, "xml:space=\"preserve\"");
      y += 14;
    }
  }

  Sheet s_;
  std::vector<std::string> finding_text_;
};

}  // namespace

const std::vector<SvgView>& svg_views() {
  // About 0.7071 and 0.4082, which make the isometric vectors unit length. Their cross product
  // right x up is about (0.577, 0.577, 0.577), pointing at the viewer.
  static const double r2 = std::sqrt(0.5), r6 = 1 / std::sqrt(6.0);
  // The isometric view looks at the model from (1, 1, 1): x to the lower left,
  // y to the lower right, z up.
  static const std::vector<SvgView> views = {
      {"iso", "isometric, from (1, 1, 1)", {-r2, r2, 0}, {-r6, -r6, 2 * r6}},
      {"top", "top (x right, y up)", {1, 0, 0}, {0, 1, 0}},
      {"front", "front (x right, z up)", {1, 0, 0}, {0, 0, 1}},
      {"side", "side (y right, z up)", {0, 1, 0}, {0, 0, 1}},
  };
  // The order matters: the layout takes entry 0 as the fallback for the large view and entries 1
  // to 3 as the small ones, and svg_view indexes them too.
  return views;
}

const SvgView* svg_view(std::string_view name) {
  struct Named {
    std::string name, id, label;
    SvgView view;
  };
  // Built on the first call, and only once even when the layout's tasks call in from several
  // threads. The pointers returned below stay valid because the list never changes afterwards.
  static const std::vector<Named> named = [] {
    std::vector<Named> list;
    const std::vector<SvgView>& v = svg_views();
    list.push_back({"iso", "", "", v[0]});
    // The large view of one of the small ones: the same directions, its own id.
    for (std::size_t k = 1; k < 4; ++k) list.push_back({v[k].id, "large", v[k].label, v[k]});
    const double r2 = std::sqrt(0.5), r6 = 1 / std::sqrt(6.0);
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1}) {
          auto sign = [](int s) { return s > 0 ? "+" : "-"; };
          auto one = [](int s) { return s > 0 ? "1" : "-1"; };
          const std::string octant = std::string(sign(sx)) + "x" + sign(sy) + "y" + sign(sz) + "z";
          if (octant == "+x+y+z") {
            // Keeps the id and label of the default view, so both names for this direction give
            // the same picture.
            list.push_back({octant, "", "", v[0]});
            continue;
          }
          // Screen x along z x d, screen y along d x (z x d), d the octant's direction.
          const SvgView view{nullptr, nullptr, {-sy * r2, sx * r2, 0}, {-sz * sx * r6, -sz * sy * r6, 2 * r6}};
          // For "+x-y+z" the vectors are right = (r2, r2, 0) and up = (-r6, r6, 2 * r6), whose
          // cross product points along (1, -1, 1).
          list.push_back({octant, "large", octant + ", from (" + one(sx) + ", " + one(sy) + ", " + one(sz) + ")", view});
        }
    // Only now that the list is complete may the views point into its strings: a push_back that
    // reallocates moves the entries, and short strings keep their characters inside the entry
    // itself. An empty id means the view keeps the pointers it was copied with.
    for (Named& n : list)
      if (!n.id.empty()) {
        n.view.id = n.id.c_str();
        n.view.label = n.label.c_str();
      }
    return list;
  }();
  for (const Named& n : named)
    if (n.name == name) return &n.view;
  return nullptr;
}

std::string svg_text(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                     const SvgOptions& options) {
  return Picture(model, scene, findings, options).draw();
}

}  // namespace model
