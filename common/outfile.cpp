#include "outfile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interrupt.h"

namespace {

// The new files not yet in place, for an interrupt that ends the run before the
// outputs are closed.  Changed only while the interrupts wait.
constexpr int SLOTS = 128;
struct Slot {
  char* temp = nullptr;
  char* target = nullptr;
  Cut cut = Cut::KEEP_WRITTEN;
};
Slot slots[SLOTS];
volatile std::sig_atomic_t slot_used[SLOTS];

// False when the table is full or a name cannot be kept: the output is not opened
// then, since an interrupt could not settle it.
bool take_slot(OutputFile& f) {
  InterruptsHeld held;
  for (int k = 0; k < SLOTS; ++k) {
    if (slot_used[k]) continue;
    slots[k].temp = strdup(f.temp.c_str());
    slots[k].target = strdup(f.target.c_str());
    slots[k].cut = f.cut;
    if (!slots[k].temp || !slots[k].target) {
      std::free(slots[k].temp);
      std::free(slots[k].target);
      slots[k] = Slot{};
      errno = ENOMEM;
      return false;
    }
    slot_used[k] = 1;
    f.slot = k;
    return true;
  }
  errno = EMFILE;
  return false;
}

// Called while the interrupts wait.
void release_slot(int k) {
  if (k < 0) return;
  slot_used[k] = 0;
  std::free(slots[k].temp);
  std::free(slots[k].target);
  slots[k] = Slot{};
}

// Whether a large write to this new file should have its space reserved first:
// on ext2, ext3 and ext4 (one magic number; a file system without the call says so
// at the first reservation, and reserving stops).
bool reservation_pays(std::FILE* file) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  struct statfs fs;
  return ::fstatfs(fileno(file), &fs) == 0 && fs.f_type == EXT4_SUPER_MAGIC;
#else
  (void)file;
  return false;
#endif
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The output goes to `file`, opened for the regular file `st` describes, whose
// place is `path`.
void take_regular(OutputFile& f, std::FILE* file, const struct stat& st, const std::string& path) {
  f.file = file;
  f.regular = true;
  f.dev = st.st_dev;
  f.ino = st.st_ino;
  f.target = path;
  f.reserves = reservation_pays(file);
}

// The name with its last component followed through symbolic links, as far as they
// lead (a link to a file that does not exist yet gives that file's path).  The
// folders on the way are left as they are: the path names the same folder.
std::string follow_links(const std::string& name) {
  std::string path = name;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char to[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), to, sizeof to);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof to) break;
    const std::string link(to, static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (link[0] == '/' || slash == std::string::npos)
      path = link;
    else
      path = path.substr(0, slash + 1) + link;
  }
  return path;
}

// A new file beside `path`, under a name that no file has: ".<name>.<six letters>",
// made with the permission bits `mode` (less the umask).
std::FILE* create_beside(const std::string& path, mode_t mode, std::string& temp) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uint64_t seed = static_cast<std::uint64_t>(
                           std::chrono::steady_clock::now().time_since_epoch().count()) ^
                       (static_cast<std::uint64_t>(::getpid()) << 32);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp = folder + "." + base.substr(0, 200) + ".";
    for (int k = 0; k < 6; ++k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      temp += letters[(seed >> 33) % (sizeof letters - 1)];
    }
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
      const int e = errno;
      ::close(fd);
      ::unlink(temp.c_str());
      errno = e;
    }
    return file;
  }
  return nullptr;
}

// The output goes into the new file `temp`, which takes the place of `path`.
// False (the new file removed) when the table that an interrupt settles has no
// room for it.  Called while the interrupts wait, since the file was made.
bool take_beside(OutputFile& f, std::FILE* file, const std::string& temp, const std::string& path) {
  f.temp = temp;
  f.target = path;
  if (take_slot(f)) return true;
  const int e = errno;
  std::fclose(file);
  ::unlink(temp.c_str());
  f = OutputFile{};
  errno = e;
  return false;
}

