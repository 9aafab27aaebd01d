#pragma once
// How far a walk over a row's points needs to go for a Gaussian weight exp(-(dr / width)^2),
// whatever width and range were asked for.  Beyond kGaussianFloatWidths widths the weight is 0 in
// single precision, beyond kGaussianDoubleWidths in double: points further out add nothing, and a
// range past these changes no value.  On either side a walk takes at most GaussianWalkPoints(n)
// points of a row of n: a width that exceeds that blurs the whole row alike, and the loops stay
// bounded for a width or range far beyond the cell (a typing slip, a damaged parameter file).

inline constexpr double kGaussianFloatWidths = 11;
inline constexpr double kGaussianDoubleWidths = 27.3;

inline double GaussianWalkPoints(int n) { return 4.0 * n + 16; }
