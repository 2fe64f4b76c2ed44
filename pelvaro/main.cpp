// pelvaro: one TICRA mesh file that puts a flat ground plate under every element
// of one or more antenna arrays.  The arrays come from element position files read
// one after another on channel 32; each file names its own length unit, and each
// gets its own plate size.  Node and patch numbers run on from file to file.

#include <string>

#include "channels.h"
#include "clgroud.h"
#include "dialogue.h"
#include "elemfile.h"
#include "fields.h"
#include "meshrec.h"
#include "program.h"
#include "stop.h"
#include "text_tools.h"
#include "units.h"

namespace {

constexpr int ISP_CHANNEL = 32;

// A patch record holds patch numbers up to 999: each plate takes four.
constexpr int LAST_PATCH = 999;
constexpr int PATCHES_PER_PLATE = 4;
constexpr int NODES_PER_PLATE = 49;

void refuse_too_many_elements(int element, int first_patch) {
  Stop::refuse("element " + std::to_string(element) + " of the run would need patch numbers " +
               std::to_string(first_patch) + " to " +
               std::to_string(first_patch + PATCHES_PER_PLATE - 1) +
               "; a mesh file holds patch numbers up to 999, so at most 249 elements "
               "in all element position files together");
}

// Why a unit label ends the run: the label (its two characters without trailing
// blanks), the file and the line it stands on, and what is accepted.
std::string unknown_label(std::string_view label) {
  std::string why = "unit label '";
  why.append(trim_trailing_blanks(label)).append("' of ").append(channel_file_name(ISP_CHANNEL));
  why.append(", line ").append(std::to_string(lines_read(ISP_CHANNEL)));
  why.append(", is not one of in, ft, mm, cm and m (in lower case)");
  return why;
}

}  // namespace

static void PELVARO() {
  choose_replay(" GRASP MoM Extended Ground Plane around array");

  std::string mesh_name = ask_name(" Enter output mesh (*.msh) file for ground plane ");
  open_output(MESH_CHANNEL, mesh_name);
  mesh_opening(" MoM Mesh Ground Plane instead of Array Elements");

  int next_node = 1;
  int next_patch = 1;
  int elements_placed = 0;

  // One variable per answer and one element record for the whole run: a null
  // value keeps what the previous file left in it.
  int n_elements = 0;
  float y_width = 0.0f, x_top = 0.0f, x_centre = 0.0f;
  int another = 0;
  ElementRecord rec;

  do {
    std::string isp_name = ask_name(" Enter array *.ISP file ");
    open_input(ISP_CHANNEL, isp_name);
    ask_numbers(" Enter number of array elements ", {n_elements});

    std::string label = skip_header_read_unit(ISP_CHANNEL);
    int units = unit_code_of_label(label);
    if (units == 0) Stop::terminated(unknown_label(label));
    write_line(CONSOLE_OUT, Line(" Input units: ").A(2, label));

    ask_numbers(" Enter Ground plane Y-axis width, X-axis width along top ", {y_width, x_top});
    ask_numbers(" Enter X-axis center width ", {x_centre});

    for (int i = 1; i <= n_elements; ++i) {
      read_element_record(ISP_CHANNEL, rec);
      if (next_patch + PATCHES_PER_PLATE - 1 > LAST_PATCH)
        refuse_too_many_elements(elements_placed + 1, next_patch);
      const float position[3] = {rec.x, rec.y, rec.z};
      CLGROUD(next_node, next_patch, y_width, x_top, x_centre, rec.theta, rec.phi, rec.psi,
              position, units);
      next_node += NODES_PER_PLATE;
      next_patch += PATCHES_PER_PLATE;
      ++elements_placed;
    }
    close_channel(ISP_CHANNEL);

    ask_numbers(" Enter 1 for another *.ISP file ", {another});
  } while (another == 1);

  close_channel(MESH_CHANNEL);
}

// What --help lists, one line per question in the order asked.
static constexpr const char* QUESTIONS = R"LIST(  "Enter 1 for file inputs": 1 reads the answers below from an answer file, another number from the console
    "Enter file": the answer file's name (after 1)
  "Enter output mesh (*.msh) file for ground plane": the mesh file's name
  "Enter array *.ISP file": an element position file's name; its unit line gives the unit of the widths
  "Enter number of array elements": count of the file's element records to place
  "Enter Ground plane Y-axis width, X-axis width along top": 2 lengths, in the file's unit
  "Enter X-axis center width": length, in the file's unit
  "Enter 1 for another *.ISP file": 1 asks the four questions above again for another file, another number ends
)LIST";

int main(int argc, char** argv) {
  ProgramInfo info{"pelvaro", "Build one mesh file with a ground plate under every element of the arrays"};
  info.description =
      "pelvaro writes one TICRA mesh file in metres with a flat plate under every element of the element "
      "position files (.isp) it is given, each plate in its element's own plane; at most 249 elements in all.";
  info.questions = QUESTIONS;
  return run_program(info, argc, argv, PELVARO);
}
