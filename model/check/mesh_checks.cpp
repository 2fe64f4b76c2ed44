/*
 * Judges every mesh file of the model, first by its own records and then by how the model's
 * objects use it. One MeshChecks object serves one file and goes over it in four passes that share
 * a tolerance and the node bookkeeping of the first pass. Patches reach their nodes by way of
 * patch_index, where NONE marks a number the file lacks; the first pass reports those and the
 * later ones step around them. Results gathered in hashed or keyed containers are sorted before
 * they are reported, so that findings come out in a steady order.
 */
#include <algorithm>
#include <map>
#include <unordered_map>

#include "check_support.h"

namespace model::checking {

namespace {

// The checks of one mesh file's records.
class MeshChecks : CheckOf {
 public:
  // The tolerance grows with the largest coordinate and with the mesh's size: coordinates up to 10
  // and a size of 2 give 1e-6 * 12, about 1.2e-5.
  MeshChecks(const Model& model, FindingList& out, std::uint32_t index)
      : CheckOf(model, out), index_(index), mf_(model.meshes[index]) {
    double magnitude = 0;
    for (const MeshNode& n : mf_.mesh.nodes) magnitude = std::max(magnitude, max_abs(widen(n.x, n.y, n.z)));
    eps_ = tolerance(magnitude, mf_.size);
  }

  void run() {
    if (!mf_.ok) return;
    // This pass must come first: it fills duplicate_, which cracks() indexes by node record.
    node_records();
    degenerate_patches();
    orientation();
    cracks();
  }

 private:
  Subject node_record(std::uint32_t i) const { return Subject::mesh_item(Subject::What::MeshNode, index_, i); }
  Subject patch_record(std::uint32_t i) const { return Subject::mesh_item(Subject::What::MeshPatch, index_, i); }
  // Takes an index into the node records, not a node number; callers must rule out NONE first.
  V3 at(std::uint32_t node) const {
    const MeshNode& n = mf_.mesh.nodes[node];
    return widen(n.x, n.y, n.z);
  }

  void node_records() {
    const Mesh& m = mf_.mesh;
    const std::uint32_t file = mf_.file;
    const MeshFile& mf = mf_;
    // Node numbers used twice.
    std::unordered_map<int, std::uint32_t>& first_of = first_of_;
    std::vector<bool>& duplicate = duplicate_;
    duplicate.assign(m.nodes.size(), false);
    for (std::uint32_t i = 0; i < m.nodes.size(); ++i) {
      // emplace leaves an existing entry alone, so a third record of a number is also reported
      // against the first one's line.
      auto [it, added] = first_of.emplace(m.nodes[i].number, i);
      if (!added) {
        duplicate[i] = true;
        error(Check::MeshNode, node_record(i), file, m.nodes[i].line,
              "node " + std::to_string(m.nodes[i].number) + " is defined again (first at line " +
                  std::to_string(m.nodes[it->second].line) + ")");
      }
    }
    // Nodes that patches and wires name: missing ones, unused ones.
    std::vector<bool> used(m.nodes.size(), false);
    for (std::uint32_t p = 0; p < m.patches.size(); ++p) {
      const MeshPatch& patch = m.patches[p];
      // Collects each missing number once, so a patch naming an absent node 7 three times gets one
      // error, while another patch naming it gets its own.
      std::vector<int> missing;
      for (int k = 0; k < patch.kind; ++k) {
        // patch_index and patch_nodes run in parallel: the same position gives the node's record
        // in one and its number as written in the other.
        const std::uint32_t node = mf.patch_index[patch.first + static_cast<std::uint32_t>(k)];
        const int number = m.patch_nodes[patch.first + static_cast<std::uint32_t>(k)];
        if (node != NONE)
          used[node] = true;
        else if (std::find(missing.begin(), missing.end(), number) == missing.end())
          missing.push_back(number);
      }
      for (int number : missing)
        error(Check::MeshNode, patch_record(p), file, patch.line,
              "patch " + std::to_string(patch.number) + " names node " + std::to_string(number) +
                  ", which the file does not define");
    }
    for (std::uint32_t wi = 0; wi < m.wires.size(); ++wi)
      for (int number : m.wires[wi].nodes) {
        const MeshWire& w = m.wires[wi];
        // Wires hold node numbers, not indices, so they are looked up here; a number defined twice
        // leads to its first record. A node that only a wire names counts as used too.
        auto it = first_of.find(number);
        if (it == first_of.end())
          error(Check::MeshNode, Subject::mesh_item(Subject::What::MeshWire, index_, wi), file, w.line,
                "wire " + std::to_string(w.number) + " names node " + std::to_string(number) +
                    ", which the file does not define");
        else
          used[it->second] = true;
      }
    // Repeated records are passed over, since they already have an error of their own.
    for (std::uint32_t i = 0; i < m.nodes.size(); ++i)
      if (!used[i] && !duplicate[i])
        warning(Check::MeshNode, node_record(i), file, m.nodes[i].line,
                "node " + std::to_string(m.nodes[i].number) + " is used by no patch");
  }

