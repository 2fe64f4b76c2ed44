#include "output.h"

#include <sys/stat.h>

#include "outfile.h"

namespace tmomview {

namespace {

// Opens, refuses when `refuse` says so (the reason set), writes and finishes.
template <typename Refuse>
bool write_whole(const std::string& path, std::string_view text, std::string& reason, Refuse refuse) {
  OutputFile f;
  if (!open_output_file(path, f, Cut::KEEP_OLD, true)) {
    reason = open_failure_reason();
    return false;
  }
  if (refuse(f)) {
    drop_output_file(f);
    return false;
  }
  return complete_output_file(f, text, reason);
}

}  // namespace

bool write_output(const std::string& path, std::string_view text, std::string& reason) {
  return write_whole(path, text, reason, [](const OutputFile&) { return false; });
}

bool write_output(const std::string& path, std::string_view text, const model::Model& model, std::string& reason) {
  return write_whole(path, text, reason, [&](const OutputFile& f) {
    for (const model::SourceFile& in : model.files) {
      struct stat st {};
      if (::stat(in.path.c_str(), &st) == 0 && output_replaces(f, st.st_dev, st.st_ino)) {
        reason = "it is the file " + in.path + " that this run reads";
        return true;
      }
    }
    return false;
  });
}

}  // namespace tmomview
