#pragma once
// Converters of light-scattering instruments' text exports into ".dlsdat" files
// (scandata/dlsdat_format.h), which "load DLS Data" then loads.  Each reads the whole export
// (distrib/dls_export_text.h), brings the lags to seconds and the values to g(2)-1, and writes
// with the lags in seconds.  Wavelengths are in m, viscosities in poise, angles in degrees,
// temperatures in deg C, times in s.
//
// Every converter returns the number of files it wrote: 0 when it wrote nothing.  It then writes
// nothing at all: a key, marker or data line that the export lacks stops it before any file is
// written, and nothing is read beyond the export's text.  An export whose text ends inside a block
// that must be closed or counted out was cut, and is refused the same way, *why naming the file
// and its last line.  *why (when given) names what was missing or wrong, for the command's
// message.  Writing shows no box: a folder that refuses files writes nothing, and a file that
// cannot be written stops the files after it; *why says which, once (WriteConvertedSets,
// distrib/dls_export_text.h), also when some files were written before it.
//
// Thread: GUI thread.

#include <string>

// Coefficient blocks: the lines after the first line holding "Coef" (after the file's first line
// without one), lag in microseconds and g(2), up to an empty line, a line that does not begin with
// two numbers, the end of the text or 1000 points.  Dynamics 7 exports separate them by commas.
// One file: time 0, mean intensity 1, the other values as given.
int ConvertDlsDynamics7(const char* input, const char* output, float refractiveIndex, float viscosity,
                        float wavelength, float angle, float temperature, std::string* why = nullptr);
int ConvertDlsPSDynamics6(const char* input, const char* output, float refractiveIndex, float viscosity,
                          float wavelength, float angle, float temperature, std::string* why = nullptr);

// PhotoCor runtime report: the header values after their keys and ":", channel i's lag from
// "ARG[i] =" times the sample time, its g(2)-1 from "ACF[i] =" (at most 1000 channels).  Time 1 s.
int ConvertDlsPhotoCor(const char* input, const char* output, std::string* why = nullptr);

// ALV-5000 ASCII export: clock time, header values after their keys and a tab, the block after
// "Lag [ms]" (or "Correlation"), lag in ms and g(2)-1, up to an empty line, the quoted title of the
// next block or 1000 points; a block that reaches the end of the text instead, or holds no line,
// writes nothing (the export was cut).  Any other line of the block must hold a lag and
// a value per angle: one that does not (a missing column, NaN) stops the conversion before any
// file is written, *why naming the line and the file.  A multi-angle export (keys "Angle(1)" ..
// "Angle(K)" instead of "Angle ") writes file k from column k with angle k and "MeanCRk ", named
// as output with "_k" before ".dlsdat".
int ConvertDlsALV(const char* input, const char* output, std::string* why = nullptr);

// Two-column tables: every line of two numbers (blanks, "," or ";" between them) is a point; other
// lines are passed over.  g(2) table: lag x unit, value / baseline - 1, sorted by lag; g(2)-1
// table: lag in microseconds, values as read, in the file's order, mean intensity 1.
int ConvertDlsTwoColumnG2(const char* input, const char* output, float lagUnit, float baseline,
                          float temperature, float time, float countRate, float refractiveIndex,
                          float viscosity, float angle, float wavelength, std::string* why = nullptr);
int ConvertDlsTwoColumnG2m1(const char* input, const char* output, float temperature, float time,
                            float meanIntensity, float refractiveIndex, float viscosity, float angle,
                            float wavelength, std::string* why = nullptr);

// BIC exports, read as one stream of numbers by position (mean intensity word 2, points word 7
// (+ word 21 for 9kdlsw32), angle 9, wavelength 10 nm, temperature 11 K, viscosity 12 cP,
// refractive index 14, baseline 23, lag (us) and count pairs from word 38 (old DOS: 24)).
// 9kdlsw32 takes its description from the four lines after the pairs; a text that ends on the line
// of the last pair was cut there.  Time 0.
int ConvertDlsBIC(const char* input, const char* output, std::string* why = nullptr);
int ConvertDlsOldDosBIC(const char* input, const char* output, std::string* why = nullptr);

// Measurement sets of the Protein Solutions software, written as "%05d.dlsdat" per measurement
// (and "average.dlsdat" where said) in the folder of output; each file's description is the
// input path, its values the numbers read minus 1, its lags as written.  channels: the number of
// lag/value lines per measurement.
// Version 4: each "Measurement number k" block; files at times k s and the average at time 0.
int ConvertDlsPSv4(const char* input, const char* output, float refractiveIndex, float viscosity,
                   float wavelength, float angle, float temperature, int channels,
                   std::string* why = nullptr);
// 99, version 5.20.05: the rows of the measurement table after "SOS" give time, temperature and
// intensity; no average.
int ConvertDlsPS99v520(const char* input, const char* output, float refractiveIndex, float viscosity,
                       int channels, float angle, float wavelength, std::string* why = nullptr);
// 99, version 5.26.38: wavelength and angle from the header, the table after "SOS", the
// coefficients after "Coefficients (Ave)"; the average file always, the measurements' files when
// wholeTimeCourse.
int ConvertDlsPS99v526(const char* input, const char* output, float refractiveIndex, float viscosity,
                       int channels, bool wholeTimeCourse, std::string* why = nullptr);
