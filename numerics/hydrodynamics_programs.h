#pragma once
// What Ravlen writes for and reads from the outside programs that predict hydrodynamic properties
// from a structure: the parameter file of HYDROPRO and the report made of its result file (command
// 876), and the diffusion coefficients of the boundary-element programs BEST/BEMINE with their
// extrapolation to an infinitely fine triangulation and the s-value at standard conditions
// (command 885).  The commands themselves (dialogue, folders, the start of HYDROPRO) are in
// app/commands/hydrodynamics_programs.cpp; this unit only composes and reads text.
//
// Threads: no state; any thread.

#include <string>
#include <vector>

// ---- HYDROPRO ---------------------------------------------------------------------------------

// The values the user gives for one run; nsig == -1 lets HYDROPRO choose the bead radii (then
// sigmin and sigmax are not written).
struct HydroProParameters {
  float aer = 3.2f;     // radius of the atomic elements, Angstrom
  int nsig = -1;        // number of minibead radii
  float sigmin = 1.0f;  // smallest and largest minibead radius, Angstrom
  float sigmax = 2.0f;
  float kelvin = 293.15f;      // temperature, K
  float viscosity = 0.01002f;  // solvent viscosity, poise
  float mass = -1.0f;          // molar mass, Da (-1: from the structure's sequence)
  float vbar = 0.73f;          // partial specific volume, ml/g (-1: from the sequence)
  float density = 0.99823f;    // solvent density, g/ml
};

// The text of "hydropro.dat": the title and result name (both baseName), the structure file
// (structureName, the file's own name in the work folder), then one "value,\t\t!comment" line per
// parameter in HYDROPRO's order and the closing "0,\n0,\n0,\n0,\n*" with 19 blanks and no line end.
std::string HydroProParameterText(const std::string& baseName, const std::string& structureName,
                                  const HydroProParameters& p);

// The report of a result file's text (caption "HYDROPRO RESULTS"): "Error Messages:" and every
// line that holds "***" (from the "***" on), then the line from "Sedimentation coefficient:" on,
// then the advice to compare with s20,w and the citation.  A line ends at its line end, at 999
// characters or at the end of the text.  Without a "Sedimentation coefficient:" line the report says
// that none was found.
std::string HydroProReportText(const std::string& resultText);

// The reference of HYDROPRO that every box about it cites.
extern const char* const kHydroProReference;

// ---- BEST/BEMINE ------------------------------------------------------------------------------

// One model of a boundary-element run: its number of surface triangles and its translational
// diffusion coefficient (cm^2/s).
struct BoundaryElementModel {
  float triangles = 0;
  float d = 0;
};

// The models of an output text, at most 100, in the order found: each "Number of Surface Patches"
// followed by the number of triangles (the first word after the marker's 25 characters) and, before
// the next such marker, "DTT(EXACT) =" followed by D (the first word after 13 characters).  A
// marker too near the end of the text, a number of triangles below 1 or beyond the float range, a D that
// is not a number or beyond the float range, or a model without "DTT(EXACT) =" is left out; no word is read
// beyond the end of the text or beyond 999 characters.
std::vector<BoundaryElementModel> ReadBoundaryElementModels(const std::string& text);

// The extrapolation of D to 1/N = 0 over the models sorted by N, largest first.
struct BoundaryElementExtrapolation {
  std::vector<BoundaryElementModel> sorted;  // largest N first
  std::vector<float> x;                      // 1/N of the sorted models, [1..n] (element 0 unused)
  std::vector<float> d;                      // their D, [1..n]
  int used = 0;                              // models of the kept fit (the largest ones)
  float d0 = 0;                              // D at 1/N = 0, cm^2/s
  float slope = 0;                           // dD / d(1/N)
};

// One model: its D.  Two or three: the straight line (FitStraightLine) over all.  Four or more: the
// line over the b largest is replaced by the one over the b - 1 largest while 0.3 SSR(b) exceeds
// SSR(b - 1) and b > 3.  Models whose 1/N are all equal give their mean D with slope 0.
// Without models, used is 0.
BoundaryElementExtrapolation ExtrapolateBoundaryElementModels(
    const std::vector<BoundaryElementModel>& models);

// s (S) at standard conditions (water at 20 C: density 0.99823 g/ml, 293.15 K) of a particle of
// molar mass mass (Da), partial specific volume vbar (ml/g) and D (cm^2/s):
// s = M D (1 - vbar 0.99823) / (R T) with R = 8.31451e7 erg/(mol K).
float BoundaryElementSValue(float mass, float vbar, float d0);

// The report of command 885 (caption "read BEST/BEMINE"), ending with the question
// "\n\n show extrapolation plot?".
std::string BoundaryElementReportText(const std::string& path, const BoundaryElementExtrapolation& e,
                                      float mass, float vbar);

// ---- Shared ------------------------------------------------------------------------------------

// The text from position at to the end of its line ('\n' or '\r'), at most maxChars characters,
// never beyond the end of text.
std::string LineAt(const std::string& text, std::size_t at, std::size_t maxChars = 999);
