#pragma once
// Where the mismatched buffer's profile of one side goes at each scan time (the sink of
// lammsystems/buffer_gradient.h), by what asked for it:
//   - the raw-data tool (bSubtractBufferMismatch): subtracted from the scan's signal on its radii;
//   - a continuous model (bContinuousModel): the kernel of grid point nCurrentKernel on its radii,
//     stored by the sample side, added by the reference side;
//   - a model solving linear parameters (ComponentGridRows): the grid rows of component
//     nCurrentComponent on the common grid.  The discrete family's buffer component (the last,
//     nComponents) has rows of its own: the sample side writes them, the reference side adds.
//     An interacting model's buffer runs with its single component 1 current, whose rows already
//     hold the solute's signal: both sides add to them, as they add to the fitted curves;
//   - otherwise added to the scan's fitted curve on its radii.
//
// Thread: GUI thread.

struct LammOutputOptions;

void RouteBufferProfile(int scan, const double* r, const double* out, int n, bool referenceSide);

// The buffer's signal of the current parameters into the destination above (bFitMAndS says how
// the buffer is given), with the rotor option of the scans it is made for.  Returns
// SimulateBufferGradient's code.
int SimulateBufferSignal(const LammOutputOptions& output);
