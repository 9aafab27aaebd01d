#pragma once
// The fit report of a discrete-species model: each included component with its M or D and its s,
// the concentrations, meniscus, bottom, baseline, fitting range, initial distribution, simulation
// start time and the rmsd, each value marked floated or fixed.  The file (part of "Save Fit Data")
// and the clipboard text ("Copy Fit Parameters") are built apart and differ in a few fragments:
// the clipboard's s rows end without a line feed, its fixed baseline reads "(fitxed)", and it
// names time-invariant noise as "time independent baseline fitted" on a line of its own.
//
// Both unpack the fit vector first (CopyFitVectorToParams), so that the report shows the values
// of the last fit.  Values: the component arrays, Meniscus, Bottom, xBaseline, the fit limits,
// xSimStartTime, and xRmsd over xNFitPoints points (SSR = rmsd^2 n).
//
// GUI thread only.

#include <string>

// The report text; clipboard selects the clipboard's variant.
std::string FitReportText(bool clipboard);

// Writes the file variant.  The path's extension is replaced by that of the first loaded scan file
// (the caller sees the changed path).  An existing file is replaced only after the question "file
// %s already exists!\nOverwrite?" (caption "ERROR") was answered Yes; No shows "parameters not
// saved".  A file that cannot be written is reported with "could not open %s" in the error box.
void WriteFitReport(std::string& path);
