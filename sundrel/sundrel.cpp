// sundrel: a helix antenna fed by a vertical probe over a ground plane with an
// optional circular cup; writes the ground-plane mesh file and the TOR file.
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "gmgroud.h"
#include "gwhelix.h"
#include "meshrec.h"
#include "nyesf.h"
#include "program.h"
#include "stop.h"
#include "torwire.h"

namespace {

// The answers of the helix, one variable each for the run.
struct HelixAnswers {
  // D, a and Lp are in the unit of the units code and go to GWHELIX unconverted, together with
  // that code.
  float D = 0, a = 0, Lp = 0;
  // N counts all turns, so the main section gets what is left: N = 5 with N0 = 1 and Nt = 1 leaves
  // 3.
  float N = 0;
  int Np = 0;
  float alpha0 = 0;
  // The N0 turns are divided into K0 equal steps of 2 pi N0 / K0 radians, separate from the Np
  // spacing of the main section.
  float N0 = 0;
  int K0 = 0;
  float alpha = 0;
  // Only odd or even matters: 1 and 3 wind right-handed, 2 and 0 left-handed.
  int sense = 0;
  // T is the share of the diameter that remains at the end, not the share taken off: T = 60 ends
  // at 0.6 D. With Nt = 0 there is no taper section and T has no effect.
  float T = 0, Nt = 0;
};

// Answers the helix cannot be built from: too few initial points, fewer turns
// than the initial and taper sections take, more points than the point list holds.
void refuse_unbuildable(const HelixAnswers& h) {
  // GWHELIX divides by K0 to get the angle step, and helix_plan never looks at it, so it is judged
  // here on its own.
  if (h.K0 < 1)
    Stop::refuse("the initial impedance helix needs at least 1 point (answer " + std::to_string(h.K0) +
                 "); enter 1 or more points");
  // GWHELIX makes its plan from the same four values with the same function, so the counts judged
  // here are the counts it builds.
  const HelixPlan plan = helix_plan(h.N, h.N0, h.Nt, h.Np);
  // Written as a negated comparison so that a count that is not a number is refused as well.
  // Truncation goes toward zero, so a tiny shortfall in turns still counts as zero main points.
  if (!(plan.main_points >= 0))
    Stop::refuse(
        "the number of turns is smaller than the initial and taper turns together, so the main "
        "section would have a negative number of points; enter at least as many turns as those "
        "two sections take");
  // The point arrays have a fixed size and add_point does not check its index, so this limit has
  // to hold before GWHELIX starts. For N = 5, N0 = 1, K0 = 10, Nt = 1 and Np = 20 the total is 1 +
  // 10 + 60 + 40 = 111; exactly 501 is still accepted.
  if (!(plan.total(h.K0) <= HELIX_MAX_POINTS))
    Stop::refuse("the helix would need more than " + std::to_string(HELIX_MAX_POINTS) +
                 " points; enter fewer turns or fewer points per turn (at most " +
                 std::to_string(HELIX_MAX_POINTS) + " points in all)");
}

// Every number is asked before any geometry is made: first the helix answers, which are judged
// together, then the ground plane. GMGROUD then makes the mesh, and GWHELIX asks for the object
// names while it writes the TOR file.
void SUNDREL() {
  // The patch records of this program write node numbers in five columns.
  set_patch_node_width(5);

  choose_replay(" GRASP MoM Helix geometry file");
  const int units = ask_units();
  const std::string tor_file = ask_name(" Enter TOR file addition output file ");
  open_output(TOR_CHANNEL, tor_file);
  const std::string mesh_file = ask_name(" Enter output mesh (*.msh) file for ground plane ");
  open_output(MESH_CHANNEL, mesh_file);

  HelixAnswers h;
  ask_numbers(" Enter Helix diameter ", {h.D});
  ask_numbers(" Enter wire radius ", {h.a});
  ask_numbers(" Enter vertical feed probe length ", {h.Lp});
  ask_numbers(" Enter number of turns, Model pts. per turn ", {h.N, h.Np});
  // Small, zero and negative answers all become 4. This must stand before refuse_unbuildable,
  // since helix_plan divides by Np.
  if (h.Np < 4) h.Np = 4;
  ask_numbers(" Enter initial helix pitch angle ", {h.alpha0});
  ask_numbers(" Enter initial impedance helix: turns, pts ", {h.N0, h.K0});
  ask_numbers(" Enter helix pitch angle, Sense 1 RH, 2 LH ", {h.alpha, h.sense});
  ask_numbers(" Enter final turn taper (%), number of turns ", {h.T, h.Nt});
  // Needs all helix answers, and stops an impossible helix before the ground plane questions are
  // asked.
  refuse_unbuildable(h);

  float y_width = 0, x_top = 0, x_centre = 0;
  ask_numbers(" Enter Ground plane Y-axis width, X-axis width along top ", {y_width, x_top});
  ask_numbers(" Enter X-axis center width ", {x_centre});
  int cup = 0;
  prompt(" Include circular cup? ");
  NYES(cup);
  // Both stay zero without a cup, and GMGROUD gets them along with the cup flag.
  float cup_diameter = 0, cup_height = 0;
  if (cup == 1) ask_numbers(" Enter cup diameter, height ", {cup_diameter, cup_height});

  GMGROUD(h.D, y_width, x_top, x_centre, cup, cup_diameter, cup_height, units);
  close_channel(MESH_CHANNEL);

  // The arguments are not in the order of the questions: N comes after sense, and Np is last.
  // Numbers convert silently between int and float, so a swapped pair would still compile.
  GWHELIX(h.D, h.a, h.Lp, h.alpha0, h.N0, h.K0, h.alpha, h.sense, h.N, h.T, h.Nt, units, input_channel(),
          mesh_file, h.Np);
  close_channel(TOR_CHANNEL);
}

// What --help lists, one line per question in the order asked.
constexpr const char* QUESTIONS = R"LIST(  "Enter 1 for file inputs": 1 reads the answers below from an answer file, another number from the console
    "Enter file": the answer file's name (after 1)
  "Enter units: 1 in., 2 ft., 3 mm, 4 cm, 5 m": units code 1 to 5, the unit of every length below
  "Enter TOR file addition output file": the TOR file's name
  "Enter output mesh (*.msh) file for ground plane": the mesh file's name
  "Enter Helix diameter": length
  "Enter wire radius": length
  "Enter vertical feed probe length": length
  "Enter number of turns, Model pts. per turn": turns in all (a number), points per turn (an integer; at least 4 are used)
  "Enter initial helix pitch angle": degrees
  "Enter initial impedance helix: turns, pts": turns (a number), points (an integer, 1 or more)
  "Enter helix pitch angle, Sense 1 RH, 2 LH": degrees, then 1 right-hand or 2 left-hand (odd right, even left)
  "Enter final turn taper (%), number of turns": final diameter in percent, taper turns (the turns in all must hold the initial and taper turns; 501 points at most)
  "Enter Ground plane Y-axis width, X-axis width along top": 2 lengths
  "Enter X-axis center width": length
  "Include circular cup?": yes or no
    "Enter cup diameter, height": 2 lengths (after yes)
  "Enter coordinate system name": name
  "Enter ground plane object name": name of the mesh reference object
  "Enter feed probe object name": name
  "Enter object name for helix curved wire": name (asked after the helix length and line count)
)LIST";

}  // namespace

int main(int argc, char** argv) {
  ProgramInfo info{"sundrel", "Build a GRASP MoM model of a helix with a feed probe over a ground plane"};
  info.description =
      "sundrel writes the ground plane (a plate, with a circular cup if wanted) as a TICRA mesh file in "
      "metres and a TOR addition file with its mesh reference, the feed probe and the helix, and traces "
      "every helix point on the console.";
  info.questions = QUESTIONS;
  return run_program(info, argc, argv, SUNDREL);
}
