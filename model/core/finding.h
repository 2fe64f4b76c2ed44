// A finding: what a reader or a check found wrong, where it stands in a file and
// what it is about (an object of the model, one of a wire's points or a generator's
// feeds, a node, patch or wire record of a mesh file, a file as a whole).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace model {

enum class Severity : std::uint8_t { Warning, Error };

// The check that made a finding; its name (check_name) is what the JSON report
// gives as "check".
enum class Check : std::uint8_t {
  File,              // a file that cannot be read
  Syntax,            // TOR text that does not read
  Object,            // a member of an object that is missing or not of its kind
  Name,              // an object name the analysis program would not take well
  Type,              // an object type the model does not know
  Member,            // a member that an object of its type does not have
  Reference,         // a ref(...) that names nothing or the wrong kind of object
  CoordinateSystem,  // a base chain that leads back to where it started
  MeshFile,          // a mesh file that cannot be read
  MeshSyntax,        // a mesh file whose records do not read
  MeshNode,          // node records: defined twice, missing, unused
  MeshPatch,         // degenerate patches
  MeshOrientation,   // neighbouring patches oriented oppositely
  MeshCrack,         // distinct nodes at one point
  WireSegment,       // wire segments of zero length or short against the radius
  WireFrequency,     // wire segments long against the wavelength
  WirePlate,         // a wire through a plate
  WireJunction,      // a wire end on a plate but on no node or side of it
  FeedOnWire,        // a feed point of a voltage generator on no wire
  ArrayPosition,     // two elements of an array at one position
  ArrayOverlap,      // plates that overlap
  ArrayGap,          // plates that leave a gap wider than asked for
  Scatterer,         // an object that quenlot's copies would not reproduce
};
std::string_view check_name(Check check);

// What a finding is about.  `object` is an index into Model::objects (for a
// scatterer data file, the object's place among the objects of its TOR text),
// `mesh` one into Model::meshes; `item` the place of the point, feed, node, patch
// or wire record in its object or mesh file.
struct Subject {
  enum class What : std::uint8_t {
    Nothing,    // only a place in a file (a syntax error)
    File,       // the file as a whole: everything it holds
    Object,     // the object as a whole
    WirePoint,  // point `item` of the wire of `object`
    Feed,       // feed `item` of the voltage generator `object`
    MeshNode,   // node record `item` of mesh file `mesh`
    MeshPatch,  // patch record `item` of mesh file `mesh`
    MeshWire,   // wire record `item` of mesh file `mesh`
  };
  What what = What::Nothing;
  std::int32_t object = -1;
  std::int32_t mesh = -1;
  std::uint32_t item = 0;

  static Subject nothing() { return {}; }
  static Subject whole_file() { return {What::File, -1, -1, 0}; }
  static Subject of_object(std::uint32_t object) { return {What::Object, static_cast<std::int32_t>(object), -1, 0}; }
  static Subject wire_point(std::uint32_t object, std::uint32_t k) {
    return {What::WirePoint, static_cast<std::int32_t>(object), -1, k};
  }
  static Subject feed(std::uint32_t object, std::uint32_t k) {
    return {What::Feed, static_cast<std::int32_t>(object), -1, k};
  }
  static Subject mesh_item(What what, std::uint32_t mesh, std::uint32_t k) {
    return {what, -1, static_cast<std::int32_t>(mesh), k};
  }
};

struct Finding {
  Severity severity = Severity::Error;
  Check check = Check::Syntax;
  Subject subject;
  std::uint32_t file = 0;    // index into Model::files (0 for a scatterer data file's TOR text)
  std::uint32_t line = 0;    // 0: none
  std::uint32_t column = 0;  // 0: none
  std::string message;
};

// Findings ordered by file, line and column (a stable order otherwise).
void sort_findings(std::vector<Finding>& findings);

}  // namespace model
