/*
 * Puts a text into a file in such a way that a regular file holds either its old content or the
 * complete new one. The text goes to a temporary file in the target's own folder, which is then
 * renamed over the target, while devices and pipes are written directly. The temporary file's name
 * and a flag are shared with the signal handler, and both change only while the three signals are
 * blocked. The handler is in place only after end_on_interrupt has run, so that call belongs
 * before the first write.
 */
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tmomview {

namespace {

// The new file being written, for the interrupt handler to remove (empty when none).
char pending_new_file[PATH_MAX];
volatile std::sig_atomic_t writing_new_file = 0;

// Only unlink, write and _exit are called, which POSIX allows inside a handler. _exit skips
// destructors and stdio buffers; SIGINT, number 2, gives exit status 130.
extern "C" void on_interrupt(int sig) {
  if (writing_new_file) ::unlink(pending_new_file);
  static const char said[] = "tmomview: error: interrupted\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, said, sizeof said - 1);
  ::_exit(128 + sig);
}

// A write may take only part of the text, so the loop goes on with the rest, and it repeats a call
// that a signal cut short. On failure errno is left for the caller.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// "/a/b" gives "/a", "/b" gives "/" and "b" gives ".", so a slash and a file name can follow in
// each case.
std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void end_on_interrupt() {
  struct sigaction act {};
  act.sa_handler = on_interrupt;
  sigemptyset(&act.sa_mask);
  // With all three signals in the mask, a second one cannot break into the handler while it
  // removes the file.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&act.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal ignored at the start (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &act, nullptr);
  }
}

bool replace_file(const std::string& path, std::string_view text, std::string& reason) {
  struct stat target {};
  const bool exists = ::stat(path.c_str(), &target) == 0;
  if (exists && S_ISDIR(target.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(target.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      reason = std::strerror(errno);
      return false;
    }
    const bool ok = write_all(fd, text);
    // errno is saved before close can overwrite it.
    const int err = errno;
    if (::close(fd) != 0 || !ok) {
      reason = std::strerror(ok ? errno : err);
      return false;
    }
    return true;
  }
  // A regular file, or none yet: the link's target takes the new file's place.
  std::string final_path = path;
  char resolved[PATH_MAX];
  if (exists) {
    if (::realpath(path.c_str(), resolved)) final_path = resolved;
  } else if (const ssize_t n = ::readlink(path.c_str(), resolved, sizeof resolved - 1); n > 0) {
    // A link to a file that does not exist yet: that file is made.
    const std::string link(resolved, static_cast<std::size_t>(n));
    // A relative link counts from the folder that holds it: "out/a" pointing to "b" becomes
    // "out/b".
    const std::size_t slash = path.rfind('/');
    final_path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  // rename cannot cross file systems, hence a temporary file beside the target and not in a common
  // temporary folder.
  std::string temp = folder_of(final_path) + "/.tmomview-XXXXXX";
  if (temp.size() >= sizeof pending_new_file) {
    reason = std::strerror(ENAMETOOLONG);
    return false;
  }
  // The handler sees the name only once it is whole, and until the new file is gone.
  sigset_t interrupts, before;
  sigemptyset(&interrupts);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, sig);
  ::sigprocmask(SIG_BLOCK, &interrupts, &before);
  const int fd = ::mkstemp(temp.data());
  if (fd >= 0) {
    std::memcpy(pending_new_file, temp.c_str(), temp.size() + 1);
    writing_new_file = 1;
  }
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  mode_t mode = 0;
  if (exists) {
    mode = target.st_mode & 07777;
  } else {
    // The umask can be read only by setting it, so it is put back at once. A mask of 022 turns
    // 0666 into 0644; without this the file would keep mkstemp's 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, text);
  int err = errno;
  // close can report a write error that came late, so its failure counts too, but it does not hide
  // an earlier one.
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  ::sigprocmask(SIG_BLOCK, &interrupts, &before);
  // The signals stay blocked from the rename until the flag is cleared, so the handler never acts
  // on a name that has already moved.
  if (ok && ::rename(temp.c_str(), final_path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlink(temp.c_str());
  writing_new_file = 0;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!ok) {
    reason = std::strerror(err);
    return false;
  }
  return true;
}

bool write_output(const std::string& path, std::string_view text, const model::Model& model, std::string& reason) {
  struct stat target {};
  if (::stat(path.c_str(), &target) == 0) {
    // Device and inode are compared instead of names, which also finds a model file reached
    // through a link or another spelling of its path.
    for (const model::SourceFile& f : model.files) {
      struct stat in {};
      if (::stat(f.path.c_str(), &in) == 0 && in.st_dev == target.st_dev && in.st_ino == target.st_ino) {
        reason = "it is the file " + f.path + " that this run reads";
        return false;
      }
    }
  }
  return replace_file(path, text, reason);
}

}  // namespace tmomview
