// In-process runs of the mesh writers and a reader of the mesh files they write:
// node records, patch records and the order in which they appear.
#pragma once

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "channels.h"
#include "console.h"
#include "meshrec.h"

// The text that `write` puts on the mesh channel.
inline std::string write_mesh(const std::function<void()>& write) {
  ConsoleFixture console;
  const std::string path = console.dir().file("generated.msh");
  open_output(MESH_CHANNEL, path);
  write();
  close_channel(MESH_CHANNEL);
  return read_file(path);
}

struct MeshNode {
  int number = 0;
  std::string coordinates;  // the second line of the record as written
  double x = 0, y = 0, z = 0;
};

struct MeshPatch {
  int number = 0;
  std::vector<int> nodes;
};

struct MeshFile {
  std::vector<std::string> lines;
  std::vector<MeshNode> nodes;    // in file order
  std::vector<MeshPatch> patches;  // in file order
  // Every node and patch record in file order: "N12", "P3".
  std::vector<std::string> order;
  std::map<int, MeshNode> by_number;  // the first record of each node number

  const MeshNode& node(int n) const {
    static const MeshNode missing{};
    auto it = by_number.find(n);
    return it == by_number.end() ? missing : it->second;
  }
};

inline MeshFile read_mesh(const std::string& text) {
  MeshFile m;
  m.lines = lines_of(text);
  if (!m.lines.empty() && m.lines.back().empty()) m.lines.pop_back();
  for (std::size_t i = 0; i < m.lines.size(); ++i) {
    const std::string& line = m.lines[i];
    if (line.rfind("[node]", 0) == 0 && i + 1 < m.lines.size()) {
      MeshNode n;
      n.number = std::atoi(line.c_str() + 6);
      n.coordinates = m.lines[++i];
      std::istringstream(n.coordinates) >> n.x >> n.y >> n.z;
      m.nodes.push_back(n);
      m.by_number.emplace(n.number, n);
      m.order.push_back("N" + std::to_string(n.number));
    } else if (line.rfind("[patch]", 0) == 0 && i + 2 < m.lines.size()) {
      MeshPatch p;
      p.number = std::atoi(line.c_str() + 7);
      std::istringstream numbers(m.lines[i + 2]);
      for (int v; numbers >> v;) p.nodes.push_back(v);
      i += 2;
      m.patches.push_back(p);
      m.order.push_back("P" + std::to_string(p.number));
    }
  }
  return m;
}
