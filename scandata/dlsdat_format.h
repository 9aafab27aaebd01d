#pragma once
// Light-scattering ".dlsdat" files and the two forms of a loaded correlation function.
//
// A ".dlsdat" file holds one measured autocorrelation function:
//   1. a description line of free text;
//   2. the header line "A %f %ld %.2f %f %f %f %e": temperature (deg C), time of the measurement
//      (s, whole), mean intensity (count rate), refractive index of the solvent, its viscosity
//      (poise), scattering angle (degrees), laser wavelength (m);
//   3. one line "   %1.5e  %1.5e " per point: lag time (s) and the intensity autocorrelation
//      g(2)-1 at that lag, in ascending lag order.
// Every writer writes the letter A and g(2)-1 values.  The reader also takes the letter C, whose
// values are g(2) (1 is subtracted from each).
//
// Loaded data hold log10 of the lag (s) in the place of the radius and the correlation value in
// the place of the signal, as g(1) (field autocorrelation) unless the caller keeps g(2)-1.
//
// Thread: the writers show their boxes through ErrorBox (any thread); otherwise no state but the
// switch bDlsLagsInSeconds (scandata/globals.h), which the writers without a unit of their own read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scandata/scan_header.h"

// The largest ".dlsdat" file read: a measured function has a few hundred points, a few kB; a
// larger file is refused by its size, unread.
inline constexpr std::size_t kMaxDlsdatFileBytes = std::size_t{16} << 20;

class CCurve;

// Reads a ".dlsdat" file.  On success (1): the header record filled (nPoints, bFieldACF set; the
// description cut at its first character that is not a letter, digit, blank, '#', '\', '_', '/',
// ':', ',' or '.', and at 99 characters), *nPoints the point count, and two new 1-based float
// arrays (vector(1, n), numerics/nrutil.h) that the caller frees with free_vector(.., 1, n):
// *lags as log10 of the lag in seconds and *values, converted to g(1) (v > 0: sqrt(v), v < 0:
// -sqrt(-v)) unless keepG2 is nonzero.
// Every point is kept; the temperature keeps its decimals.  Each line after the header is one
// point when it begins with a positive lag (a line beginning with the digit 0, such as
// "0.000001 0.9", is a point); blank lines are passed over; the data end at the first other line.
// A header or data value that is not a number reads as 0.
// Returns 0, with no arrays made and *nPoints = 0, when an argument is null, the file cannot be
// read, is not a regular file, is larger than kMaxDlsdatFileBytes or is empty, the second line
// does not begin with A or C (after blanks), or no point is read.
int ReadDlsdatFile(const char* path, DlsHeader* header, int* nPoints, float** lags, float** values,
                   int keepG2);

// What the loader shows (caption "LOAD ERROR") for a file ReadDlsdatFile refused: its path, and on
// a second line its size when it was refused for that.
std::string UnreadDlsdatText(const std::string& path);

// Writes one ".dlsdat" file from a curve (x = lag, y = g(2)-1 value, in curve order): the lag is
// written as x itself while bDlsLagsInSeconds is set, else as 10^x (x = log10 s).  The header
// values are the record's, each float written as the decimal it stands for (its shortest decimal
// form: 20.55f is written 20.550000); the time is written as its whole seconds (truncated toward zero); the
// description is the given text.  Values are written as given (nothing is converted).
// Returns 0 when the file was written; 1 when it could not be created or written ("\n\aAttention:
// could not open %s" through the error box; nothing written).  A written value above 1 shows the
// error box "please check DLSDAT format - should be g(2)-1" after the file is complete; the file
// stays as written and the result is 0.
int WriteDlsdatCurveFile(const char* path, const CCurve& curve, const char* description,
                         const DlsHeader& header);
// The same from two 1-based arrays of n points (lags[1..n], values[1..n]).
int WriteDlsdatArrays(const char* path, int n, const float* lags, const float* values,
                      const char* description, const DlsHeader& header);
// The same, except that with aboveOne given no box is shown: *aboveOne tells the caller whether a
// written value exceeds 1, and a file that cannot be written is only returned (1), so that a
// caller writing a set of files reports the range, or the one failure, once for the set.
int WriteDlsdatArraysChecked(const char* path, int n, const float* lags, const float* values,
                             const char* description, const DlsHeader& header, bool* aboveOne);
// The same with the lags' unit given instead of read from bDlsLagsInSeconds: lags in s when
// lagsInSeconds, else log10 s (the converters, whose lags are in s).
int WriteDlsdatArraysChecked(const char* path, int n, const float* lags, const float* values,
                             const char* description, const DlsHeader& header, bool* aboveOne,
                             bool lagsInSeconds);
// The same, a null description taking the record's szDescription.
int WriteDlsdatFile(const char* path, int n, const float* lags, const float* values, const char* description,
                    const DlsHeader& header);

// The conversions of a loaded set's values[1..n] in place.  To field autocorrelation: v > 0 ->
// sqrt(v), 0 -> 0, v < 0 -> -sqrt(-v), then bFieldACF = 1; returns 1, or 0 when the record says
// g(1) already (nothing changed).  To intensity autocorrelation: v -> v |v|, then bFieldACF = 0;
// returns true, or false when the record says g(2)-1 already.
int ConvertToFieldAutocorrelation(int n, float* values, DlsHeader* header);
bool ConvertToIntensityAutocorrelation(int n, float* values, DlsHeader* header);
