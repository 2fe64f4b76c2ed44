// The bytes of the files a model is read from.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "model.h"

namespace model {

void FileText::Release::operator()(char* p) const {
  if (p) ::munmap(p, size);
}

void FileText::assign(std::string text) {
  clear();  // a text assigned is held: a file open to be read in blocks is let go
  owned_ = std::make_unique<std::string>(std::move(text));
  view_ = *owned_;
}

void FileText::clear() {
  bytes_.reset();
  owned_.reset();
  view_ = {};
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
  head_.clear();
}

FileText& FileText::operator=(FileText&& other) noexcept {
  if (this == &other) return *this;
  clear();
  owned_ = std::move(other.owned_);
  bytes_ = std::move(other.bytes_);
  view_ = other.view_;
  fd_ = other.fd_;
  size_ = other.size_;
  std::copy(std::begin(other.changed_), std::end(other.changed_), changed_);
  head_ = std::move(other.head_);
  other.view_ = {};
  other.fd_ = -1;
  return *this;
}

namespace {

// Reads up to `size` bytes into `to`; the count read (short at the end of the
// file), or -1 with errno.
ssize_t read_up_to(int fd, char* to, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, to + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Reads up to `size` bytes at byte `at`: the count read (short at the end of
// the file), with `error` the errno of a read that failed, else 0.
std::size_t pread_fully(int fd, char* to, std::size_t size, std::uint64_t at, int& error) {
  error = 0;
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, to + done, size - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool same_state(const struct stat& a, const struct stat& b) {
  return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Reads bytes [0, size) of a regular file at their places, a large file in up to
// four parts at once, one per processor (copying from the page cache, and making
// the pages it goes to, runs that much faster): 0 when every part is complete, -1
// when one ends early (the file shrank), else the errno of a read that failed.
int read_at_places(int fd, char* to, std::size_t size) {
  constexpr std::size_t MOST_PARTS = 4, LARGE = std::size_t{8} << 20;
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts = size >= LARGE ? std::min(MOST_PARTS, processors) : 1;
  const std::size_t step = (size + parts - 1) / parts;
  int result[MOST_PARTS] = {};
  auto read_part = [&](std::size_t k) {
    const std::size_t at = std::min(size, k * step);
    const std::size_t wanted = std::min(size, at + step) - at;
    int error = 0;
    const std::size_t done = pread_fully(fd, to + at, wanted, at, error);
    if (error != 0)
      result[k] = error;
    else if (done < wanted)
      result[k] = -1;
  };
  std::vector<std::thread> others;
  std::size_t k = 1;
  try {
    others.reserve(parts);
    for (; k < parts; ++k) others.emplace_back(read_part, k);
  } catch (const std::system_error&) {
    // No thread to be had: the rest is read here.
  }
  for (; k < parts; ++k) read_part(k);
  read_part(0);
  for (std::thread& t : others) t.join();
  for (std::size_t part = 0; part < parts; ++part)
    if (result[part] != 0) return result[part];
  return 0;
}

}  // namespace

namespace {
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
}  // namespace

bool FileText::load(const std::string& path, std::string& reason) {
  return open(path, reason, std::numeric_limits<std::uint64_t>::max());
}

bool FileText::open(const std::string& path, std::string& reason, std::uint64_t hold_limit) {
  clear();
  // Not blocking in open: a pipe without a writer opens (and reads as empty).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
    }
  } closer{fd};
  struct stat before {};
  if (::fstat(fd, &before) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(before.st_mode)) {
    reason = std::strerror(EISDIR);
    return false;
  }
  // Reads from here on wait for data as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // A regular file of size 0 may still hold bytes (those of /proc do).
  if (!S_ISREG(before.st_mode) || before.st_size == 0) return load_stream(fd, reason);
  if (static_cast<std::uint64_t>(before.st_size) >= hold_limit) return open_for_blocks(closer.fd, before, reason);
  // The file at its size; then nothing may follow, and its size and time of
  // change must be what they were.
  const auto size = static_cast<std::size_t>(before.st_size);
  void* memory = size == 0
                     ? nullptr
                     : ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // In pages of 2 MiB where the system has them: the kernel then takes one page
  // fault per 2 MiB of a large file instead of one per 4 KiB.
  if (size >= HUGE_PAGE) ::madvise(memory, size, MADV_HUGEPAGE);
#endif
  std::unique_ptr<char, Release> bytes(static_cast<char*>(memory), Release{size});
  const int read = read_at_places(fd, bytes.get(), size);
  if (read > 0) {
    reason = std::strerror(read);
    return false;
  }
  char more = 0;
  struct stat after {};
  if (read < 0 || ::pread(fd, &more, 1, static_cast<off_t>(size)) != 0 || ::fstat(fd, &after) != 0 ||
      !same_state(before, after)) {
    reason = "the file changed while it was read";
    return false;
  }
  bytes_ = std::move(bytes);
  view_ = std::string_view(bytes_.get(), size);
  return true;
}

bool FileText::load_stream(int fd, std::string& reason) {
  std::string text;
  std::size_t done = 0;
  while (done <= STREAM_LIMIT) {
    text.resize(std::min(STREAM_LIMIT + 1, std::max<std::size_t>(2 * done, 1 << 16)));
    const ssize_t n = read_up_to(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      reason = std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(n);
    if (done < text.size()) break;  // the end of the file
  }
  if (done > STREAM_LIMIT) {
    reason = "it holds more than " + std::to_string(STREAM_LIMIT >> 20) +
             " MiB, the most that is read of a file that is no regular file";
    return false;
  }
  text.resize(done);
  assign(std::move(text));
  return true;
}

// The file stays open (the closer given nothing to close), with its first bytes read.
bool FileText::open_for_blocks(int& fd, const struct stat& state, std::string& reason) {
  size_ = static_cast<std::uint64_t>(state.st_size);
  changed_[0] = static_cast<std::int64_t>(state.st_size);
  changed_[1] = static_cast<std::int64_t>(state.st_mtim.tv_sec);
  changed_[2] = static_cast<std::int64_t>(state.st_mtim.tv_nsec);
  head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(HEAD, size_)));
  const ssize_t n = ::pread(fd, head_.data(), head_.size(), 0);
  if (n < 0) {
    reason = std::strerror(errno);
    head_.clear();
    return false;
  }
  head_.resize(static_cast<std::size_t>(n));
  fd_ = fd;
  fd = -1;
  return true;
}

bool FileText::unchanged() const {
  struct stat now {};
  return ::fstat(fd_, &now) == 0 && now.st_size == changed_[0] && now.st_mtim.tv_sec == changed_[1] &&
         now.st_mtim.tv_nsec == changed_[2];
}

long FileText::read_block(char* to, std::size_t size, std::uint64_t at, std::string& reason) {
  if (fd_ < 0 || at >= size_) return 0;
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - at));
  int error = 0;
  const std::size_t done = pread_fully(fd_, to, wanted, at, error);
  if (error != 0) {
    reason = std::strerror(error);
    return -1;
  }
  // At its end the file must be as it was: as long, and nothing after it.
  char more = 0;
  if ((done < wanted || at + done == size_) &&
      (at + done != size_ || ::pread(fd_, &more, 1, static_cast<off_t>(size_)) != 0 || !unchanged())) {
    reason = "the file changed while it was read";
    return -1;
  }
  return static_cast<long>(done);
}

