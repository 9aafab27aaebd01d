#pragma once
// The 46 layouts of the parameter dialog TParamsBox (command 212), one per model family or
// variant, by resource id (306, 400, ... 892).  Every layout holds all 55 controls of the
// dialog's transfer buffer (ids 401-455, in the buffer's order); those its model does not use are
// hidden, and hidden controls still transfer their fields.  Static texts (ids from 2001) follow.
// The labels give each shown control's meaning in that model; the transfer buffer and its
// bindings are fit/params_transfer.h.

#include <vector>

#include "platform/core/param_dialog.h"

// The static text of layout 588 that names the file of the M(s) table.
constexpr int kMofsTableTextId = 2901;

// The layout of a resource id; null for an id that is no layout of the parameter dialog.
const platform::DialogResource* ParamsDialogResource(int id);
// Every layout's id, ascending.
std::vector<int> ParamsDialogResourceIds();

namespace params_layout {
void AddDiscreteLayouts(std::vector<platform::DialogResource>& out);
void AddContinuousLayouts(std::vector<platform::DialogResource>& out);
}  // namespace params_layout
