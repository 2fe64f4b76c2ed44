// The files tmomsweep writes itself, through the common output files (outfile.h).
#include <unistd.h>

#include "sweep.h"

namespace tmomsweep {

// Drops what is still listed. finish and a failed write clear the list, so files already finished
// are not touched here.
WholeFiles::~WholeFiles() {
  for (OutputFile& f : files_) drop_output_file(f);
}

bool WholeFiles::write(const std::string& path, std::string_view text) {
  OutputFile f;
  std::string reason;
  if (!open_output_file(path, f, Cut::KEEP_OLD, true)) {
    reason = open_failure_reason();
  } else if (write_whole_output(f, text, reason)) {
    files_.push_back(f);
    return true;
  }
  failure_ = "cannot write " + path + ": " + reason;
  for (OutputFile& other : files_) drop_output_file(other);
  files_.clear();
  return false;
}

// Finishes in the order of writing. If file k fails, those before it stay finished and only the
// later ones are dropped.
bool WholeFiles::finish() {
  for (std::size_t k = 0; k < files_.size(); ++k) {
    if (finish_output_file(files_[k])) continue;
    failure_ = "cannot write " + files_[k].target + ": " + write_failure_reason();
    for (std::size_t rest = k + 1; rest < files_.size(); ++rest) drop_output_file(files_[rest]);
    files_.clear();
    return false;
  }
  files_.clear();
  return true;
}

void WhatWasMade::undo() {
  for (OutputFile& f : answer_files) drop_output_file(f);
  answer_files.clear();
  // In reverse order, because rmdir removes only empty folders: one made inside another has to go
  // first. A folder that still holds something stays.
  for (auto k = folders.rbegin(); k != folders.rend(); ++k) ::rmdir(k->c_str());
  folders.clear();
}

}  // namespace tmomsweep