  void degenerate_patches() {
    const Mesh& m = mf_.mesh;
    const std::uint32_t file = mf_.file;
    const MeshFile& mf = mf_;
    const double eps = eps_;
    // Degenerate patches.
    for (std::uint32_t pi = 0; pi < m.patches.size(); ++pi) {
      const MeshPatch& patch = m.patches[pi];
      const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
      // A patch with a missing node has its error already, and at() would read past the nodes if
      // given NONE.
      if (std::find(nodes, nodes + patch.kind, NONE) != nodes + patch.kind) continue;
      const std::string name = "patch " + std::to_string(patch.number);
      bool found = false;
      // Comparing indices over all the nodes comes before measuring distances, so a node named
      // twice is reported as such and not as two coinciding corners. The flag found stops both
      // searches, which keeps it to one finding a patch.
      for (int a = 0; a < patch.kind && !found; ++a)
        for (int b = a + 1; b < patch.kind && !found; ++b)
          if (nodes[a] == nodes[b]) {
            error(Check::MeshPatch, patch_record(pi), file, patch.line,
                  name + " is degenerate: it names node " + std::to_string(m.nodes[nodes[a]].number) + " twice");
            found = true;
          }
      const std::vector<int>& corners = patch_corners(patch.kind);
      for (std::size_t a = 0; a < corners.size() && !found; ++a)
        for (std::size_t b = a + 1; b < corners.size() && !found; ++b) {
          const std::uint32_t na = nodes[corners[a]], nb = nodes[corners[b]];
          if (dist(at(na), at(nb)) <= eps) {
            error(Check::MeshPatch, patch_record(pi), file, patch.line,
                  name + " is degenerate: its corners, nodes " + std::to_string(m.nodes[na].number) + " and " +
                      std::to_string(m.nodes[nb].number) + ", coincide at " + point_text(at(na)) + " m");
            found = true;
          }
        }
      if (found) continue;
      double area = 0;
      Box box;
      for (int k = 0; k < patch.kind; ++k) box.add(at(nodes[k]));
      for (const auto& t : patch_triangles(patch.kind))
        area += triangle_area(at(nodes[t[0]]), at(nodes[t[1]]), at(nodes[t[2]]));
      // The limit scales with the square of the patch's extent, so the verdict doesn't depend on
      // the unit of length. Three corners in line at 0, 1 and 2 have area 0 against a limit of
      // 4e-9.
      if (area <= 1e-9 * box.diagonal() * box.diagonal())
        error(Check::MeshPatch, patch_record(pi), file, patch.line, name + " is degenerate: it has no area");
    }
  }

