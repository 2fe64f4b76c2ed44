// Writing the files tmomview makes (the VTK file, the picture, the scatterer data
// file).
#pragma once

#include <string>
#include <string_view>

#include "model.h"

namespace tmomview {

// Writes `text` to `path` as a whole: a regular file through a new file beside it
// that takes its place once complete (keeping an existing file's permission bits;
// through a symbolic link, the file it points to, made when it does not exist
// yet), anything else (a device, a pipe) directly.  False with the reason when the
// file is not written; no new file is left behind then.
bool replace_file(const std::string& path, std::string_view text, std::string& reason);

// SIGINT, SIGTERM and SIGHUP end the run at once with "tmomview: error:
// interrupted" and exit status 128 + the signal: a file being written is left
// as it was (its new file beside it is removed), no half file takes its place.
void end_on_interrupt();

// replace_file, refusing a path that is one of the files the model was read from.
bool write_output(const std::string& path, std::string_view text, const model::Model& model, std::string& reason);

}  // namespace tmomview
