// Shared pieces of the model fuzz targets: the input split into the check options,
// the file named on the command line and a mesh file; the reader over them; and
// the UTF-8 test of what they write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checks.h"
#include "harness.h"
#include "model.h"

// The input of a model target: its first byte picks the options of the checks,
// the rest up to its first NUL byte is the file named on the command line, the
// rest the mesh file that any tabulated_mesh names.
struct ModelInput {
  unsigned choice;
  std::string first;
  bool has_mesh;
  std::string mesh;
};

// The input of a target called with `size` > 0.
inline ModelInput model_input(const uint8_t* data, size_t size) {
  const std::string input = bytes_of(data + 1, size - 1);
  const std::size_t nul = input.find('\0');
  const bool has_mesh = nul != std::string::npos;
  return ModelInput{data[0], input.substr(0, nul), has_mesh, has_mesh ? input.substr(nul + 1) : std::string()};
}

// A reader that gives `tor` as input.tor and the mesh of the input as any other
// file, or fails when there is none.
inline model::FileReader model_reader(const ModelInput& in, const std::string& tor) {
  return [&in, &tor](const std::string& path, model::FileText& text, std::string& reason) {
    if (path == "input.tor") {
      text.assign(tor);
      return true;
    }
    if (!in.has_mesh) {
      reason = "No such file or directory";
      return false;
    }
    text.assign(in.mesh);
    return true;
  };
}

// The options of the checks the first byte picks.
inline model::CheckOptions model_check_options(unsigned choice) {
  model::CheckOptions check;
  check.gap_given = choice & 2;
  check.gap = 0.001 * (choice >> 4);
  check.frequency_given = choice & 4;
  check.frequency_ghz = 1.0 + (choice >> 4);
  check.min_segment_ratio = choice & 8 ? 0.5 : 4.0;
  return check;
}

// Aborts unless s is UTF-8.
inline void valid_utf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) std::abort();
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) std::abort();
    i += n;
  }
}