bool FileText::hold(std::string& reason) {
  if (fd_ < 0) return true;
  std::string text(static_cast<std::size_t>(size_), '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const long n = read_block(text.data() + done, text.size() - done, done, reason);
    if (n < 0) return false;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  assign(std::move(text));
  return true;
}

bool FileText::bytes(std::uint64_t at, std::size_t size, std::string& out) const {
  out.clear();
  if (fd_ < 0) {
    if (at < view_.size()) out.assign(view_.substr(static_cast<std::size_t>(at), size));
    return true;
  }
  if (at >= size_) return unchanged();
  out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, size_ - at)));
  int error = 0;
  const std::size_t wanted = out.size();
  out.resize(pread_fully(fd_, out.data(), wanted, at, error));
  return out.size() == wanted && unchanged();
}

LinePiece SourceFile::line(std::uint32_t k, std::size_t from, std::size_t most) const {
  LinePiece piece;
  if (k == 0) return piece;
  // From the nearest known line start before it (a text held whole has none:
  // from its start).
  std::uint32_t line = 1;
  std::uint64_t at = 0;
  auto mark = std::upper_bound(marks.begin(), marks.end(), k,
                               [](std::uint32_t wanted, const LineMark& m) { return wanted < m.line; });
  if (mark != marks.begin()) {
    --mark;
    line = mark->line;
    at = mark->offset;
  }
  constexpr std::size_t BLOCK = std::size_t{64} << 10;
  std::string block;
  while (line < k) {
    if (!text.bytes(at, BLOCK, block) || block.empty()) return piece;
    std::size_t pos = 0;
    for (;;) {
      const std::size_t newline = block.find('\n', pos);
      if (newline == std::string::npos) {
        pos = block.size();
        break;
      }
      pos = newline + 1;
      if (++line == k) break;
    }
    at += pos;
  }
  std::uint64_t end = at;
  char last = 0;
  for (;;) {
    if (!text.bytes(end, BLOCK, block)) return piece;
    if (block.empty()) break;
    const std::size_t newline = block.find('\n');
    if (newline != std::string::npos) {
      if (newline > 0) last = block[newline - 1];
      end += newline;
      break;
    }
    last = block.back();
    end += block.size();
  }
  if (end > at && last == '\r') --end;
  piece.found = true;
  piece.length = static_cast<std::size_t>(end - at);
  piece.from = std::min(from, piece.length);
  if (!text.bytes(at + piece.from, std::min(most, piece.length - piece.from), piece.text)) return LinePiece{};
  return piece;
}

std::string SourceFile::text_of(std::uint64_t begin, std::uint64_t end) const {
  std::string out;
  if (end > begin) text.bytes(begin, static_cast<std::size_t>(end - begin), out);
  return out;
}

FileReader file_system_reader(std::uint64_t hold_limit) {
  return [hold_limit](const std::string& path, FileText& text, std::string& reason) {
    return text.open(path, reason, hold_limit);
  };
}

}  // namespace model
