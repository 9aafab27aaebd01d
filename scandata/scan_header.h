#pragma once
// The header records of the loaded data: one ScanHeader per radial scan (comment, type letter,
// run conditions, derived rotor acceleration, file times, fluorescence settings) and one
// DlsHeader per light-scattering data set.  The scan-file reader fills a ScanHeader and the
// writer writes it back (scanfile_format.h); the light-scattering loader fills DlsHeader.
//
// The fields keep the order and widths of the classic 219-byte scan record; the structs use
// natural alignment (no routine writes them to a file as raw bytes).

#include <cstdint>

// A file time: 100-ns intervals since 1601-01-01 UTC, split into two 32-bit halves (low first).
struct FILETIME {
  std::uint32_t dwLowDateTime = 0;
  std::uint32_t dwHighDateTime = 0;
};

// Conversions between a FILETIME and POSIX seconds + nanoseconds (nanoseconds are kept to the
// 100-ns resolution of a FILETIME).
FILETIME FileTimeFromUnix(long long seconds, long long nanoseconds);
void UnixFromFileTime(const FILETIME& ft, long long* seconds, long long* nanoseconds);

struct ScanHeader {
  char szComment[100] = {};         // comment line as kept by the reader, NUL-terminated (<= 99 chars)
  char cType = 0;                   // R absorbance, I intensity, P interference, F fluorescence,
                                    // W absorbance wavelength scan, V intensity wavelength scan
  std::int32_t nCell = 0;           // cell number
  float fTemperature = 0;           // deg C
  float fRpm = 0;                   // rotor speed, rpm
  double dTime = 0;                 // elapsed time used by the analysis, s (may be w2t / omega^2)
  double dW2t = 0;                  // omega^2 t, rad^2/s
  float fWavelength = 0;            // nm; for W and V files the radius of the wavelength scan, cm
  std::int32_t nCount = 0;          // replicates averaged into the scan (> 1: third column = std dev)
  float fMeniscus = 0;              // meniscus written in the file (" - meniscus"), cm; 0 when absent
  std::int32_t nPoints = 0;         // points kept by the reader
  double dRecordedTime = 0;         // elapsed time as read from the file, s; the writer writes this
  double dTimeCopy = 0;             // second copy of the recorded elapsed time, s
  double dAccelRate = 0;            // rotor acceleration derived from time and w2t, rpm/s (1e6: none)
  double dAccelTime = 0;            // duration of the linear acceleration derived likewise, s
  std::uint8_t bTimeCorrected = 0;  // comment carries "[TIMESTAMP CORRECTED" or "[T OK]"; F: 1
  FILETIME ftCreation;              // see ReadScanFile: POSIX keeps no creation time
  FILETIME ftLastAccess;
  FILETIME ftLastWrite;
  std::int32_t bHasFileTimes = 0;  // 1 when the file times above were read
  std::uint8_t bFluorescence = 0;  // 1 for F files
  float fVoltage = 0;              // detector voltage ("Voltage: " in the comment of F files)
  std::int32_t nGain = 0;          // gain ("Gain: ")
  std::int32_t nRange = 0;         // range ("Range: ")
};

// Header of one light-scattering data set (".dlsdat" file); pDLSHeaders holds one per data set,
// indexed 1..nScans like the per-scan arrays.
struct DlsHeader {
  char szDescription[100] = {};  // description line, NUL-terminated (<= 99 chars)
  float xTemperature = 0;        // deg C
  double xTime = 0;              // time of the measurement, s
  float xMeanIntensity = 0;      // mean count rate
  float xRefractiveIndex = 0;    // of the solvent
  float xViscosity = 0;          // absolute viscosity of the solvent, poise
  float xAngle = 0;              // scattering angle, degrees
  float xWavelength = 0;         // laser wavelength, m
  std::int32_t nPoints = 0;      // points of the data set
  std::uint8_t bFieldACF = 0;    // 1: values are g(1); 0: values are g(2)-1
};
