#include "views.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output.h"
#include "scene.h"
#include "svg.h"
#include "vtu.h"

namespace tmomview {

bool write_views(const Options& options, const model::Model& model, const std::vector<model::Finding>& findings) {
  if (options.vtu.empty() && options.svg.empty()) return true;
  if (options.vtu == options.svg) {
    std::fprintf(stderr, "tmomview: error: cannot write %s: --vtu and --svg name the same file\n", options.vtu.c_str());
    return false;
  }
  const model::Scene scene = model::build_scene(model, findings);
  bool ok = true;
  auto write = [&](const std::string& path, const std::string& text) {
    std::string reason;
    if (path == "-") {
      // "-": standard output (the report then goes to standard error).
      if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0) return;
      std::fprintf(stderr, "tmomview: error: write failure on standard output: %s\n", std::strerror(errno));
      ok = false;
      return;
    }
    if (write_output(path, text, model, reason)) return;
    std::fprintf(stderr, "tmomview: error: cannot write %s: %s\n", path.c_str(), reason.c_str());
    ok = false;
  };
  if (!options.vtu.empty()) write(options.vtu, model::vtu_text(model, scene));
  if (!options.svg.empty()) {
    model::SvgOptions svg;
    svg.view = options.view;
    for (const std::string& f : options.files) svg.title += (svg.title.empty() ? "" : ", ") + f;
    write(options.svg, model::svg_text(model, scene, findings, svg));
  }
  return ok;
}

}  // namespace tmomview
