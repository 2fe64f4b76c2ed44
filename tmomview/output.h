// Writing the files tmomview makes (the VTK file, the picture, the scatterer data
// file): each through the common output files (outfile.h) as a whole, under the
// rule that a file is replaced only by a complete output.
#pragma once

#include <string>
#include <string_view>

#include "model.h"

namespace tmomview {

// Writes `text` as the whole file `path`: a regular file through a new file beside
// it that takes its place once complete and synced (keeping an existing file's
// owner and permission bits; through a symbolic link, the file it points to, made
// when it does not exist yet), anything else (a device, a pipe) directly.  An
// existing file this run may not write is refused, as the generators refuse it.
// False with the reason when the file is not written: it is then as it was, and
// no new file is left behind, also when an interrupt ends the run meanwhile.
bool write_output(const std::string& path, std::string_view text, std::string& reason);

// The same, refusing a path that is one of the files the model was read from.
bool write_output(const std::string& path, std::string_view text, const model::Model& model, std::string& reason);

}  // namespace tmomview
