/*
 * Describes one dialog as a constant table of boxes and controls, built on the first call and
 * shared by later callers. A control joins a box by naming the box's title constant, and its
 * column and row then count within that box. The radio group number works across boxes: 840 and
 * 844 sit in different boxes but form one choice.
 */
#include "resources/dialogs.h"

namespace {

// Radio groups: the solvent's case, and the co-solute's laws.
constexpr int kCase = 1, kLaws = 2;

// Each constant serves both as a box's title and as the box name its controls carry, so the two
// cannot drift apart.
const char* const kMacromolecule = "Macromolecule";
const char* const kStatic = "Static Gradient";
const char* const kCosolute = "Dynamic Gradient";
const char* const kLawsBox = "Cosolute Sedimentation";
const char* const kFiles = "Cosolute Data";

}  // namespace

// The ids do not rise along the list: 857 comes first and 863-865 stand between 846 and 847, so
// sorting the controls by id would break the transfer order.
const platform::DialogResource& Dialog866() {
  using namespace platform;
  static const DialogResource r = [] {
    DialogResource d;
    d.name = "866";
    d.title = "Inhomogeneous Solvent Parameters";
    // Column and row, then column span and row span where given. kCosolute at 1, 1 with spans 1
    // and 2 fills rows 1 and 2 of the right column, beside kMacromolecule and kStatic. Row 0 stays
    // free for check box 857, which names no box.
    d.boxes = {
        {kMacromolecule, 0, 1}, {kStatic, 0, 2}, {kCosolute, 1, 1, 1, 2}, {kLawsBox, 0, 3, 2, 1},
        {kFiles, 0, 4, 2, 1},
    };
    // In the order of the transfer buffer.
    d.controls = {
        CheckControl(857, "Use Inhomogeneous Solvent Model", 0, 0),
        EditControl(838, "vbar (macromolecule)", 0, 0, kMacromolecule),
        CheckControl(839, "fit vbar (requires strong density gradients)", 0, 1, kMacromolecule),
        RadioControl(840, "compressible solvent (static gradient)", kCase, 0, 0, kStatic),
        EditControl(841, "compressibility [1e-4/MPa]", 0, 1, kStatic),
        EditControl(842, "buffer density at 1 atm [g/ml]", 0, 2, kStatic),
        EditControl(843, "buffer viscosity at 1 atm [Poise]", 0, 3, kStatic),
        RadioControl(844, "sedimenting cosolute (dynamic gradient)", kCase, 0, 0, kCosolute),
        EditControl(845, "vbar (macromolecule including solvation)", 0, 1, kCosolute),
        EditControl(846, "cosolute loading concentration [M]", 0, 2, kCosolute),
        RadioControl(863, "ideally sedimenting cosolute", kLaws, 0, 0, kLawsBox),
        EditControl(864, "apparent s [S]", 0, 1, kLawsBox),
        EditControl(865, "apparent D [1e-7 cm^2/sec]", 0, 2, kLawsBox),
        RadioControl(847, "nonideal cosolute", kLaws, 1, 0, kLawsBox),
        EditControl(848, "", 1, 1, kLawsBox, ControlState::Disabled),
        EditControl(849, "", 1, 2, kLawsBox, ControlState::Disabled),
        RadioControl(850, "CsCl at 25C (Biophys. Chem. 42, 13-21, 1992)", kLaws, 1, 3, kLawsBox),
        EditControl(851, "radial grid size", 0, 0, kFiles),
        CheckControl(852, "plot cosolute data", 0, 1, kFiles),
        CheckControl(853, "save cosolute data in ", 0, 2, kFiles),
        EditControl(854, "density(c) coefficients [g/ml], (c in [M])", 1, 0, kFiles, ControlState::Disabled),
        EditControl(855, "viscosity(c) coefficients [Poise], (c in [M])", 1, 1, kFiles, ControlState::Disabled),
        CheckControl(856, "add H2O compressibility", 0, 3, kFiles),
        CheckControl(858, "Load New Nonideal D(c) File", 0, 4, kFiles),
        CheckControl(859, "Load New Nonideal s(c) File", 1, 4, kFiles),
        CheckControl(860, "Load New DENSITY(c) File", 0, 5, kFiles),
        CheckControl(861, "Load New VISCOSITY(c) File", 1, 5, kFiles),
        EditControl(862, "", 1, 2, kFiles, ControlState::Disabled),
    };
    return d;
  }();
  return r;
}
