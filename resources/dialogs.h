#pragma once
// The layouts of the program's parameter dialogs, as data: per dialog resource its controls
// (id, kind, label, shown/disabled/hidden, place in a grid, group box).  The transfer buffer of
// each dialog binds its fields to these ids (platform::BuildParamDialog joins the two).

#include "platform/core/param_dialog.h"

// 631 "Numerical Control of Lamm Equation Solution" (LammPBox): 29 controls in five group boxes.
const platform::DialogResource& Dialog631();

// 916 "Tools For Fitting Fluorescence AUC data" (FloToolBox): four group boxes of the fluorescence
// signal model, and the Johnston-Ogston depletion group, which lies outside the dialog's visible
// area: hidden and disabled, it still transfers its values.
const platform::DialogResource& Dialog916();

// 776 "Generate Prior Probability From Peaks" (TMCDPriorParamsBox): ten peak rows (in use,
// location, width, amplitude), the prior's switches and sources, and the prior file's name, shown
// only.
const platform::DialogResource& Dialog776();

// 572 (D and s) and 575 (Mb and s) "Buffer Mismatch" (TBufferSedBox): the buffer-mismatch switch,
// the sample side's buffer, the meniscus mismatch and relative concentration, and a different
// reference buffer, each value beside its float check box; the two excess-signal boxes are hidden.
const platform::DialogResource& Dialog572();
const platform::DialogResource& Dialog575();

// 866 "Inhomogeneous Solvent" (TMCDDensgradParamsBox): the model switch and vbar, the compressible
// solvent, the sedimenting co-solute with its three laws, the co-solute grid and output, and the
// four load requests.
const platform::DialogResource& Dialog866();
