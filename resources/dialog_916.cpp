/*
 * Builds one dialog layout on the first call and returns the same static object afterwards. Four
 * boxes stacked in column 0 hold the visible controls, which are placed by column and row within
 * their box. The controls outside the boxes are hidden, but stay in the list because the list ties
 * controls to the transfer buffer.
 */
#include "resources/dialogs.h"

namespace {

// Shared by the box table and the controls, which name their box by this text.
const char* const kRadialBox = "Radial Magnification Gradient";
const char* const kTemporalBox = "Temporal Signal Change";
const char* const kOpticsBox = "Radial Convolution and Excitation Shadow";
const char* const kNonlinearBox = "Nonlinear Detection";

}  // namespace

// List order and screen order differ: in the first box the list starts with 613 at column 1, row
// 1, then 612 at column 0, row 1, and only then 615 in row 0. Move a control on screen by its
// column and row, not by its place in the list.
const platform::DialogResource& Dialog916() {
  using namespace platform;
  static const DialogResource r = [] {
    DialogResource d;
    d.name = "916";
    d.title = "Tools For Fitting Fluorescence AUC data";
    d.boxes = {{kRadialBox, 0, 0}, {kTemporalBox, 0, 1}, {kOpticsBox, 0, 2}, {kNonlinearBox, 0, 3}};
    // Used by the controls with an empty box name. Leaving them out would change nothing on screen
    // but would drop their fields from the transfer.
    constexpr ControlState kHidden = ControlState::Hidden;
    // In the order of the transfer buffer (the order in which the dialog makes its controls).
    d.controls = {
        CheckControl(613, "fit", 1, 1, kRadialBox),
        EditControl(612, "1+da/dr", 0, 1, kRadialBox),
        CheckControl(615, "with radial magnification gradient", 0, 0, kRadialBox),
        CheckControl(621, "with temporal linear magnification drift", 0, 0, kTemporalBox),
        CheckControl(620, "fit", 1, 1, kTemporalBox),
        EditControl(614, "% per h", 0, 1, kTemporalBox),
        CheckControl(835, "exponential photophysical intensity change", 0, 2, kTemporalBox),
        EditControl(834, "rate (per h)", 0, 3, kTemporalBox),
        EditControl(450, "limiting level %", 0, 4, kTemporalBox),
        CheckControl(832, "fit", 1, 3, kTemporalBox),
        CheckControl(449, "fit", 1, 4, kTemporalBox),
        CheckControl(622, "fit", 1, 4, kOpticsBox),
        EditControl(616, "cm", 0, 4, kOpticsBox),
        CheckControl(623, "with excitation shadow", 0, 3, kOpticsBox),
        CheckControl(624, "fit", 1, 1, kOpticsBox),
        EditControl(617, "cm", 0, 1, kOpticsBox),
        EditControl(619, "calculate Gaussian within # std", 0, 2, kOpticsBox),
        CheckControl(625, "with radial convolution from detection cone", 0, 0, kOpticsBox),
        CheckControl(626, "with nonlinear detection", 0, 0, kNonlinearBox),
        EditControl(618, "power coefficient d(log(a))/dc", 0, 1, kNonlinearBox),
        EditControl(627, "baseline for tranform", 0, 2, kNonlinearBox),
        CheckControl(630, "fit", 1, 1, kNonlinearBox),
        CheckControl(640, "show transformed", 1, 2, kNonlinearBox),
        CheckControl(401, "with JO depletion", 1, 0, {}, kHidden),
        EditControl(414, "", 1, 1, {}, kHidden),
        EditControl(413, "", 1, 2, {}, kHidden),
        EditControl(405, "", 1, 3, {}, kHidden),
        EditControl(412, "", 1, 4, {}, kHidden),
        CheckControl(404, "JO s (S)", 2, 1, {}, kHidden),
        CheckControl(403, "JO D", 2, 2, {}, kHidden),
        CheckControl(402, "JO amp", 2, 3, {}, kHidden),
        CheckControl(409, "JO ks", 2, 4, {}, kHidden),
    };
    return d;
  }();
  return r;
}
