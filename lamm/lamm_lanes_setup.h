#pragma once
// The set-up of one species for a batch of lamm_lanes.h: what CLammIdeal::Solve does before its
// engine, without the species' own arrays and grid.
//
// A batch solves on a grid of its own (the finest spacing any of its species asks for), so a
// species' own resolved grid and the ~40 arrays of its solution would be made and zeroed only to
// be dropped.  The batch needs of the species its grid's scales (with the stretch that keeps the
// grid within the size limits), whether it shuts off back-diffusion and the engine it would get.
//
// Thread: any, on the caller's own solver object.

class CLammIdeal;

// Solve's checks and set-up up to its engine for a species that the batch may take: true when the
// species gets the static engine on its resolved grid, sediments and diffuses, and nothing of it
// needs what the batch does not do; then CLxGridScales, CLbShutOffBackDiffusion and the engine
// flags are what Solve's set-up leaves them.  The species' arrays are left unmade: a species
// refused here, or later solved alone, goes through Solve, which sets itself up afresh.
bool PrepareLammLane(CLammIdeal& L);
