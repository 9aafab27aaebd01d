/*
 * Describes the dialog that sets the numerical options of the Lamm equation solution. Dialog631
 * builds the resource once, on its first call, and returns the same object from then on. The order
 * of the control list and the place of a control on the screen are independent: the list follows
 * the transfer buffer, while each entry carries its own column, row and box.
 */
#include "resources/dialogs.h"

namespace {

// Radio groups of the dialog: how rotor speed and scan times are treated, and the algorithm.
constexpr int kRotor = 1, kAlgorithm = 2;

// Controls find their box by this text, so a box and its controls must share the constant.
const char* const kAlgorithmBox = "Finite Element Algorithm";
const char* const kSpatialBox = "Finite Element Spatial Discretization";
const char* const kTemporalBox = "Temporal Discretization";
const char* const kBackdiffusionBox = "Backdiffusion";
const char* const kResolutionBox = "Account for Finite Resolution in ABS";

}  // namespace

const platform::DialogResource& Dialog631() {
  using namespace platform;
  // The lambda runs only when the static is first initialised; later calls skip the building.
  static const DialogResource r = [] {
    DialogResource d;
    d.name = "631";
    d.title = "Numerical Control of Lamm Equation Solution";
    // The temporal box spans rows 1 and 2 of the left column, beside the two smaller boxes at the
    // right. Row 3 stays free for the two controls that name no box, 628 and 630.
    d.boxes = {
        {kAlgorithmBox, 0, 0},     {kSpatialBox, 1, 0},    {kTemporalBox, 0, 1, 1, 2},
        {kBackdiffusionBox, 1, 1}, {kResolutionBox, 1, 2},
    };
    // In the order of the transfer buffer.
    d.controls = {
        EditControl(612, "normalized s for automatic change", 1, 0, kAlgorithmBox),
        CheckControl(613, "shut off back-diffusion", 0, 0, kBackdiffusionBox),
        EditControl(614, "level", 1, 0, kBackdiffusionBox),
        CheckControl(615, "automatic dynamic grid size", 0, 0, kSpatialBox),
        EditControl(616, "default FE grid size", 0, 1, kSpatialBox),
        EditControl(617, "points per sigma", 1, 1, kSpatialBox),
        EditControl(619, "upper limit ", 0, 2, kSpatialBox),
        EditControl(618, "lower limit", 1, 2, kSpatialBox),
        RadioControl(620, "times from wwt", kRotor, 0, 0, kTemporalBox),
        RadioControl(621, "ramp rotor speed", kRotor, 0, 1, kTemporalBox),
        CheckControl(924, "check rotor acceleration", 1, 1, kTemporalBox),
        RadioControl(944, "using speedsteps", kRotor, 0, 2, kTemporalBox),
        RadioControl(622, "automatic finite element algorithm", kAlgorithm, 0, 0, kAlgorithmBox),
        CheckControl(623, "fix Lamm Eq. simulation timestep", 0, 3, kTemporalBox),
        RadioControl(624, "Claverie algorithm", kAlgorithm, 0, 2, kAlgorithmBox),
        RadioControl(625, "moving hat algorithm", kAlgorithm, 0, 3, kAlgorithmBox),
        CheckControl(626, "automatic s_grid", 0, 4, kAlgorithmBox),
        EditControl(627, "", 1, 4, kAlgorithmBox),
        EditControl(628, "Tolerance", 0, 3),
        EditControl(629, "max dc/c", 1, 3, kTemporalBox),
        CheckControl(630, "Experimental Initial Distribution", 1, 3),
        EditControl(639, "when optimized", 1, 1, kAlgorithmBox),
        CheckControl(640, "optimize time-invariant grid spacing", 0, 3, kSpatialBox),
        CheckControl(641, "dynamically truncate grid", 0, 4, kSpatialBox),
        EditControl(643, "", 1, 4, kSpatialBox),
        CheckControl(832, "simulate time resolution", 0, 0, kResolutionBox),
        CheckControl(833, "simulate radial resolution", 0, 1, kResolutionBox),
        EditControl(834, "radial range of convolution (cm)", 1, 1, kResolutionBox),
        EditControl(835, "scan velocity (cm/min)", 1, 0, kResolutionBox),
    };
    return d;
  }();
  // A reference to the static, so it stays valid after the call.
  return r;
}
