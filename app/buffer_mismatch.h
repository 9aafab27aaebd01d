#pragma once
// What the models and the parameter file ask of the buffer-mismatch correction (command 552): the
// check that the current model allows it, switching it off, and the fit flags it gives the
// components.  In the discrete-species family the buffer takes the place of component 4; the
// correction's own float flags are pbBufFit (element 2: the buffer's signal).
//
// GUI thread only.

#include "lamm/lamm_engine_options.h"
#include "platform/core/param_dialog.h"

class CommandWindow;
struct BufferSedTransferBuffer;

// True when the current model allows the correction: then, outside interference data, the note
// that the model is meant for them (once per program run); in the discrete family component 4
// becomes the buffer (a component 4 with M or D and s is switched off with a note), its
// concentration floated by pbBufFit[2]; a continuous model without both TI and RI noise floats
// the signal.  Otherwise "buffer sedimentation model is incompatible with this model\nswitching
// buffer sedimentation off" (caption "Attention"), the correction switched off, and false.
bool CheckBufferSedCompatibility(CommandWindow& window);
// Unchecks item 552; in the discrete family component 4 leaves the model with its fit flags.
void SwitchOffBufferSedimentation(CommandWindow& window);
// In the discrete family: with NNLS amplitudes every included component 1-3 floated, component 4's
// concentration by pbBufFit[2]; then the linear options, the fit vector and the noise arrays.
void ApplyBufferFitFlags();

// The buffer's signal of the current parameters (distrib/buffer_signal_routing.h), when the model
// still allows the correction, for scans of the given rotor option.
void RunBufferGradient(CommandWindow& window, const LammOutputOptions& output);

// The dialog "Buffer Mismatch" over the buffer: resource 575 in M-and-s mode, else 572; an entry
// that is not a number (D or Mb: not a number >= 0) shows "Invalid Entry" ("Input Error").
platform::ParamDialog BufferSedBox(BufferSedTransferBuffer& buffer);
// The buffer filled from the parameters, as the command opens the dialog.
void FillBufferSedDialog(BufferSedTransferBuffer& buffer);
