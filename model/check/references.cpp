/*
 * Reports names that are taken twice, references that lead nowhere or to the wrong kind of object,
 * coordinate systems without a use, and clusters that contain themselves. It relies on references
 * already resolved in the model, where a negative target means that no object was found, and tests
 * that sign before using the target as an index. run() takes the groups of references in turn and
 * leaves the search for cycles to cluster_cycles(). All findings pass through object_error or
 * object_warning, which file them under the object that holds the reference.
 */
#include <cstdint>
#include <vector>

#include "check_support.h"

namespace model::checking {

namespace {

class ReferenceChecks : CheckOf {
 public:
  ReferenceChecks(const Model& model, FindingList& out) : CheckOf(model, out) {}

  void run() {
    for (std::uint32_t d : model_.duplicates) {
      const Object& o = model_.objects[d];
      // The lookup gives the object that holds the name, so this relies on a duplicate's name
      // being found: the result is used as an index without a test.
      const Object& first = model_.objects[static_cast<std::size_t>(model_.find_object(o.name))];
      object_error(d, o.header_line,
                   describe(model_, d) + ": the name is already taken by the " + std::string(model_.type_of(first)) +
                       " at " + where(model_, first.file, first.header_line));
    }
    for (const Cluster& c : model_.clusters) {
      for (const Ref& r : c.members) {
        if (r.target < 0)
          object_error(c.object, r.line,
                       describe(model_, c.object) + ": ref(" + std::string(r.name) + ") names no object");
        else if (!is_scatterer(model_.objects[static_cast<std::size_t>(r.target)].kind))
          object_error(c.object, r.line,
                       describe(model_, c.object) + ": ref(" + std::string(r.name) + ") names a " +
                           type_name(model_, r.target) + ", not a scatterer");
      }
    }
    cluster_cycles();
    model_.coor_sys_uses([&](const Model::CoorSysRef& use) {
      // Only a name that belongs to another kind of object gets past the return: object is then
      // negative while named is not.
      const Frame& frame = model_.frames[use.frame];
      // Undefined: the global frame, named in the summary.
      if (frame.object >= 0 || frame.named < 0) return;
      const Object& target = model_.objects[static_cast<std::size_t>(frame.named)];
      object_error(use.object, use.line,
                   describe(model_, use.object) + ": ref(" + std::string(frame.name) + ") names a " +
                       std::string(model_.type_of(target)) + ", not a coordinate system");
    });
    // A coordinate system that nothing uses, often beside one that is used and not
    // defined: the element numbers of an array that are not its indices.
    for (const Frame& frame : model_.frames)
      if (frame.object >= 0 && frame.uses == 0) {
        const Object& o = model_.objects[static_cast<std::size_t>(frame.object)];
        object_warning(
            static_cast<std::uint32_t>(frame.object), o.header_line,
            describe(model_, static_cast<std::uint32_t>(frame.object)) + " is defined, but nothing refers to it");
      }
    // Only the lack of a target is reported for these references, as a warning; the kind of the
    // object they name is not tested.
    for (const Model::OtherRef& use : model_.other_refs)
      if (use.ref.target < 0)
        object_warning(use.object, use.ref.line,
                       describe(model_, use.object) + ": ref(" + std::string(use.ref.name) +
                           ") names no object of these files");
    // Tests one required reference of a command. fits is a plain function pointer, so a lambda
    // passed for it, such as is_range, must capture nothing.
    auto needs = [&](std::uint32_t object, const Ref& r, const char* member, bool (*fits)(Kind), const char* what) {
      // Both tests are needed: a reference with an empty name but a line of its own was written,
      // and is still reported.
      if (r.name.empty() && r.line == 0) return;  // the member is missing (a finding of its own)
      if (r.target < 0)
        object_error(object, r.line,
                     describe(model_, object) + ": its " + member + " ref(" + std::string(r.name) +
                         ") names no object");
      else if (!fits(model_.objects[static_cast<std::size_t>(r.target)].kind))
        object_error(object, r.line,
                     describe(model_, object) + ": its " + member + " ref(" + std::string(r.name) + ") names a " +
                         type_name(model_, r.target) + ", not " + what);
    };
    auto is_range = [](Kind k) { return k == Kind::FrequencyRange; };
    for (const Mom& mom : model_.moms) {
      needs(mom.object, mom.frequency, "frequency", is_range, "a frequency_range");
      needs(mom.object, mom.scatterer, "scatterer", is_scatterer, "a scatterer");
    }
    for (const SphericalCut& cut : model_.cuts) {
      needs(cut.object, cut.frequency, "frequency", is_range, "a frequency_range");
      if (cut.coor_sys.line != 0 && cut.coor_sys.target < 0)
        object_warning(cut.object, cut.coor_sys.line,
                       describe(model_, cut.object) + ": its coordinate system " + quoted(cut.coor_sys.name) +
                           " is defined by none of these files (taken as the global frame)");
    }
  }

  // Walks with an explicit stack, so deep nesting does not use up the call stack. If A holds B and
  // B holds A, the walk from A marks both as on the path, and B's reference to A is reported on
  // its line in B.
  void cluster_cycles() {
    // Depth-first through clusters: a cluster met again on the path contains itself.
    const std::size_t n = model_.clusters.size();
    std::vector<std::uint8_t> state(n, 0);  // 0 new, 1 on the path, 2 done
    struct Step {
      std::uint32_t cluster;
      std::size_t member;
    };
    for (std::uint32_t start = 0; start < n; ++start) {
      if (state[start] != 0) continue;
      std::vector<Step> path{{start, 0}};
      state[start] = 1;
      while (!path.empty()) {
        Step& s = path.back();
        const Cluster& c = model_.clusters[s.cluster];
        if (s.member >= c.members.size()) {
          // A finished cluster is not entered again, so one held by two parents is neither walked
          // twice nor taken for a cycle.
          state[s.cluster] = 2;
          path.pop_back();
          continue;
        }
        // The member index advances before any push, so that the walk resumes at the next member
        // when the inner cluster is done.
        const Ref& r = c.members[s.member++];
        if (r.target < 0) continue;
        const Object& t = model_.objects[static_cast<std::size_t>(r.target)];
        // The kind must be known before t.item is used below, where it indexes clusters and state.
        if (t.kind != Kind::Cluster) continue;
        if (state[t.item] == 1) {
          object_error(c.object, r.line,
                       describe(model_, c.object) + ": ref(" + std::string(r.name) +
                           ") makes the cluster contain itself");
        } else if (state[t.item] == 0) {
          state[t.item] = 1;
          // This may move the steps in memory, so s must not be used after it. c and r point into
          // the model and are not affected.
          path.push_back({t.item, 0});
        }
      }
    }
  }

 private:
  // A finding about an object, on one of its lines.
  void object_error(std::uint32_t object, std::uint32_t line, std::string message) {
    // The file is the object's own, so line must be a line of that file.
    error(Check::Reference, Subject::of_object(object), model_.objects[object].file, line, std::move(message));
  }
  void object_warning(std::uint32_t object, std::uint32_t line, std::string message) {
    warning(Check::Reference, Subject::of_object(object), model_.objects[object].file, line, std::move(message));
  }
};

}  // namespace

void check_references(const Model& model, FindingList& out) { ReferenceChecks(model, out).run(); }

}  // namespace model::checking
