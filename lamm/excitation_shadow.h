#pragma once
// The shadow that the cell bottom casts on a circular excitation beam: a point whose beam reaches
// past the bottom sees only the part of the beam's disc that lies inside the cell.  The solver
// object applies it to its output scans and the model evaluations to their closed-form profiles.
//
// Thread: no state; any thread.

// Multiplies row[1..n] at radii[1..n] (cm) by the unshadowed fraction of a beam of radius
// beamRadius (cm) centred on each radius, cut by the bottom (cm): with d = bottom - radius, 1 for
// d > R, 0 for d <= -R, else 1 - (2 R^2 theta - d R sin(theta)) / (2 pi R^2), theta = acos(d / R),
// pi the single-precision 3.1415927 and the arithmetic in single precision.  Nothing for R <= 0.
void ShadeByExcitationBeam(float* row, const float* radii, int n, float bottom, float beamRadius);
