#pragma once
// The parameter dialog TParamsBox of command 212 "Parameters" (app/commands/parameters.cpp): one
// dialog for every model, opened on the layout its model flags choose (resources/params_dialogs.h)
// over the window's ParamsTransferBuffer (fit/params_transfer.h).
//
// What happens around the dialog is split by who owns it:
//   ChooseParamsResource      the layout, by the model catalog (0: the model has no dialog);
//   FillParamsTransfer        the buffer from the model, the same for every layout;
//   PrepareParamsModel        what a layout fills in its own way, before the dialog;
//   TParamsBox                the dialog, with its check before it closes (CanCloseParams);
//   ReadBackParamsModel       a layout's own reading-back after OK, before the common one;
//   ReadBackParamsTransfer    the model from the buffer, the same for every layout.
//
// GUI thread only.

#include "fit/params_transfer.h"
#include "platform/core/dialog_host.h"

class CommandWindow;
struct ModelRow;

// What the steps of one opening remember between filling and reading back.
struct ParamsDialogMemory {
  // The model whose layout opens (LayoutModel()): what its fit slots mean decides which value a
  // place of the dialog holds.  Null: no model has a layout; the model flags decide then.
  const ModelRow* model = nullptr;
  // The plot choices of the c(s,ff0) models as filled.
  bool showM = false, showRh = false, showD = false, showMFf0 = false;
  // Layout 892: the check states that the extra terms borrow, as they were before the dialog.
  std::uint32_t borrowed[9] = {};
  // Layouts 596 and 599: the text of edit 419 (the frictional ratio) that "2d reg" borrows.
  char frictionalRatio[kParamsEditSize] = {};
  // Layout 888: the calibration of the scaling law was asked for and failed.
  bool calibrationFailed = false;
};

// The layout of the current model: the first matching row of the choice (equilibrium analysis,
// the discrete family by its variant and mode, the interacting systems, the continuous models in
// their order, A + B); 0 when none matches.
int ChooseParamsResource();

// Fills every field from the model (the component arrays and the model's holders) in the formats
// the dialog shows; remembers the plot choices.  A place holds the component value of the base
// layout unless the model's fit slots give it another (the lamella width in slot 23, the size-and-
// shape grid's lowest f/f0 in slot 10 with its discrete species in 16 and 17, the scaling-law
// exponent in slot 18, log10 ks in slot 10 or 20): memory.model's slots, read through
// models/fit_slots.h.
void FillParamsTransfer(ParamsTransferBuffer& buffer, ParamsDialogMemory& memory);
// The model's own filling before the dialog of layout resource (nothing for most layouts).
void PrepareParamsModel(int resource, ParamsTransferBuffer& buffer, ParamsDialogMemory& memory);

// The dialog on a layout over the buffer.  Closing with OK first checks, in this order: a light-
// scattering data set in the discrete family may not float both s and D of a component; the
// invariant D must be positive; the texts that hold numbers must be numbers (and a few
// non-negative), hidden ones too.  Each failure shows its box and keeps the dialog open.
platform::ParamDialog TParamsBox(int resource, ParamsTransferBuffer& buffer);
// The check of TParamsBox on a buffer; false after its box.
bool CanCloseParams(const ParamsTransferBuffer& buffer);

// The model's own reading-back after OK (prompts and questions of some layouts included).
void ReadBackParamsModel(CommandWindow& window, int resource, ParamsTransferBuffer& buffer,
                         ParamsDialogMemory& memory);
// Every field back into the model: texts as numbers (a text that is no number gives 0), checks as
// set when non-zero.  A changed plot choice of the c(s,ff0) models rebuilds the 2-D plot.
void ReadBackParamsTransfer(CommandWindow& window, const ParamsTransferBuffer& buffer,
                            const ParamsDialogMemory& memory);