  void orientation() {
    const Mesh& m = mf_.mesh;
    const std::uint32_t file = mf_.file;
    const MeshFile& mf = mf_;
    // Sides shared by two patches: one patch runs along a shared side one way,
    // the other the other way, when both face the same side of the surface.
    struct SideUse {
      std::uint32_t patch;
      bool forward;
    };
    std::unordered_map<std::uint64_t, std::vector<SideUse>> sides;
    for (std::uint32_t p = 0; p < m.patches.size(); ++p) {
      const MeshPatch& patch = m.patches[p];
      const std::uint32_t* nodes = mf.patch_index.data() + patch.first;
      for (const auto& side : patch_sides(patch.kind)) {
        // Only the ends of a side identify it; nodes between them play no part.
        const std::uint32_t a = nodes[side.front()], b = nodes[side.back()];
        if (a == NONE || b == NONE || a == b) continue;
        // The smaller index goes in the upper half, so 3 to 8 and 8 to 3 give the same key; the
        // direction is kept apart, in forward.
        const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
        sides[key].push_back(SideUse{p, a < b});
      }
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> flipped;
    // A side used once is a free edge, and one used three times or more has no single neighbour to
    // compare with, so just exact pairs count. Triangles 1-2-3 and 2-3-4 both run from 2 to 3 and
    // are flagged; with 3-2-4 as the second they would agree.
    for (const auto& [key, uses] : sides)
      if (uses.size() == 2 && uses[0].forward == uses[1].forward && uses[0].patch != uses[1].patch)
        flipped.emplace_back(std::min(uses[0].patch, uses[1].patch), std::max(uses[0].patch, uses[1].patch));
    // The map has no set order, and two patches sharing two sides are entered twice; sorting
    // settles the order and brings equal pairs together for unique.
    std::sort(flipped.begin(), flipped.end());
    flipped.erase(std::unique(flipped.begin(), flipped.end()), flipped.end());
    for (const auto& [p, q] : flipped)
      warning(Check::MeshOrientation, patch_record(q), file, m.patches[q].line,
              "patches " + std::to_string(m.patches[p].number) + " and " + std::to_string(m.patches[q].number) +
                  " share a side but are oriented oppositely (they run along it the same way)");
  }

  void cracks() {
    const Mesh& m = mf_.mesh;
    const std::uint32_t file = mf_.file;
    const MeshFile& mf = mf_;
    const double eps = eps_;
    // Distinct nodes at the same point: one finding for each pair of plates (or
    // plate with itself) that meet there without sharing nodes.
    const std::vector<bool>& duplicate = duplicate_;
    // A node takes the plate of the first patch that names it; -1 stays for nodes of no patch.
    std::vector<int> plate_of(m.nodes.size(), -1);
    for (std::uint32_t p = 0; p < m.patches.size(); ++p)
      for (int k = 0; k < m.patches[p].kind; ++k) {
        const std::uint32_t node = mf.patch_index[m.patches[p].first + static_cast<std::uint32_t>(k)];
        if (node != NONE && plate_of[node] < 0) plate_of[node] = mf.component[p];
      }
    // A cell is a 64th of the mesh's size, but never under four tolerances, which also keeps it
    // above zero for a mesh without extent.
    BoxGrid grid(std::max(4 * eps, mf.size / 64));
    for (std::uint32_t i = 0; i < m.nodes.size(); ++i) {
      Box b;
      b.add(at(i));
      grid.insert(i, b.grown(eps));
    }
    struct Crack {
      std::uint32_t first, second;  // the first pair found
      std::size_t pairs = 0;
    };
    std::map<std::pair<int, int>, Crack> cracks;
    std::vector<std::uint32_t> near;
    BoxGrid::Seen seen;
    for (std::uint32_t j = 0; j < m.nodes.size(); ++j) {
      if (duplicate[j]) continue;
      Box b;
      b.add(at(j));
      // The grid only proposes candidates; the distance test below decides.
      grid.query(b.grown(eps), near, seen);
      for (std::uint32_t i : near) {
        // Taking only i below j counts each pair once and leaves out the node itself.
        if (i >= j || duplicate[i] || dist(at(i), at(j)) > eps) continue;
        const std::pair<int, int> key{std::min(plate_of[i], plate_of[j]), std::max(plate_of[i], plate_of[j])};
        // Later pairs of the same two plates find the entry in place and only raise its count, so
        // the first pair stays the one named. Three nodes at one point in one plate make three
        // pairs, told as one finding with "2 more pairs".
        auto [it, added] = cracks.emplace(key, Crack{i, j, 0});
        ++it->second.pairs;
        (void)added;
      }
    }
    std::vector<Crack> found;
    for (const auto& [key, crack] : cracks) found.push_back(crack);
    // The map is ordered by plate; this puts the findings in the order of the node records they
    // stand on.
    std::sort(found.begin(), found.end(), [](const Crack& a, const Crack& b) { return a.second < b.second; });
    for (const Crack& c : found) {
      std::string more;
      if (c.pairs > 1)
        more = " (and " + std::to_string(c.pairs - 1) + (c.pairs == 2 ? " more pair" : " more pairs") +
               (plate_of[c.first] == plate_of[c.second] ? " in the same plate)" : " between the same plates)");
      warning(Check::MeshCrack, node_record(c.second), file, m.nodes[c.second].line,
              "distinct nodes " + std::to_string(m.nodes[c.first].number) + " and " +
                  std::to_string(m.nodes[c.second].number) + " stand at the same point " + point_text(at(c.second)) +
                  " m" + more + ": the patches are not joined there");
    }
  }

  std::uint32_t index_;
  // Refers into the model's meshes, so the model must outlive this object.
  const MeshFile& mf_;
  double eps_ = 0;
  std::unordered_map<int, std::uint32_t> first_of_;  // the first record of each node number
  std::vector<bool> duplicate_;                      // per node record: its number came before
};

}  // namespace

// A mesh file that no tabulated_mesh places is drawn but never seen by the
// analysis; a tabulated_mesh whose file holds no patch places nothing.
void check_mesh_uses(const Model& model, FindingList& out) {
  for (const MeshUse& use : model.mesh_uses) {
    if (use.mesh < 0) continue;
    const MeshFile& mf = model.meshes[static_cast<std::size_t>(use.mesh)];
    if (use.object < 0) {
      out.warning(Check::MeshFile, Subject::whole_file(), mf.file, 0,
                  "no tabulated_mesh object names this mesh file: it is drawn, but the analysis never sees it");
    } else if (mf.mesh.patches.empty()) {
      // This finding stands in the file of the object that names the mesh, not in the mesh file.
      const auto object = static_cast<std::uint32_t>(use.object);
      out.warning(Check::MeshFile, Subject::of_object(object), model.objects[object].file, use.file_line,
                  describe(model, object) + ": its mesh file " + quoted(use.file_name) + " holds no patch");
    }
  }
}

void check_meshes(const Model& model, FindingList& out) {
  // A new object for each file keeps the tolerance, node numbers and duplicate flags of one file
  // from reaching the next.
  for (std::uint32_t i = 0; i < model.meshes.size(); ++i) MeshChecks(model, out, i).run();
  check_mesh_uses(model, out);
}

}  // namespace model::checking
