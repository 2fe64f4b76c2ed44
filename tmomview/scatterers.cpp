// tmomview --scatterers OUT FILE.tor: the scatterer data file of one element for
// quenlot, and the answers quenlot then asks.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "mesh.h"
#include "model.h"
#include "scatterers.h"
#include "text.h"
#include "view.h"

namespace tmomview {

namespace {

constexpr const char* PROGRAM = "tmomview";

int usage(const std::string& line) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", PROGRAM, line.c_str(), PROGRAM);
  return 2;
}

void error_line(const std::string& message) { std::fprintf(stderr, "%s: error: %s\n", PROGRAM, message.c_str()); }

struct FileId {
  bool regular = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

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

bool same_file(const FileId& a, const FileId& b) { return a.regular && b.regular && a.dev == b.dev && a.ino == b.ino; }

// The same file, or (for a file that does not exist yet) the same path.
bool same_place(const std::string& a, const std::string& b) {
  if (same_file(identity(a), identity(b))) return true;
  std::error_code ea, eb;
  const std::filesystem::path pa = std::filesystem::weakly_canonical(a, ea);
  const std::filesystem::path pb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && pa == pb;
}

bool write_all(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes a whole file.  An existing regular file (through a symbolic link, the
// file it points to) is replaced only once the new text is complete: it is
// written beside it and takes its place, with its permission bits.  Devices and
// pipes are written directly.  False with a reason when it fails; nothing is left
// behind then.
bool write_file(const std::string& path, const std::string& data, std::string& reason) {
  std::string target = path;
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    bool ok = fd >= 0 && write_all(fd, data);
    if (!ok) reason = std::strerror(errno);
    if (fd >= 0 && ::close(fd) != 0 && ok) {
      reason = std::strerror(errno);
      ok = false;
    }
    return ok;
  }
  char resolved[PATH_MAX];
  if (exists) {
    if (realpath(path.c_str(), resolved)) target = resolved;
  } else if (const ssize_t n = readlink(path.c_str(), resolved, sizeof resolved - 1); n > 0) {
    // A link to a file that does not exist yet: that file is made.
    const std::string link(resolved, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    target = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  const std::size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string temp = folder + "." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  mode_t mode = 0;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = fchmod(fd, mode) == 0 && write_all(fd, data);
  if (!ok) reason = std::strerror(errno);
  if (::close(fd) != 0 && ok) {
    reason = std::strerror(errno);
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    reason = std::strerror(errno);
    ok = false;
  }
  if (!ok) std::remove(temp.c_str());
  return ok;
}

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
    std::fprintf(stderr, "%s: error: cannot be read: %s\n", path.c_str(), reason.c_str());
    return 1;
  }
  if (model::looks_like_mesh(text)) {
    std::fprintf(stderr, "%s: error: this is a mesh file; give the TOR file of the element\n", path.c_str());
    return 1;
  }
  const model::ScattererFile file = model::scatterer_file(text);
  for (const model::ScattererNote& n : file.notes) {
    std::string where = path;
    if (n.line > 0) where += ":" + std::to_string(n.line);
    if (n.column > 0) where += ":" + std::to_string(n.column);
    std::fprintf(stderr, "%s: %s: %s\n", where.c_str(), n.error ? "error" : "warning", n.message.c_str());
  }

  // The output is never a file of the element: neither the TOR file read nor a
  // mesh file that it names.
  bool clash = false;
  if (same_place(out, path)) {
    error_line(model::quoted(out) + " is the TOR file read; the scatterer data file must be another file");
    clash = true;
  }
  for (const model::NamedMesh& m : file.meshes) {
    const std::string mesh_path = !m.file_name.empty() && m.file_name[0] == '/' ? m.file_name : folder_of(path) + m.file_name;
    if (!m.file_name.empty() && same_place(out, mesh_path)) {
      error_line(model::quoted(out) + " is the mesh file of " + model::quoted(m.object) + " (" + path + ":" +
                 std::to_string(m.line) + "); the scatterer data file must be another file");
      clash = true;
    }
  }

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
  if (!write_file(out, file.data(), reason)) {
    error_line("cannot write " + model::quoted(out) + ": " + reason);
    return 1;
  }
  const std::string answers = file.answers();
  if (std::fwrite(answers.data(), 1, answers.size(), stdout) != answers.size() || std::fflush(stdout) != 0) {
    error_line(std::string("write failure on standard output: ") + std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace tmomview
