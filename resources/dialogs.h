#pragma once
// The layouts of the program's parameter dialogs, as data: per dialog resource its controls
// (id, kind, label, shown/disabled/hidden, place in a grid, group box).  The transfer buffer of
// each dialog binds its fields to these ids (platform::BuildParamDialog joins the two).

#include "platform/core/param_dialog.h"

// 631 "Numerical Control of Lamm Equation Solution" (LammPBox): 29 controls in five group boxes.
const platform::DialogResource& Dialog631();
