#pragma once
// The right mouse button of the main window (TXLAWindow::EvRButtonDown, EvRButtonUp,
// EvRButtonDblClk and the band's part of EvMouseMove; app/right_button.cpp).
//
// GUI thread only.

#include <string>

// The readout of a Ctrl + right double click on a c(s) distribution at s (S): "|Mf=... (>...) unit"
// with the molar mass of the model's relation (the peaks' relation, distrib/distribution_peaks.h)
// and that of a compact sphere (f/f0 1), both in MDa, kDa or Da chosen by the first:
//   > 1e7 "%.1f MDa", > 1e6 "%.2f MDa", > 1e5 "%.0f kDa", > 1e4 "%.1f kDa", > 1e3 "%.2f kDa",
//   > 100 "%.0f Da", else "%.1f Da".
// Without a finite positive molar mass (s <= 0, or a buoyancy that is not positive) the text is
// "|Mf=undefined".
std::string MfReadoutText(float s);
// Whether the model is of the c(s) family that the Mf readout serves.
bool MfReadoutModel();
