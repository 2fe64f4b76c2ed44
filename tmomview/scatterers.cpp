// tmomview --scatterers OUT FILE.tor: the scatterer data file of one element for
// quenlot, and the answers quenlot then asks.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "mesh.h"
#include "model.h"
#include "output.h"
#include "scatterers.h"
#include "text.h"
#include "view.h"

namespace tmomview {

namespace {

constexpr const char* PROGRAM = "tmomview";

// The 2 returned here is the exit status for a wrong command line, so a caller can return the call
// itself; failures of reading or writing give 1 instead.
int usage(const std::string& line) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM, line.c_str(), PROGRAM);
  return 2;
}

void error_line(const std::string& message) { std::fprintf(stderr, "%s: error: %s\n", PROGRAM, message.c_str()); }

// While `regular` is false the other two fields mean nothing: they keep their zeros and must not
// be compared.
struct FileId {
  bool regular = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

// stat follows symbolic links, so a link and the file it points to get the same identity. A path
// that is missing, or is a device or a pipe, comes back with `regular` false.
FileId identity(const std::string& path) {
  struct stat st;
  FileId id;
  if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    id.regular = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  return id;
}

// Both sides must be regular: two missing files both hold device 0 and inode 0 and would otherwise
// count as one file.
bool same_file(const FileId& a, const FileId& b) { return a.regular && b.regular && a.dev == b.dev && a.ino == b.ino; }

// The same file, or (for a file that does not exist yet) the same path.
bool same_place(const std::string& a, const std::string& b) {
  if (same_file(identity(a), identity(b))) return true;
  std::error_code ea, eb;
  // Resolves links in the part of the path that exists and normalizes the rest by its text, which
  // works for an output not yet made. An error on either side counts as a different place.
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && pa == pb;
}

// Keeps the slash, so a relative name can be appended directly: "in/x.tor" gives "in/", and
// "x.tor" gives the empty string.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

int write_scatterers(const Options& options) {
  if (options.json) return usage("option '--scatterers' prints answers, not JSON: leave out '--json'");
  if (options.files.size() != 1)
    return usage("option '--scatterers' takes one TOR file, not " + std::to_string(options.files.size()));
  const std::string& path = options.files.front();
  const std::string& out = options.scatterers_out;

  model::FileText text;
  std::string reason;
  if (!text.load(path, reason)) {
    std::fprintf(stderr, "%s: error: cannot read %s: %s\n", PROGRAM, path.c_str(), reason.c_str());
    return 1;
  }
  if (model::looks_like_mesh(text)) {
    std::fprintf(stderr, "%s: error: this is a mesh file; give the TOR file of the element\n", path.c_str());
    return 1;
  }
  const model::ScattererFile file = model::scatterer_file(text);
  for (const model::Finding& n : file.notes) {
    std::string where = path;
    if (n.line > 0) where += ":" + std::to_string(n.line);
    if (n.column > 0) where += ":" + std::to_string(n.column);
    std::fprintf(stderr, "%s: %s: %s\n", where.c_str(), n.severity == model::Severity::Error ? "error" : "warning",
                 n.message.c_str());
  }

  // The output is never a file of the element: neither the TOR file read nor a
  // mesh file that it names.
  bool clash = false;
  if (same_place(out, path)) {
    error_line(model::quoted(out) + " is the TOR file read; the scatterer data file must be another file");
    clash = true;
  }
  for (const model::NamedMesh& m : file.meshes) {
    // A relative mesh name is taken from the folder of the TOR file, not from the working
    // directory: "m/a.msh" named in "in/x.tor" is "in/m/a.msh".
    const std::string mesh_path = !m.file_name.empty() && m.file_name[0] == '/' ? m.file_name : folder_of(path) + m.file_name;
    if (!m.file_name.empty() && same_place(out, mesh_path)) {
      error_line(model::quoted(out) + " is the mesh file of " + model::quoted(m.object) + " (" + path + ":" +
                 std::to_string(m.line) + "); the scatterer data file must be another file");
      clash = true;
    }
  }

  // With werror, 1 error and 2 warnings make 3 here; without it they make 1.
  const std::size_t errors = file.errors() + (options.report.werror ? file.warnings() : 0);
  if (errors > 0 || clash) {
    std::string why = "it would replace a file of the element";
    if (file.syntax_error)
      why = "the TOR file does not read";
    else if (errors > 0)
      why = std::to_string(errors) + (errors == 1 ? " error" : " errors") +
            (options.report.werror && file.warnings() > 0 ? " (warnings counted as errors)" : "");
    error_line(model::quoted(out) + " not written: " + why);
    return 1;
  }
  // The file is in place before any answer is printed, so a failure on standard output below still
  // leaves it written.
  if (!write_output(out, file.data(), reason)) {
    error_line("cannot write " + model::quoted(out) + ": " + reason);
    return 1;
  }
  const std::string answers = file.answers();
  // fwrite may only fill the buffer; the flush makes a full disk or a closed pipe show in the exit
  // status.
  if (std::fwrite(answers.data(), 1, answers.size(), stdout) != answers.size() || std::fflush(stdout) != 0) {
    error_line(std::string("write failure on standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace tmomview
