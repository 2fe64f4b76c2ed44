#include "view.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

#include "interrupt.h"
#include "model.h"
#include "scatterer_data.h"
#include "scene.h"
#include "svg.h"
#include "tasks.h"
#include "views.h"
#include "tor.h"

namespace tmomview {

namespace {

constexpr const char* PROGRAM = "tmomview";

bool print_report(const std::string& text, std::FILE* to) {
  if (text.empty()) return true;
  return std::fwrite(text.data(), 1, text.size(), to) == text.size();
}

// Whether the file just added could be read at all; if not, its one diagnostic
// (the run then stops before any summary).
bool input_read(const model::Model& m) {
  const auto file = static_cast<std::uint32_t>(m.files.size() - 1);
  if (m.findings.empty()) return true;
  const model::Finding& f = m.findings.back();
  const std::string_view said = "cannot be read: ";
  if (f.file != file || f.check != model::Check::File || f.line != 0 || f.message.rfind(said, 0) != 0) return true;
  std::fprintf(stderr, "%s: error: cannot read %s: %s\n", PROGRAM, m.files[file].path.c_str(),
               f.message.c_str() + said.size());
  return false;
}

// The scatterer data file just read (the data file that --scatterers writes),
// whose text the model reads as the TOR text of its records.
std::optional<model::ScattererData> just_read;

model::FileReader input_reader() {
  return [base = model::file_system_reader()](const std::string& path, model::FileText& text, std::string& reason) {
    if (!base(path, text, reason)) return false;
    if (model::looks_like_scatterer_data(text.head())) {
      if (!text.hold(reason)) return false;
      just_read = model::read_scatterer_data(text);
      text.assign(just_read->tor_text);
    }
    return true;
  };
}

// Reads one FILE into the model: false when it cannot be read at all (its one
// line written).  A scatterer data file's records are checked against its objects.
bool add_input(model::Model& m, const std::string& path) {
  just_read.reset();
  if (!m.add_file(path) && !input_read(m)) return false;
  if (just_read) {
    const auto file = static_cast<std::uint32_t>(m.files.size() - 1);
    for (model::Finding f : just_read->findings) {
      f.file = file;
      m.findings.push_back(std::move(f));
    }
    std::vector<model::Finding> records = model::check_scatterer_records(m, file, *just_read);
    m.findings.insert(m.findings.end(), records.begin(), records.end());
    just_read.reset();
  }
  return true;
}

// The summary (or the JSON document) with a line per finding and the count.
std::string report_text(const Options& options, const model::Model& m, const std::vector<model::Finding>& findings,
                        const model::Tally& t) {
  if (options.json) return model::report_json(m, findings, options.report);
  std::string out = model::summary_text(m, options.report);
  for (const model::Finding& f : findings) out += model::finding_text(m, f);
  if (m.read_failed()) out += "the checks need every file read\n";
  out += std::to_string(t.errors) + (t.errors == 1 ? " error, " : " errors, ") + std::to_string(t.warnings) +
         (t.warnings == 1 ? " warning" : " warnings") + (options.report.werror && t.warnings ? " (counted as errors)" : "") +
         "\n";
  return out;
}

// Once the files are read, the blocks of the steps that follow (the checks,
// the views, the report) are taken from the system and given back to it when
// freed: the heap's own rule would keep them, after the model's large lists, as
// memory of the process.
void give_back_freed_blocks() {
#if defined(__GLIBC__)
  constexpr int FROM = 128 << 10;
  mallopt(M_MMAP_THRESHOLD, FROM);
  mallopt(M_TRIM_THRESHOLD, FROM);
#endif
}

}  // namespace

int run(const Options& options) {
  catch_interrupts(PROGRAM, Interrupts::AT_ONCE);
  if (options.scatterers) return write_scatterers(options);

  // The model lives to the end of the process: freeing it piece by piece would
  // only cost time.
  static model::Model* const kept = new model::Model(input_reader());
  model::Model& m = *kept;
  for (const std::string& path : options.files)
    if (!add_input(m, path)) return 1;
  const bool views = !options.vtu.empty() || !options.svg.empty() || !options.html.empty();
  // The views take far more memory than the model, and their large blocks are
  // made faster from the heap's own: only a run without them gives blocks back.
  if (!views) give_back_freed_blocks();
  m.keep_placed = views;
  m.finish();
  std::vector<model::Finding> findings = m.findings;
  // A model read only in part would give findings about what is missing; the
  // checks wait until every file reads.  With a view to write, the scene is
  // built meanwhile from the findings of the reading: it is the scene of the
  // views when the checks find nothing (the findings mark what they are about).
  std::vector<model::Finding> checks;
  // Like the model, the scene lives to the end of the process.
  static std::optional<model::Scene>* const kept_scene = new std::optional<model::Scene>();
  std::optional<model::Scene>& scene = *kept_scene;
  const std::vector<std::function<void()>> before = {
      [&] {
        if (!m.read_failed()) checks = model::run_checks(m, options.report.checks);
      },
      [&] {
        if (views) scene = model::build_scene(m, m.findings);
      },
  };
  model::run_tasks(before, views);
  if (!checks.empty()) scene.reset();
  findings.insert(findings.end(), std::make_move_iterator(checks.begin()), std::make_move_iterator(checks.end()));
  model::sort_findings(findings);
  const model::Tally t = model::tally(findings);
  // With a view to write, the report is made while the views are written: it
  // reads the model and the findings only, and is printed after them.
  bool written = true;
  std::string out;
  const std::vector<std::function<void()>> tasks = {
      [&] { written = write_views(options, m, findings, scene ? &*scene : nullptr); },
      [&] { out = report_text(options, m, findings, t); },
  };
  model::run_tasks(tasks, views);

  // With a view written to standard output, the report goes to standard error.
  const bool view_on_stdout = options.vtu == "-" || options.svg == "-" || options.html == "-";
  std::FILE* const to = view_on_stdout ? stderr : stdout;
  if (!print_report(out, to) || std::fflush(to) != 0) {
    std::fprintf(stderr, "%s: error: write failure on standard %s: %s\n", PROGRAM, view_on_stdout ? "error" : "output",
                 std::strerror(errno));
    return 1;
  }
  const bool failed = !written || m.read_failed() || t.errors > 0 || (options.report.werror && t.warnings > 0);
  return failed ? 1 : 0;
}

}  // namespace tmomview
