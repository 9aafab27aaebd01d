/*
 * Builds the layout on the first call, in a lambda that initializes a function-local static, and
 * returns that same object by reference on later calls.
 */
#include <string>

#include "resources/dialogs.h"

const platform::DialogResource& Dialog776() {
  using namespace platform;
  static const DialogResource r = [] {
    DialogResource d;
    d.name = "776";
    d.title = "Generate Prior Probability From Peaks";
    // In the order of the transfer buffer; the peak rows below their column titles.
    d.controls.push_back(EditControl(777, "", 0, 15, {}, ControlState::Disabled));
    d.controls.back().columnSpan = 4;
    // Each field has its own loop, so the ids run down one column before the next begins: peak 3
    // has 780, 790, 800 and 810. A single loop over the rows would mix the four id ranges and
    // break the order.
    for (int k = 1; k <= 10; ++k)
      d.controls.push_back(CheckControl(777 + k, "peak #" + std::to_string(k), 0, k));
    for (int k = 1; k <= 10; ++k) d.controls.push_back(EditControl(787 + k, "", 1, k));
    for (int k = 1; k <= 10; ++k) d.controls.push_back(EditControl(797 + k, "", 2, k));
    for (int k = 1; k <= 10; ++k) d.controls.push_back(EditControl(807 + k, "", 3, k));
    d.controls.push_back(CheckControl(818, "Use Prior", 0, 11));
    d.controls.push_back(CheckControl(819, "From File", 1, 11));
    d.controls.push_back(CheckControl(820, "From Gauss/Delta-Peaks", 2, 11));
    d.controls.push_back(CheckControl(821, "Load New Prior File", 0, 12));
    d.controls.push_back(CheckControl(822, "Boundary Table", 1, 12));
    d.controls.push_back(CheckControl(823,
                                      "Select Peaks From Current Distribution (assuming pure species) "
                                      "(control-X, same as separate menu function)",
                                      0, 13));
    // back() is the check box just added, so this must stay directly behind its push_back.
    d.controls.back().columnSpan = 4;
    d.controls.push_back(StaticControl(-1, "Location (S)", 1, 0));
    d.controls.push_back(StaticControl(-2, "Width (S) (>= 0)", 2, 0));
    d.controls.push_back(StaticControl(-3, "Amplitude  (0.01 - 100)", 3, 0));
    // Stands above edit 777, which was added first but sits in row 15.
    d.controls.push_back(StaticControl(-4, "Prior File:", 0, 14));
    return d;
  }();
  return r;
}
