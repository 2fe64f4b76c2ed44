/*
 * Turns the options into up to three outputs of one scene, the VTK file, the picture and the page.
 * Conflicting or impossible requests are refused before anything is built or opened. Each text
 * then goes through one `write` helper, which sends it to standard output or to a shared
 * OutputFiles, and the files held there take their places only in the last step. A failure clears
 * the shared `ok` but does not stop the outputs that follow.
 */
#include "views.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "html.h"
#include "output.h"
#include "scene.h"
#include "svg.h"
#include "vtu.h"

namespace tmomview {

bool write_views(const Options& options, const model::Model& model, const std::vector<model::Finding>& findings,
                 const model::Scene* built) {
  if (options.vtu.empty() && options.svg.empty() && options.html.empty()) return true;
  // Two empty names are equal too, hence the second test. Giving "-" for both is refused here as
  // well.
  if (options.vtu == options.svg && !options.vtu.empty()) {
    std::fprintf(stderr, "tmomview: error: cannot write %s: --vtu and --svg name the same file\n", options.vtu.c_str());
    return false;
  }
  if (!options.html.empty() && (options.html == options.vtu || options.html == options.svg)) {
    std::fprintf(stderr, "tmomview: error: cannot write %s: --html and --%s name the same file\n", options.html.c_str(),
                 options.html == options.vtu ? "vtu" : "svg");
    return false;
  }
  if (!options.html.empty() && !model::html_available()) {
    std::fprintf(stderr, "tmomview: error: cannot write %s: this tmomview was built without three.js\n",
                 options.html.c_str());
    return false;
  }
  std::optional<model::Scene> own;
  // `own` is declared outside the condition because `scene` may refer into it until the end of the
  // function.
  if (!built) own = model::build_scene(model, findings);
  const model::Scene& scene = built ? *built : *own;
  bool ok = true;
  OutputFiles files(model);
  auto failed = [&](const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "tmomview: error: cannot write %s: %s\n", path.c_str(), reason.c_str());
    ok = false;
  };
  auto write = [&](const std::string& path, const OutputFiles::Make& make) {
    if (path == "-") {
      // "-": standard output (the report then goes to standard error).
      const bool written = make([](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size();
      });
      // Pieces can still sit in stdio's buffer after every fwrite succeeded, so the flush decides
      // too.
      if (written && std::fflush(stdout) == 0) return;
      std::fprintf(stderr, "tmomview: error: write failure on standard output: %s\n", std::strerror(errno));
      ok = false;
      return;
    }
    std::string reason;
    if (!files.write(path, make, reason)) failed(path, reason);
  };
  // A text made whole, handed on a piece at a time all the same.
  auto whole = [](std::string text) {
    // The closure owns the text, since the string passed to `whole` is gone by the time the pieces
    // are put.
    return [text = std::move(text)](const model::TextSink::Put& put) {
      const std::string_view all = text;
      // substr cuts the last piece short: with a PIECE of 4, a text of 10 goes out as 4, 4 and 2.
      // An empty text makes no put and succeeds.
      for (std::size_t at = 0; at < all.size(); at += model::TextSink::PIECE)
        if (!put(all.substr(at, model::TextSink::PIECE))) return false;
      return true;
    };
  };
  if (!options.vtu.empty())
    write(options.vtu, [&](const model::TextSink::Put& put) { return model::write_vtu(model, scene, put); });
  if (!options.svg.empty()) {
    model::SvgOptions svg;
    svg.view = options.view;
    for (const std::string& f : options.files) svg.title += (svg.title.empty() ? "" : ", ") + f;
    write(options.svg, whole(model::svg_text(model, scene, findings, svg)));
  }
  if (!options.html.empty()) {
    model::HtmlOptions html;
    for (const std::string& f : options.files) html.title += (html.title.empty() ? "" : ", ") + f;
    write(options.html,
          [&](const model::TextSink::Put& put) { return model::write_html(model, scene, findings, html, put); });
  }
  std::string path, reason;
  // Runs even when `ok` is already false: a file that did not open leaves the others to be put in
  // place, while a failed write has emptied the list, so nothing is left to do.
  if (!files.finish(path, reason)) failed(path, reason);
  return ok;
}

}  // namespace tmomview
