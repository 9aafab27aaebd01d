#pragma once
// The parameters that enter a discrete model linearly, solved directly after the simulation
// instead of by the non-linear fit: the loading amplitudes of the components (non-negative least
// squares), a constant baseline, the time-invariant (TI) noise (one value per point of the common
// radial grid) and the radially invariant (RI) noise (one value per scan).
//
// The work is done on the common grid of the scan set (scandata/radial_grid.h): y = ppGridSignal
// (the data), g = ppComponentGridSignal[c] (component c's simulated signal, written by the
// evaluation whenever a linear parameter is solved).  The sums run over every scan and the grid
// points of the fit range K = nGridFitFirst..nGridFitLast.  Noise is eliminated from the amplitude
// problem by centring data and signals (over scans for TI noise, over K per scan for RI noise);
// the centring is done on the fly, in double precision, as the sums are formed, so the data on the
// grid are only read.  The amplitudes come from SolveNNLS on the normal equations (an indefinite
// system gives its unconstrained solution, silently); the noise follows in closed form; the fit
// rows ppScanFit of every scan are then assembled on the scans' own radii.
//
// Afterwards pTINoise, pRINoise (0 where not fitted), xBaseline with fit-vector entry 15, and,
// when amplitudes are solved, pComponentAmplitude, pConc and entries 9-12 describe the result;
// the component grid signals hold the fitted signals (unit signal times the amplitude).  Means of
// an empty fit range are 0.
//
// Each routine takes the view of the scans it works on from its caller (the evaluation's, or the
// boundary model's): their radii, point counts, fit ranges and time order place the fit rows
// ppScanFit, and the grid is the common grid of that set.
//
// The routines allocate nothing once their work arrays have grown to the set's size (the first
// evaluation of a set).  Thread: GUI thread only.

class ScanSetView;

// ---- The model of the linear terms ---------------------------------------------------------------
// Which components the routines solve for, read once by the caller and passed to each routine:
// component 1 alone (singleTerm: the self-association, non-ideal, A + B and continuous models), or
// the included ones among 1..4, each signal taken per unit amplitude (discrete, without
// singleTerm).  The forms without a model take LinearModelFromFlags.
struct LinearModel {
  bool singleTerm = false;
  bool discrete = false;  // the discrete species (bDiscreteSpecies)
};
// The model the flags describe.
LinearModel LinearModelFromFlags();
// The model's discrete form: what the boundary analyses fit the noise of one fixed discrete
// component with, on the data of a continuous model (whose own flag does not count then).
LinearModel DiscreteComponentLinearModel();

// ---- The routines, by what they solve (NNLS: amplitudes) --------------------------------------
// LinFitAmplitudes: NNLS, baseline held (subtracted in the sums, added to the fit).
// LinFitAmplitudesBaseline: NNLS and baseline.
// LinFitBaseline: baseline only (the fit rows hold the simulated signals).
// LinFitTINoise, LinFitRINoise, LinFitTIRINoise: the noise, amplitudes held.
// LinFitAmplitudesTINoise, LinFitAmplitudesRINoise, LinFitAmplitudesTIRINoise: NNLS and the noise.
void LinFitAmplitudes(const ScanSetView& scans, const LinearModel& model);
void LinFitAmplitudesBaseline(const ScanSetView& scans, const LinearModel& model);
void LinFitBaseline(const ScanSetView& scans);
void LinFitTINoise(const ScanSetView& scans, const LinearModel& model);
void LinFitAmplitudesTINoise(const ScanSetView& scans, const LinearModel& model);
void LinFitRINoise(const ScanSetView& scans, const LinearModel& model);
void LinFitAmplitudesRINoise(const ScanSetView& scans, const LinearModel& model);
void LinFitTIRINoise(const ScanSetView& scans, const LinearModel& model);
void LinFitAmplitudesTIRINoise(const ScanSetView& scans, const LinearModel& model);
// The same with the model the flags describe.
void LinFitAmplitudes(const ScanSetView& scans);
void LinFitAmplitudesBaseline(const ScanSetView& scans);
void LinFitTINoise(const ScanSetView& scans);
void LinFitAmplitudesTINoise(const ScanSetView& scans);
void LinFitRINoise(const ScanSetView& scans);
void LinFitAmplitudesRINoise(const ScanSetView& scans);
void LinFitTIRINoise(const ScanSetView& scans);
void LinFitAmplitudesTIRINoise(const ScanSetView& scans);
// Adds xBaseline to every point of the fit rows of the simulated scans (time-order positions
// nFirstSimulatedScan..nScans).
void AddBaselineToFit(const ScanSetView& scans);

// Runs the routine that the switches bConcentrationsByNNLS, blocalAutoVaryBaseline,
// blocalFitTimeIndepNoise and blocalFitRINoise select (AddBaselineToFit when none is set).
void SolveLinearParameters(const ScanSetView& scans);

// ---- Supporting routines --------------------------------------------------------------------------
// The components whose amplitudes are solved (nLinComponents, pnLinComponents): the included ones
// among 1..4 for discrete species; component 1 alone for the self-association, non-ideal, A + B
// and continuous models; any other model leaves the list as it is.
void ListIncludedComponents(const LinearModel& model);
void ListIncludedComponents();
// Rewrites the solved concentrations of the discrete family as the total (in the first included
// component) and fractions of it; with the buffer correction the last component is the buffer,
// whose concentration goes to xBufSignal and not into the total.
void ConcentrationsToTotalAndFractions(const LinearModel& model);
void ConcentrationsToTotalAndFractions();
// pGridMeanOverScans, xGridSignalSum and xNGridValues from the data on the grid.
void AverageScansOnGrid(const ScanSetView& scans);
// The fit row of every scan: the TI noise interpolated onto the scan's radii plus every included
// component's grid signal interpolated likewise.
void AssembleFitFromComponents(const ScanSetView& scans);
// pRINoise[s] = mean over K of (y - sum of the included components' grid signals).
void RINoiseFromResiduals(const ScanSetView& scans);
// Mean of ppScanSignal - ppScanFit over the fit-range points of every scan (0 when none).
float MeanResidual(const ScanSetView& scans);
