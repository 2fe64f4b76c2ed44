// The floor of the benchmarks: copies files through user space, the way a program
// that writes the same bytes has to, in one process.
//   floor SOURCE TARGET [SOURCE TARGET]...
// Every source is read in blocks of 1 MiB and written to its target, which is
// created or truncated (a target such as /dev/null is written as it is).  Only the C
// library is used, so that nothing but the copy adds to the start of the process.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BLOCK = 1 << 20;
// Untouched until a read fills it, as the programs' own buffers.
char block[BLOCK];

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool copy(const char* source, const char* target) {
  const int in = ::open(source, O_RDONLY);
  if (in < 0) return false;
  const int out = ::open(target, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(in, block, BLOCK);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!write_all(out, block, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::close(in);
  return ::close(out) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: floor SOURCE TARGET [SOURCE TARGET]...\n");
    return 2;
  }
  for (int k = 1; k + 1 < argc; k += 2) {
    if (!copy(argv[k], argv[k + 1])) {
      std::fprintf(stderr, "floor: %s to %s: %s\n", argv[k], argv[k + 1], std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
