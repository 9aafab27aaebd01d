/*
 * Builds the two arrangements of one dialog from a single list of controls. Controls makes the
 * list with the two texts that vary, Layout wraps it with name and title, and Dialog942 and
 * Dialog926 each add their own placing of the six boxes. Because both go through the same list, a
 * control added or moved there changes both dialogs alike, and their buffer order cannot drift
 * apart.
 */
#include "resources/time_to_eq_dialogs.h"

namespace {

using platform::CheckControl;
using platform::ControlState;
using platform::EditControl;
using platform::RadioControl;
using platform::StaticControl;

// Radio groups: the initial state of the run, and how s of each species is found.
constexpr int kInitial = 1, kSpecies1 = 2, kSpecies2 = 3;

// Each title is used twice, in the controls that belong to the box and in the boxes list of both
// dialogs. Sharing the constant keeps the two uses the same when a title is reworded.
const char* const kRunBox = "Run Parameters";
const char* const kCriteriaBox = "EQ Criteria";
const char* const kOptimizationBox = "Optimization Parameters";
const char* const kColumnBox = "Solution Column";
const char* const kSedimentationBox = "Sedimentation Parameters";
const char* const kSolventBox = "Solvent";

// The controls in the order of the transfer buffer; the texts of 924 and 640 are the variant's.
std::vector<platform::ControlDef> Controls(const char* history, const char* button640) {
  // The numbers after a label (after the group for a radio button) are column and row inside the
  // control's own box, so they start again at 0 in each box and need not follow the list order:
  // 628 comes first but stands in row 1, below 627. An edit with an empty label takes its meaning
  // from its left neighbour: 412 in column 1, row 3 belongs to radio button 621 in column 0, row
  // 3. Reorder entries only together with the transfer buffer; to move a control on screen, change
  // its column and row.
  return {
      EditControl(628, "bottom (cm)", 0, 1, kColumnBox),
      EditControl(627, "meniscus (cm) or volume (ul) (12 mm CP)", 0, 0, kColumnBox),
      EditControl(616, "consider up to right fitting limit at (cm)", 0, 1, kCriteriaBox),
      EditControl(407, "initial step (cm) ", 0, 2, kColumnBox),
      EditControl(612, "", 1, 1, kRunBox),
      EditControl(639, "final EQ (rpm)", 0, 0, kRunBox),
      EditControl(421, "up to [sec]", 1, 2, kRunBox),
      EditControl(629, "temperature (C)", 0, 0, kSolventBox),
      EditControl(834, "density (g/ml)", 0, 2, kSolventBox),
      EditControl(835, "viscosity (cP)", 0, 1, kSolventBox),
      RadioControl(832, "iniital EQ at (rpm)", kInitial, 0, 1, kRunBox),
      EditControl(412, "", 1, 3, kSedimentationBox),
      EditControl(428, "molar mass (Da)", 0, 1, kSedimentationBox),
      EditControl(426, "vbar (ml/g)", 0, 2, kSedimentationBox),
      EditControl(413, "", 1, 4, kSedimentationBox),
      RadioControl(621, "use s (S)", kSpecies1, 0, 3, kSedimentationBox),
      RadioControl(620, "use ff0", kSpecies1, 0, 4, kSedimentationBox),
      CheckControl(615, "with 2nd species, fraction", 2, 0, kSedimentationBox),
      EditControl(406, "", 3, 0, kSedimentationBox),
      EditControl(405, "", 3, 3, kSedimentationBox),
      EditControl(414, "molar mass (Da)", 2, 1, kSedimentationBox),
      EditControl(420, "vbar (ml/g)", 2, 2, kSedimentationBox, ControlState::Disabled),
      EditControl(427, "", 3, 4, kSedimentationBox),
      RadioControl(624, "use s2 (S)", kSpecies2, 2, 3, kSedimentationBox),
      RadioControl(625, "use ff02", kSpecies2, 2, 4, kSedimentationBox),
      EditControl(614, "max overconc at bottom", 0, 2, kCriteriaBox),
      EditControl(617, "target rmsd/loading signal", 0, 0, kCriteriaBox),
      EditControl(643, "overspeed time (h)", 0, 0, kOptimizationBox),
      EditControl(619, "# of parameters", 0, 1, kOptimizationBox),
      CheckControl(626, "exponential parameterization", 1, 0, kOptimizationBox),
      EditControl(618, "# of repeats", 1, 1, kOptimizationBox),
      RadioControl(924, history, kInitial, 0, 2, kRunBox),
      CheckControl(623, "save scan files for best prediction", 0, 2, kOptimizationBox),
      CheckControl(833, "save in XLA EQ Methods format", 1, 2, kOptimizationBox),
      CheckControl(640, button640, 0, 3, kRunBox),
      StaticControl(-1, "or 0 for uniform loading", 0, 3, kColumnBox),
  };
}

// The result has no boxes yet; the caller must fill them in for the titles the controls refer to.
platform::DialogResource Layout(const char* name, const char* history, const char* button640) {
  platform::DialogResource d;
  d.name = name;
  d.title = "Parameters For Optimizing Time To Equilibrium";
  d.controls = Controls(history, button640);
  return d;
}

}  // namespace

// The Fenk build: the run and the optimizer on the left, the sample on the right.
const platform::DialogResource& Dialog942() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference.
  static const platform::DialogResource r = [] {
    platform::DialogResource d = Layout("942", "continue rpm(t) history", "load new initial speedsteps");
    // Column, then row of each box: two columns of three boxes.
    d.boxes = {{kRunBox, 0, 0},    {kCriteriaBox, 0, 1},      {kOptimizationBox, 0, 2},
               {kColumnBox, 1, 0}, {kSedimentationBox, 1, 1}, {kSolventBox, 1, 2}};
    return d;
  }();
  return r;
}

// The analysis builds: the sample on top, the run and the optimizer below.
const platform::DialogResource& Dialog926() {
  static const platform::DialogResource r = [] {
    platform::DialogResource d =
        Layout("926", "continue current rpm(t) history", "just run a rotor speed params file");
    // A fourth number is the count of columns a box covers: in this grid of three, the
    // sedimentation box takes columns 1 and 2 of the top row and the optimization box the whole
    // bottom row.
    d.boxes = {{kColumnBox, 0, 0}, {kSedimentationBox, 1, 0, 2}, {kSolventBox, 0, 1},
               {kRunBox, 1, 1},    {kCriteriaBox, 2, 1},         {kOptimizationBox, 0, 2, 3}};
    return d;
  }();
  return r;
}
