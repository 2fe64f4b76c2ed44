#include "meshrec.h"

#include "channels.h"
#include "fields.h"

namespace {

// Columns of each node number on the last line of a patch record: a setting of the
// program, chosen once at its start (sundrel), that every patch writer follows.
int node_field_width = 6;

// The line that node and patch records are built in, emptied for each line: it
// keeps its storage from record to record.
Line& record_line() {
  static Line line;
  return line.clear();
}

// One patch record of k nodes: the patch number, the node-count field with the
// attributes, and the k node numbers on one line.
void write_patch(int patch, const int* nodes, int k, const char* count_field, int a1, int a2,
                 const Cplx& c) {
  write_line(MESH_CHANNEL, record_line().t("[patch] ").I(3, patch));
  write_line(MESH_CHANNEL, record_line().t(count_field).I(4, a1).I(4, a2).F(8, 4, c.re).F(8, 4, c.im));
  Line& numbers = record_line();
  for (int i = 0; i < k; ++i) numbers.I(node_field_width, nodes[i]);
  write_line(MESH_CHANNEL, numbers);
}

}  // namespace

void set_patch_node_width(int width) { node_field_width = width; }

int patch_node_width() { return node_field_width; }

void mesh_header() {
  write_line(MESH_CHANNEL, Line("[version]").nl().t("TICRA Mesh File, Version 1.0").nl().t("[title]"));
}

void mesh_region0() { write_line(MESH_CHANNEL, Line("[region] 0").nl().t(" 1.0  1.0  0.")); }

void mesh_opening(std::string_view title) {
  mesh_header();
  Line line;
  if (title.empty() || title.front() != ' ') line.t(" ");
  line.t(title);
  write_line(MESH_CHANNEL, line);
  mesh_region0();
}

void WRNODE(int node, float x, float y, float z) {
  // Exactly one blank between "[node]" and the digits.
  int width = 2;
  for (long long limit = 10; node >= limit && width < 12; limit *= 10) ++width;
  write_line(MESH_CHANNEL, record_line().t("[node]").I(width, node));
  write_line(MESH_CHANNEL, record_line().E(15, 7, x).E(15, 7, y).E(15, 7, z));
}

void PATCH3(int patch, const int (&nodes)[3], int a1, int a2, const Cplx& c) {
  write_patch(patch, nodes, 3, " 3 ", a1, a2, c);
}

void PATCH4(int patch, const int (&nodes)[4], int a1, int a2, const Cplx& c) {
  write_patch(patch, nodes, 4, " 4 ", a1, a2, c);
}

void PATCH7(int patch, const int (&nodes)[7], int a1, int a2, const Cplx& c) {
  write_patch(patch, nodes, 7, " 7 ", a1, a2, c);
}

void PATCH9(int patch, const int (&nodes)[9], int a1, int a2, const Cplx& c) {
  write_patch(patch, nodes, 9, " 9 ", a1, a2, c);
}

void PATCH16(int patch, const int (&nodes)[16], int a1, int a2, const Cplx& c) {
  write_patch(patch, nodes, 16, " 16 ", a1, a2, c);
}

void PATCH25(int patch, const int (&nodes)[25], int a1, int a2, const Cplx& c) {
  write_patch(patch, nodes, 25, " 25 ", a1, a2, c);
}

void MWIRE(int wire, int lead, int node1, int node2, float, float, int second, const Cplx& c, float,
           float) {
  write_line(MESH_CHANNEL, Line("[wire] ").I(4, wire));
  write_line(MESH_CHANNEL,
             Line().I(2, lead).I(3, second).F(8, 4, c.re).F(8, 4, c.im).I(5, node1).I(5, node2));
}

void MREGION(int region, float v1, float v2, float v3, float v4) {
  write_line(MESH_CHANNEL, Line("[region] ").I(2, region));
  write_line(MESH_CHANNEL, Line().E(12, 3, v1).E(12, 3, v2).E(12, 3, v3).E(12, 3, v4));
}
