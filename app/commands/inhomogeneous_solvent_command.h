#pragma once
// Command 542 "Inhomogeneous Solvent" (Alt+I): the settings of the compressible solvent or the
// sedimenting co-solute in the dialog of that name (resource 866), and the conversion of the
// components' s and D to standard conditions (water at 20 C) while the model is on, and back.
//
// GUI thread only.

#include <cstdint>

#include "platform/core/param_dialog.h"

class CommandWindow;
struct DensgradTransferBuffer;

// Remembered by the dialog for the program's lifetime.
extern float xSolvatedVbar;                        // 0: replaced by VBAR when the dialog opens with 0
extern int nCosoluteGridChoice;                    // 50
extern std::uint8_t bAddH2OCompressibilityChoice;  // 0
extern std::uint8_t bTruncateNoteShown, bCosoluteNoteShown, bCompressibleNoteShown;  // 0
extern float xSavedCsVbar, xSavedCsSmin;  // c(s) vbar and smin when the model was switched on

// s_i and D_i of every component from the experimental solvent to water at 20 C (and the buffer
// to water), M-and-s mode switched off and on around it; bSolventGradientActive set.
void ConvertToStandardConditions(CommandWindow& window);
// The reverse; bSolventGradientActive cleared.
void ConvertToExperimentalConditions(CommandWindow& window);

// The dialog over the buffer; with the model checked, OK needs numbers >= 0 in the number fields and
// vbar rho1 < 1, else it stays open without a message.
platform::ParamDialog DensgradBox(DensgradTransferBuffer& buffer);
// The buffer filled from the settings, as the command opens the dialog.
void FillDensgradDialog(DensgradTransferBuffer& buffer);
