// Writing the files tmomview makes (the VTK file, the picture, the scatterer data
// file) through the common output files (outfile.h): each is written whole beside
// its target and replaces it only once complete and synced (keeping an existing
// file's owner and permission bits; through a symbolic link, the file it points
// to, made when it does not exist yet); a device or a pipe is written directly.
// An existing file this run may not write is refused, as the generators refuse
// it.  A file that is not written is as it was, and no new file is left behind,
// also when an interrupt ends the run meanwhile.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model.h"
#include "outfile.h"
#include "text.h"

namespace tmomview {

// The files of one run that belong together (the VTK file and the picture of one
// model), put in place together once all are complete.  A write that fails drops
// every one of them, so a run that could not write leaves its files as they were;
// a file that does not open, or is one of the files the model was read from, is
// left out and the others are still written.
class OutputFiles {
 public:
  explicit OutputFiles(const model::Model& model) : model_(model) {}
  ~OutputFiles();  // drops every file not in place
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // Writes `text` as the whole of `path`, to be put in place by finish; false with
  // the reason when it is not written.
  bool write(const std::string& path, std::string_view text, std::string& reason);
  // The same for a text made in pieces: `make` hands each to the put it is given
  // and says whether every put succeeded.
  using Make = std::function<bool(const model::TextSink::Put&)>;
  bool write(const std::string& path, const Make& make, std::string& reason);
  // Puts every file written in its place; false with the path and the reason of
  // the one that could not be.
  bool finish(std::string& path, std::string& reason);

 private:
  const model::Model& model_;
  std::vector<OutputFile> files_;
  std::string failed_;  // the path whose write failed
};

// Writes `text` as the whole file `path` and puts it in place; false with the
// reason when it is not written.
bool write_output(const std::string& path, std::string_view text, std::string& reason);

}  // namespace tmomview