// A name that does not exist: under KEEP_WRITTEN the file is created, and only if
// it is still new; under KEEP_OLD a new file beside it takes the name when complete.
bool create_new(const std::string& name, OutputFile& f) {
  const std::string path = follow_links(name);
  InterruptsHeld held;  // until a new file beside it is in the table
  std::string temp;
  std::FILE* file = f.cut == Cut::KEEP_OLD ? create_beside(path, 0666, temp) : std::fopen(path.c_str(), "wxe");
  if (!file) return false;
  const std::string& made = temp.empty() ? path : temp;
  struct stat st;
  if (::fstat(fileno(file), &st) != 0) {
    const int e = errno;
    std::fclose(file);
    ::unlink(made.c_str());
    errno = e;
    return false;
  }
  take_regular(f, file, st, path);
  f.created = true;
  return temp.empty() || take_beside(f, file, temp, path);
}

// The new file takes the old one's owner, group and permission bits as far as the
// run may give them: the owner only a privileged run keeps, the group a run that
// is one of its members, and a set-user-ID or set-group-ID bit goes only with the
// owner or group it is about.  False when the bits cannot be set: a file that
// replaces another never has other permissions than it had.
bool keep_owner_and_mode(int fd, const struct stat& old) {
  const bool both = ::fchown(fd, old.st_uid, old.st_gid) == 0;
  mode_t mode = old.st_mode & 07777;
  if (!both) {
    // Where the group cannot be kept either, the new file is the run's own.
    if (::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) mode &= static_cast<mode_t>(~S_ISGID);
    struct stat now;
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid != old.st_uid) mode &= static_cast<mode_t>(~S_ISUID);
  }
  return ::fchmod(fd, mode) == 0;
}

enum class Outcome { Done, Failed, Again };

// An existing regular file: a new file beside it, with its owner and permission bits.
Outcome replace_existing(const std::string& name, OutputFile& f) {
  // Opening the target for writing (appending, so nothing of it changes) asks the
  // file system whether this run may write it at all.
  std::FILE* probe = std::fopen(name.c_str(), "ae");
  if (!probe) return Outcome::Failed;
  struct stat st;
  const bool known = ::fstat(fileno(probe), &st) == 0;
  std::fclose(probe);
  if (!known) return Outcome::Failed;
  if (!S_ISREG(st.st_mode)) return Outcome::Again;

  // The new file goes into the folder of the file itself, links followed, so that
  // the rename replaces that file and leaves a link to it as it is.
  const std::string path = follow_links(name);
  struct stat at;
  if (::stat(path.c_str(), &at) != 0 || !same_file(at, st)) return Outcome::Again;
  InterruptsHeld held;  // until the new file is in the table
  std::string temp;
  std::FILE* file = create_beside(path, 0600, temp);
  if (!file) return Outcome::Failed;
  if (!keep_owner_and_mode(fileno(file), st)) {
    const int e = errno;
    std::fclose(file);
    ::unlink(temp.c_str());
    errno = e;
    return Outcome::Failed;
  }
  take_regular(f, file, st, path);
  return take_beside(f, file, temp, path) ? Outcome::Done : Outcome::Failed;
}

}  // namespace

bool open_output_file(const std::string& name, OutputFile& f, Cut cut, bool sync) {
  f = OutputFile{};
  f.cut = cut;
  f.sync = sync;
  // The name is looked at before anything is opened; should it change between the
  // look and the open, it is looked at again.
  for (int attempt = 0; attempt < 8; ++attempt) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0) {
      if (errno != ENOENT) return false;
      if (create_new(name, f)) return true;
      if (errno != EEXIST) return false;
      continue;
    }
    if (S_ISREG(st.st_mode)) {
      const Outcome o = replace_existing(name, f);
      if (o == Outcome::Again) continue;
      return o == Outcome::Done;
    }
    // A device or a pipe is written directly (a folder does not open for writing).
    std::FILE* file = std::fopen(name.c_str(), "we");
    if (!file) return false;
    struct stat now;
    if (::fstat(fileno(file), &now) == 0 && S_ISREG(now.st_mode)) {
      // It became a regular file meanwhile: looked at again, as such.
      std::fclose(file);
      continue;
    }
    f.file = file;
    return true;
  }
  errno = EAGAIN;
  return false;
}

