#include "output.h"

#include <sys/stat.h>

#include <cerrno>

namespace tmomview {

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
  bool made = false;
  try {
    made = make([&f, &error](std::string_view piece) {
      if (write_output_piece(f, piece)) return true;
      error = errno != 0 ? errno : EIO;
      return false;
    });
  } catch (...) {
    drop_output_file(f);  // a text that could not be made leaves no file behind
    throw;
  }
  if (!made && error == 0) error = EIO;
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
