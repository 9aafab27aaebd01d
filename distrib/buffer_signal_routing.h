#pragma once
// Where the mismatched buffer's profile of one side goes at each scan time (the sink of
// lammsystems/buffer_gradient.h), by what asked for it:
//   - the raw-data tool (bSubtractBufferMismatch): subtracted from the scan's signal on its radii;
//   - a continuous model (bContinuousModel): the kernel of grid point nCurrentKernel on its radii,
//     stored by the sample side, added by the reference side;
//   - a discrete model solving linear parameters (ComponentGridRows): the grid rows of component
//     nCurrentComponent on the common grid, written by the sample side, added by the reference;
//   - otherwise added to the scan's fitted curve on its radii.
//
// Thread: GUI thread.

void RouteBufferProfile(int scan, const double* r, const double* out, int n, bool referenceSide);

// The buffer's signal of the current parameters into the destination above (bFitMAndS says how
// the buffer is given).  Returns SimulateBufferGradient's code.
int SimulateBufferSignal();
