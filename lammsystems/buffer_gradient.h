#pragma once
// The signal of a mismatched buffer in interference data: the buffer is one sedimenting component,
// solved in the sample sector and, where needed, in the reference sector, and the difference of
// the two is handed out at every scan time.  Each side is its own Lamm solution on a uniform
// 200-point grid (the ideal co-solute's finite elements, lamm/cosolute_gradient.h), stepped by
// Crank-Nicolson with its own step control from a 1 s first step, so that a small, fast buffer
// molecule costs no more than an ideal solute.
//
// The parameters are the buffer-mismatch globals of lammsystems/globals.h (set by the dialog of
// command 552, fitted as entries of the fit vector): D in 1e-7 cm^2/s, buoyant molar mass Mb in
// g/mol, s in S, the signal in data units with its sign xBufSignalSign, meniscus difference in cm.
// The scans, their times and speeds come from scandata's globals; rotor acceleration follows the
// caller's rotor option (LammOutputOptions::rampOmega) with the first scan's acceleration time and
// rate.
//
// What each scan receives is the caller's (the sink): the evaluations add it to their model or
// kernels, the raw-data tool subtracts it from the scans (distrib/buffer_signal_routing.h).
//
// Thread: GUI thread; global state, one solution at a time.

#include <functional>
#include <memory>

class CosoluteGradient;
struct LammOutputOptions;

constexpr int nBufGrid = 200;

// One side's profile at the time of scan `scan` (file index): out[1..n] at radii r[1..n], signed
// (+ sample side, - reference side, times xBufSignalSign).
using BufferProfileSink =
    std::function<void(int scan, const double* r, const double* out, int n, bool referenceSide)>;

// One side of the cell.
struct BufferSide {
  double meniscus = 0, bottom = 0;  // cm
  double D = 0;                     // cm^2/s
  double s = 0;                     // S
  double signal = 0;                // loading signal; 0: the side is not solved
};

// Completes the parameters for a solution: with Mb and s (fitMAndS) Mb at least 10 g/mol and D
// from s and Mb, s with the sign of Mb; with D and s, D within [0.01, 1000] (negative: 0.01) and Mb
// from s and D, at least 10; a relative concentration of 0 becomes 1e-6.  Both sides alike.
void CompleteBufferParameters(bool fitMAndS);

// The sides of the current parameters, sample first.  A side with signal 0 is not solved: the
// reference side of the same buffer without a meniscus mismatch.
void BufferSides(BufferSide* sample, BufferSide* reference);

// Completes the parameters and solves both sides into the sink.  Returns 0; 1 when a side could not
// be solved for want of memory (reported, nLammError set: the evaluation fails); 2 after a zero
// pivot (reported: "singular tridiagonal matrix in buffer sedimentation!").  A key press ends the
// run with bStopRequest set.
int SimulateBufferGradient(bool fitMAndS, const BufferProfileSink& sink, const LammOutputOptions& output);

// Solves one side into the sink (referenceSide chooses the sign).  Returns as above.
int SolveBufferLamm(const BufferSide& side, bool referenceSide, const BufferProfileSink& sink,
                    const LammOutputOptions& output);

// Where each side's block of arrays comes from: by default a new CosoluteGradient set up on the
// side's grid, null when the memory cannot be had.  The tests put in a source that fails, to show
// the answer to memory that runs out.  Returns the source it replaces; null restores the default.
using BufferBlockSource = std::unique_ptr<CosoluteGradient> (*)(int points, double meniscus, double bottom);
BufferBlockSource SetBufferBlockSource(BufferBlockSource source);

// Diagnostics of the last side's solution, for the tests and the bench.
struct BufferRunStats {
  int steps = 0;
  int outputs = 0;
  double endTime = 0;          // s
  double maxAmountChange = 0;  // largest |amount change| of one accepted step, relative to the loading
};
const BufferRunStats& LastBufferRunStats();
// The last side's solution (its grid and profile), null before the first.
const CosoluteGradient* LastBufferSolution();
