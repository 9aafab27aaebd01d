#pragma once
// Writing the loaded scan set back to disk as radial scan files (scanfile_format.h): the fitted
// curves, the residuals, the fitted systematic noise, the raw scans in another folder (optionally
// under names that carry rotor speed and wavelength) and a scan edited on screen.  The main
// window's commands choose the paths (Save Fit Data, save Noise in file, Save Raw Data Set) and
// its point deletion calls SaveModifiedScan; Eliminate Interference Offset writes the aligned scans.
//
// Derived file names: under the default convention a derived file keeps the scan's extension and
// the first character of the scan's name is replaced by a marker letter ("f" fitted, "r"
// residuals, "a" aligned); under the old convention (bOldFilenameConvention) the name chosen in
// the dialog is used with the scan's extension.  Every file goes into the chosen folder.
//
// Overwriting: the set writers (fits, residuals) ask once, at the first file that exists, "file
// %s already exists!\nOverwrite all?" (caption "ERROR"); No ends the set ("fit not saved",
// "residuals not saved"; files already written stay).  The noise writers ask "file %s already
// exists!\nOverwrite?" and on No say "file not saved".  A folder that refuses files is said once
// before anything else ("the folder %s cannot be written to\n" and what was not saved, caption
// "ERROR"), and the set writes nothing; a file that cannot be written in a folder that takes files
// is reported by the scan-file writer and the set goes on with the next scan (the light-scattering
// fits stop there, with one report).
//
// Light-scattering data: the residuals, noise and raw-data writers refuse with "not implemented
// for DLS data" (caption "ERROR"); the fitted curves of light-scattering data go to ".dlsdat"
// files, which are not available yet (said so, nothing written).
//
// Returns: 0 written (or nothing to write), 1 refused or stopped by the user.
// Thread: GUI thread only (the scan set and the dialogue are global).

#include <string>

// The path of scan file scanName derived from the chosen path with marker (see above).
std::string DerivedScanFilePath(const std::string& chosenPath, const std::string& scanName, char marker);

// Every scan's fitted values over its fit range ("fitted to <file>").  convertToAbsorbance (for
// intensity data): each value v becomes log10(reference / v), reference the third column.
// Light-scattering sets are written as ".dlsdat" files of g(2)-1 with their header records, each
// after the questions "add noise?", "add noise to field autocorrelation?" and the level (caption
// "SAVE DLS DATA"; Gaussian noise of that standard deviation on g(1) before squaring, or on
// g(2)-1 after); a fit held as g(1) is squared keeping its sign, one held as g(2)-1 is not.
int SaveFittedScans(const std::string& path, bool convertToAbsorbance);
// Every scan's residuals over its fit range ("residuals to <file>").
int SaveResiduals(const std::string& path);

// The fitted time-invariant noise (pTINoise + pTINoiseSubtracted) over the grid's fit range as one
// scan file with scan 1's header ("time-independent noise ").  Name: default convention the chosen
// name with scan 1's extension; old convention scan 1's name with the chosen extension.  Nothing
// when no time-invariant noise exists.
int SaveTINoise(const std::string& path);
// The fitted radially invariant noise: one "%f %f" line per scan in time order, the scan's
// recorded time (s) and its offset; the chosen name with scan 1's extension.  Nothing when no
// radially invariant noise exists.
int SaveRINoise(const std::string& path);

// The raw scans, all points, into the chosen folder, which becomes the data folder (szDataDrive,
// szDataDir; szTmpParsFile rebuilt there from the earliest scan; szDataName and szDataExt then
// taken from szTmpParsFile).  SaveRawData names each file the chosen name followed by the scan's
// own name (x and 00012.ip1 give x00012.ip1); SaveRawDataWithSpeedNames uses SpeedFileName.
int SaveRawData(const std::string& path);
int SaveRawDataWithSpeedNames(const std::string& path);

// The data folder moves to the folder of path (szDataDrive, szDataDir), and szTmpParsFile is rebuilt
// there from the earliest scan ("~tmppars" + its extension; old convention its name + ".~p").
void MoveDataFolder(const std::string& path);
// szDataName and szDataExt from szTmpParsFile.
void TakeDataNameFromParameterFile();

// The name (without extension) of a scan file saved with speed names, from the scan's name N
// (without extension), its rotor speed (rpm), wavelength (nm; for wavelength scans the radius, cm)
// and whether it is a wavelength scan: "%dk%03d_%c%s" with the speed in thousands, the wavelength,
// N's first character and three characters of N (its 3rd to 5th); a name whose 2nd to 4th
// characters are "cor" gives "%ccorr_%dk%03d_%s" with its 9th to 11th characters.  Wavelength
// scans write 1000 times their wavelength field with "%04d".  A short name gives the characters it
// has.
std::string SpeedFileName(const std::string& name, float rpm, float wavelength, bool wavelengthScan);

// Every scan, all points (radius, signal), under its derived name with marker "a" and the comment
// "aligned <file>", with its own header record.  The save dialog has asked about overwriting.
int SaveAlignedInterferenceData(const std::string& path);

// Rewrites scan i (1..nScans) without point p (1..its points) to its path in the load list.
// Comment "<comment>_modified from <file>" ("_modified from <file>" alone when the comment has 50
// characters or more).  Without overwrite the scan's file name gets "_mod" appended to its name
// part, in ppScanFileName and in its load-list entry (the file is then written under the new
// name).  Nothing for indices out of range or a scan without a load-list entry.
int SaveModifiedScan(int scan, int point, bool overwrite);
