#pragma once
// The radial scan file: one scan of the absorbance, intensity, interference or fluorescence
// optics (or one wavelength scan) as text.  Line 1 is a comment, line 2 a header that starts with
// the type letter, every further line one point.  The instrument writes these files and so does
// Ravlen (edited, averaged, corrected, simulated and synthetic scans).
//
//   letter  data                          columns of a data line
//   R       absorbance, radial            radius, absorbance, standard deviation
//   W       absorbance, wavelength scan   wavelength, absorbance, third
//   I       intensity, radial             radius, intensity, intensity of the other channel
//   V       intensity, wavelength scan    wavelength, two intensities
//   P       interference                  radius, fringes
//   F       fluorescence                  radius, fluorescence, third
//
// Header line "T cell temperature rpm time w2t wavelength count" (for W and V the wavelength
// field holds the radius of the wavelength scan, cm).  With bElectrophoresisData set the header
// is "T x time wavelength count x" instead and the signals are converted to absorbance.
// Comment tags: "[TIMESTAMP CORRECTED" or "[T OK]" mark a scan whose time was checked against
// the file time stamps; "<number> - meniscus" gives the stored meniscus; F files carry
// "Voltage: ", "Gain: " and "Range: ".
//
// Callers: the loaders, the initial-data loader and every tool that writes scans.
// Thread: any thread, as long as no other thread changes the reader options or the detection
// flags (globals.h) meanwhile; the reader writes those flags and the error box posts to the GUI.

#include <cstddef>
#include <cstdint>
#include <string>

#include "scandata/scan_header.h"

// The largest scan file read: real scans hold a few thousand points, a few hundred kB at most;
// a larger file is refused by its size, unread (platform::TooLargeText gives the loaders' note).
inline constexpr std::size_t kMaxScanFileBytes = std::size_t{64} << 20;

// Reads one scan file.  Arguments: path; header to fill; point count (out); radius and signal
// (out: new 1-based arrays 1..count from vector(), owned by the caller, freed with
// free_vector(p, 1, count)); third column (may be null; out: the third-column array when the
// rows keep three values, else null); time tag (may be null; out: 1 when the comment carries a
// time tag); averaging width w, cm (0: no averaging; rows closer than w to the first row of
// their run are averaged into one point).
//
// Reads the comment, the header, and exactly the data rows the file holds: every data line, up
// to a line that begins with the digit 0 (outside the electrophoresis mode; such a line ends the
// data).  A last line without its line end is a row like the others (files written by other
// programs often end so).  Isolated spikes in absorbance and fluorescence rows are
// removed when bRemoveSpikes is set (level xSpikeLevel, taken from xSpikeLevelAbsorbance or
// xSpikeLevelFluorescence per file).  Words that are not numbers read as 0; a word of any
// length, binary bytes and a file without data rows are handled (the last two as failures).
// Sets bAbsorbanceData / bIntensityData / bInterferenceData / bFluorescenceData from the letter.
//
// File times: POSIX keeps no creation time, so ftCreation receives the last-write time;
// ftLastAccess and ftLastWrite are the file's access and modification times.
//
// Returns 1 on success, 0 on failure (null argument, file missing, empty, unreadable, not a
// regular file (a pipe or device is never opened) or larger than kMaxScanFileBytes, no
// header line with a valid type letter in its first column, no data row); on failure no array
// is returned and the header may be partly filled (comment, meniscus, file times, time tag).
int ReadScanFile(const char* path, ScanHeader* header, int* count, float** radius, float** signal,
                 float** third, std::uint8_t* timeTag, float width);

// What the loaders show (caption "LOAD ERROR") for a scan file ReadScanFile refused: its path,
// and on a second line its size when it was refused for that.
std::string UnreadScanText(const std::string& path);

// ReadScanFile for a scan that joins no loaded set (a blank, a file to correct): the detection
// flags of the loaded data (bAbsorbanceData, bIntensityData, bInterferenceData, bFluorescenceData)
// are kept as they were.  No averaging; no time tag.  Same result and arrays as ReadScanFile.
int ReadForeignScanFile(const char* path, ScanHeader* header, int* count, float** radius, float** signal,
                        float** third);

// Writes points 1..n of a scan with CR LF line ends.  The comment (null: the header's szComment)
// gets "[T OK]" in front unless it already carries a time tag; the header line comes from the
// header ("%c %d %2.1f %ld %ld %1.4e %d %d", W and V with "%1.3f" for the wavelength field),
// the data lines are "   %1.4f  %1.5e   %1.5e " (P files without a third column:
// "   %1.4f  %1.5e ").  The radius and signal are written through CVector views, which set values
// below 1e-30 in magnitude to 0 in the caller's arrays too.  When the header has file times, the
// new file gets the source's access and modification times back (POSIX cannot set a creation
// time), so that the scan's time stamp survives the rewrite.  timeCorrected does not change what
// is written.
// Returns 0 when written; 1 when the file could not be created or written (reported through
// ErrorBox: "\n\aAttention: could not open %s" or "... could not write %s"; a file it would have
// replaced is left as it was); 2 when written but the file times could not be restored.
int WriteScanFile(const char* path, int n, float* radius, float* signal, const float* third,
                  const char* comment, std::uint8_t timeCorrected, const ScanHeader* header);
