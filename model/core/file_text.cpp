// The bytes of the files a model is read from.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
  bytes_.reset();
  owned_ = std::make_unique<std::string>(std::move(text));
  view_ = *owned_;
}

void FileText::clear() {
  bytes_.reset();
  owned_.reset();
  view_ = {};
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
    std::size_t at = k * step;
    const std::size_t end = std::min(size, at + step);
    while (at < end) {
      const ssize_t n = ::pread(fd, to + at, end - at, static_cast<off_t>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        result[k] = n < 0 ? errno : -1;
        return;
      }
      at += static_cast<std::size_t>(n);
    }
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
  clear();
  // Not blocking in open: a pipe without a writer opens (and reads as empty).
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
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

FileReader file_system_reader() {
  return [](const std::string& path, FileText& text, std::string& reason) { return text.load(path, reason); };
}

}  // namespace model