bool output_replaces(const OutputFile& f, dev_t dev, ino_t ino) {
  return f.regular && !f.created && f.dev == dev && f.ino == ino;
}

void reserve_output_space(OutputFile& f, std::size_t size) {
  // A write of less than this is not worth the call.
  constexpr std::size_t LARGE = 64 * 1024;
  const std::uint64_t at = f.reserved_to;
  f.reserved_to += size;
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
  if (!f.reserves || size < LARGE || !f.file) return;
  if (::fallocate(fileno(f.file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(size)) != 0)
    f.reserves = false;
#else
  (void)at;
  (void)LARGE;
#endif
}

bool write_fully(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool close_output_file(OutputFile& f) {
  if (!f.file) return true;
  bool ok = true;
  if (f.sync && !f.temp.empty()) ok = std::fflush(f.file) == 0 && ::fsync(fileno(f.file)) == 0;
  const int e = errno;
  ok = std::fclose(f.file) == 0 && ok;
  if (!ok && errno == 0) errno = e;
  f.file = nullptr;
  return ok;
}

bool finish_output_file(OutputFile& f) {
  if (f.file && !close_output_file(f)) {
    const int e = errno;
    drop_output_file(f);
    errno = e;
    return false;
  }
  if (f.temp.empty()) return true;
  InterruptsHeld held;
  const bool ok = ::rename(f.temp.c_str(), f.target.c_str()) == 0;
  const int e = errno;
  if (!ok) ::unlink(f.temp.c_str());
  release_slot(f.slot);
  f.slot = -1;
  f.temp.clear();
  f.created = false;
  errno = e;
  return ok;
}

void drop_output_file(OutputFile& f) {
  if (f.file) {
    std::fclose(f.file);
    f.file = nullptr;
  }
  InterruptsHeld held;
  if (!f.temp.empty()) {
    ::unlink(f.temp.c_str());
    release_slot(f.slot);
    f.slot = -1;
    f.temp.clear();
  } else if (f.created) {
    // Removed only while the name still stands for the file this run made.
    struct stat st;
    if (::lstat(f.target.c_str(), &st) == 0 && st.st_dev == f.dev && st.st_ino == f.ino)
      ::unlink(f.target.c_str());
  }
  f.created = false;
}

bool write_output_piece(OutputFile& f, std::string_view piece) {
  const std::uint64_t at = f.reserved_to;
  if (f.reserves)
    reserve_output_space(f, piece.size());
  else
    f.reserved_to += piece.size();
  errno = 0;
  if (!write_fully(fileno(f.file), piece)) return false;
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
  // An output to be synced has each piece's writing to the disk begun at once,
  // so that the sync at its close waits for less.
  if (f.sync && !f.temp.empty())
    (void)::sync_file_range(fileno(f.file), static_cast<off_t>(at), static_cast<off_t>(piece.size()),
                            SYNC_FILE_RANGE_WRITE);
#else
  (void)at;
#endif
  return true;
}

bool close_written_output(OutputFile& f, int write_error, std::string& reason) {
  errno = write_error;
  if (write_error != 0 || !close_output_file(f)) {
    if (errno == 0) errno = EIO;
    reason = write_failure_reason();
    drop_output_file(f);
    return false;
  }
  return true;
}

bool write_whole_output(OutputFile& f, std::string_view text, std::string& reason) {
  const int error = write_output_piece(f, text) ? 0 : (errno != 0 ? errno : EIO);
  return close_written_output(f, error, reason);
}

std::string open_failure_reason() { return std::string("open failure (") + std::strerror(errno) + ")"; }

std::string write_failure_reason() { return std::string("write failure (") + std::strerror(errno) + ")"; }

void settle_outputs_now() noexcept {
  for (int k = 0; k < SLOTS; ++k) {
    if (!slot_used[k]) continue;
    if (slots[k].cut == Cut::KEEP_WRITTEN)
      ::rename(slots[k].temp, slots[k].target);
    else
      ::unlink(slots[k].temp);
  }
}
