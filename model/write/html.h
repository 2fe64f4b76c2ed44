// The page of tmomview --html: one self-contained HTML file that draws the placed
// model with three.js (inlined, as found when the project was built), lists its
// parts and findings, and lets the reader turn, pan, zoom, pick and hide.  The
// page's own script, style and layout live in model/html/; the model goes into the
// page as one JSON document (see page.js for its members).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "scene.h"
#include "tasks.h"
#include "text.h"

namespace model {

struct HtmlOptions {
  std::string title;  // the page's title: the files named on the command line
  // A scene of this many patches, wires and feeds or more is laid out on several threads.
  std::size_t parallel_from = PARALLEL_FROM;
};

// Whether this build holds three.js (the page cannot be written without it).
bool html_available();

// The page, handed to `put` in pieces as it is made; false when a put failed.
bool write_html(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                const HtmlOptions& options, const TextSink::Put& put);
// The whole page.
std::string html_text(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                      const HtmlOptions& options);

// The model's part of the page: the JSON document that page.js reads.  Every
// string is valid UTF-8 (a byte that is not stands as U+FFFD) and holds no '<',
// so the document can stand inside a script element.
std::string html_model_json(const Model& model, const Scene& scene, const std::vector<Finding>& findings,
                            const HtmlOptions& options);

// The page's parts, built into the program from model/html/ and three.js.
struct HtmlAssets {
  std::string_view layout, style, script, three;
};
const HtmlAssets& html_assets();

}  // namespace model
