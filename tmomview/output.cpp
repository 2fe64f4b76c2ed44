#include "output.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

#include "tasks.h"

namespace tmomview {

namespace {

// The pieces of one file, handed from the thread that makes them to a thread
// that writes them, so that the kernel's part of the writing goes on while the
// next pieces are made.  Either thread may be the one that writes: should the
// writing thread not have begun when the maker has no room left for a piece (or
// has no piece left), the maker takes the writing over itself; the bytes and
// their order are the same either way.  After a write fails nothing more is
// written, and every later put fails.
class PieceWriter {
 public:
  explicit PieceWriter(OutputFile& f) : f_(f) {}
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;

  // The maker's: hands a piece on (a copy); false once a write failed.
  bool put(std::string_view piece) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (writer_ != Writer::Maker && error_ == 0 && count_ == SLOTS) {
      if (writer_ == Writer::Nobody) take_over(lock);
      else room_.wait(lock);
    }
    if (error_ != 0) return false;
    if (writer_ == Writer::Maker) return write_here(piece);
    slots_[(first_ + count_) % SLOTS].assign(piece);
    ++count_;
    queued_.notify_one();
    return true;
  }
  // The maker's, once it made its last piece (or gave up: `dropped`, nothing
  // more is written); the writing thread writes what is left and ends.
  void end(bool dropped) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (dropped) count_ = 0;
    ended_ = true;
    if (writer_ == Writer::Nobody) take_over(lock);
    queued_.notify_one();
  }
  // The writing thread's: writes the pieces as they come, until the end.
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (writer_ != Writer::Nobody) return;
    writer_ = Writer::Thread;
    std::string piece;
    for (;;) {
      queued_.wait(lock, [this] { return count_ > 0 || ended_; });
      if (count_ == 0) return;
      piece.swap(slots_[first_]);
      first_ = (first_ + 1) % SLOTS;
      --count_;
      room_.notify_one();
      if (error_ != 0) continue;
      lock.unlock();
      const bool written = write_output_piece(f_, piece);
      const int e = errno != 0 ? errno : EIO;
      lock.lock();
      if (!written) error_ = e;
      if (!written) room_.notify_one();
    }
  }
  // The errno of the write that failed; 0 when none did.  Once both have ended.
  int error() const { return error_; }

 private:
  static constexpr std::size_t SLOTS = 4;
  enum class Writer { Nobody, Thread, Maker };
  // The maker writes the pieces waiting, and every piece after them, itself.
  void take_over(std::unique_lock<std::mutex>& lock) {
    writer_ = Writer::Maker;
    lock.unlock();
    for (; count_ > 0 && error_ == 0; --count_, first_ = (first_ + 1) % SLOTS) write_here(slots_[first_]);
    count_ = 0;
    lock.lock();
  }
  bool write_here(std::string_view piece) {
    if (write_output_piece(f_, piece)) return true;
    error_ = errno != 0 ? errno : EIO;
    return false;
  }

  OutputFile& f_;
  std::mutex mutex_;
  std::condition_variable queued_, room_;
  std::array<std::string, SLOTS> slots_;
  std::size_t first_ = 0, count_ = 0;  // the pieces waiting: slots_[first_], on
  bool ended_ = false;
  Writer writer_ = Writer::Nobody;
  int error_ = 0;
};

// Makes the text and writes it to the open file, on two threads at once; the
// errno of the write that failed, EIO when the text was not made whole, 0 when
// all is written.  An exception of the maker is thrown again here.
int make_and_write(OutputFile& f, const OutputFiles::Make& make) {
  PieceWriter writer(f);
  bool made = false;
  const std::vector<std::function<void()>> tasks = {
      [&] {
        try {
          made = make([&writer](std::string_view piece) { return writer.put(piece); });
        } catch (...) {
          writer.end(true);
          throw;
        }
        writer.end(false);
      },
      [&] { writer.run(); },
  };
  model::run_tasks(tasks, true);
  if (writer.error() != 0) return writer.error();
  return made ? 0 : EIO;
}

}  // namespace

OutputFiles::~OutputFiles() {
  for (OutputFile& f : files_) drop_output_file(f);
}

bool OutputFiles::write(const std::string& path, std::string_view text, std::string& reason) {
  return write(
      path, [text](const model::TextSink::Put& put) { return put(text); }, reason);
}

bool OutputFiles::write(const std::string& path, const Make& make, std::string& reason) {
  if (!failed_.empty()) {
    reason = "not written, since the write of " + failed_ + " failed";
    return false;
  }
  OutputFile f;
  if (!open_output_file(path, f, Cut::KEEP_OLD, true)) {
    reason = open_failure_reason();
    return false;
  }
  for (const model::SourceFile& in : model_.files) {
    struct stat st {};
    if (::stat(in.path.c_str(), &st) == 0 && output_replaces(f, st.st_dev, st.st_ino)) {
      drop_output_file(f);
      reason = "it is the file " + in.path + " that this run reads";
      return false;
    }
  }
  int error = 0;
  try {
    error = make_and_write(f, make);
  } catch (...) {
    drop_output_file(f);  // a text that could not be made leaves no file behind
    throw;
  }
  if (!close_written_output(f, error, reason)) {
    failed_ = path;
    for (OutputFile& other : files_) drop_output_file(other);
    files_.clear();
    return false;
  }
  files_.push_back(f);
  return true;
}

bool OutputFiles::finish(std::string& path, std::string& reason) {
  bool ok = true;
  for (OutputFile& f : files_) {
    if (finish_output_file(f) || !ok) continue;
    ok = false;
    path = f.target;
    reason = write_failure_reason();
  }
  files_.clear();
  return ok;
}

bool write_output(const std::string& path, std::string_view text, std::string& reason) {
  OutputFile f;
  if (!open_output_file(path, f, Cut::KEEP_OLD, true)) {
    reason = open_failure_reason();
    return false;
  }
  if (!write_whole_output(f, text, reason)) return false;
  if (finish_output_file(f)) return true;
  reason = write_failure_reason();
  return false;
}

}  // namespace tmomview
