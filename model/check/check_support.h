// What the checks share: the list their findings go to, the names of objects
// in messages, and the checks of each part of a model (each in a file of its
// own), in the order run_checks calls them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "checks.h"
#include "text.h"

namespace model::checking {

inline V3 v3(const float p[3]) { return widen(p[0], p[1], p[2]); }

// "type 'name'" of an object.
inline std::string describe(const Model& model, std::uint32_t object) {
  const Object& o = model.objects[object];
  return std::string(model.type_of(o)) + " " + quoted(o.name);
}

// The TOR type of an object.
inline std::string type_name(const Model& model, std::int32_t object) {
  return std::string(model.type_of(model.objects[static_cast<std::size_t>(object)]));
}

// "file:line".
inline std::string where(const Model& model, std::uint32_t file, std::uint32_t line) {
  return model.files[file].path + ":" + std::to_string(line);
}

// The findings of the checks, in the order they are made.
class FindingList {
 public:
  void error(Check check, Subject subject, std::uint32_t file, std::uint32_t line, std::string message) {
    findings.push_back(Finding{Severity::Error, check, subject, file, line, 0, std::move(message)});
  }
  void warning(Check check, Subject subject, std::uint32_t file, std::uint32_t line, std::string message) {
    findings.push_back(Finding{Severity::Warning, check, subject, file, line, 0, std::move(message)});
  }
  std::vector<Finding> findings;
};

// A check over a model, writing to a finding list.
class CheckOf {
 protected:
  CheckOf(const Model& model, FindingList& out) : model_(model), out_(out) {}
  void error(Check check, Subject subject, std::uint32_t file, std::uint32_t line, std::string message) {
    out_.error(check, subject, file, line, std::move(message));
  }
  void warning(Check check, Subject subject, std::uint32_t file, std::uint32_t line, std::string message) {
    out_.warning(check, subject, file, line, std::move(message));
  }
  const Model& model_;
  FindingList& out_;
};

class Plates;

// references.cpp: names taken twice, references that name nothing or the wrong
// kind of object, clusters that contain themselves, unused coordinate systems.
void check_references(const Model& model, FindingList& out);
// mesh_checks.cpp: node and patch records of every mesh file read.
void check_meshes(const Model& model, FindingList& out);
// wire_checks.cpp: wire segments, and wires against the plates.
void check_wires(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out);
// feed_checks.cpp: every feed point of a voltage generator on a wire.
// The generators of a model of `parallel_from` feeds or more in two halves at the same time.
void check_feeds(const Model& model, std::size_t parallel_from, FindingList& out);
// array_checks.cpp: elements at one position, overlapping plates and, with a
// gap given, plates that leave a wider one.
void check_arrays(const Model& model, const CheckOptions& options, const Plates& plates, FindingList& out);

}  // namespace model::checking
