#pragma once
// The two model files that go to Dravnik beside an experiment (xp) file when a c(s)-type model is
// active: the parameter file of Dravnik's hybrid discrete / c(s) model (extension "Dravnik_PAR")
// and the analysis file (extension "Dravnik") that names the experiment, the global settings, the
// model and the parameter file.  Both are named after the xp file with "_from_Ravlen_c(s)"
// appended, in its folder.  Lines end with "\n"; reals "%f", integers and flags "%d".
//
// This unit composes the texts only; the values come from the caller (app/experiment_files.h).
//
// Threads: no state.

#include <array>
#include <string>

// One of the ten discrete species of the parameter file.  flagsAsReals writes the existence and
// fit flags as reals ("%f") like M and s; otherwise as integers.
struct DravnikSpecies {
  float m = 0;  // g/mol
  float s = 0;  // S
  int exist = 0, fitM = 0, fitS = 0;
  bool flagsAsReals = false;
};

struct DravnikModelValues {
  // Distribution 1: the c(s) of the model.
  int resolution = 0;  // 0 when the peaks go as species
  float sMin = 0, sMax = 0;
  bool logGrid = false;
  float frictionalRatio = 0;
  int fitFrictionalRatio = 0;
  float confidenceLevel = 0;               // MCDWPval
  std::array<DravnikSpecies, 10> species;  // species 1..10 in slots 0..9
  // Analysis file.
  std::string xpPath;   // full path of the xp file
  std::string parPath;  // full path of the parameter file
  float vbar = 0;
  float autoAlgorithmThreshold = 0;
  float gridSize = 0;
  float dtMaxRelIncrease = 0;
};

// The paths of the two files from the xp file's path: drive, folder and name with
// "_from_Ravlen_c(s)" appended, extension ".Dravnik" and ".Dravnik_PAR".
std::string DravnikAnalysisPath(const std::string& xpPath);
// The parameter file's path from the analysis file's path: its extension becomes ".Dravnik_PAR".
std::string DravnikParPath(const std::string& analysisPath);

std::string ComposeDravnikParText(const DravnikModelValues& values);
std::string ComposeDravnikAnalysisText(const DravnikModelValues& values);
